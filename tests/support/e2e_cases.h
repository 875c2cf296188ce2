// The end-to-end cases that hold for every build of pixnab alike (pixnab.exe
// under Wine and the native pixnab on X): what each argument list prints,
// with LF line ends. Both end-to-end suites run these tables.
#pragma once

#include <string>
#include <vector>

namespace cases {

// A command line that ends with one message and writes nothing.
struct MessageCase {
  std::vector<std::string> args;  // "$ID" stands for a valid window ID
  std::string expected;
};

inline std::vector<MessageCase> MessageCases() {
  const std::string longName(300, 'n');
  return {
    {{"-z"}, "\nInvalid switch...\n"},
    {{"-z", "-y"}, "\nInvalid switch...\n"},
    {{"-M"}, "\nInvalid switch...\n"},
    {{"--help"}, "\nInvalid switch...\n"},
    {{"-"}, "\nInvalid switch...\n"},
    {{"-t5"}, "\nInvalid switch...\n"},
    {{"-h", "-Help"}, "\nInvalid switch...\n"},  // the scan comes before any action
    {{"-x", "-x", "-x", "-x", "-x", "-l"}, "\nInvalid number of switches...\n"},
    {{"-o", "a", "-t", "1", "-s", "b", "-o", "c", "-t", "2", "-j"},
     "\nInvalid number of switches...\n"},
    {{"-o"}, "\nParameter expected after '-o'\n"},
    {{"-m", "-time"}, "\nParameter expected after '-time'\n"},
    {{"-o", "-j"}, "\nNo switch allowed after '-o'\n"},
    {{"-show", "-"}, "\nNo switch allowed after '-show'\n"},
    {{"999999999"}, "\nNo valid ID...\n"},
    {{"99999999999999"}, "\nNo valid ID...\n"},  // saturates at 2147483647
    {{"name", "$ID"}, "\nOnly one ID or searchstring is allowed!\n"},
    {{"$ID", "999999999"}, "\nOnly one ID or searchstring is allowed!\n"},
    {{"$ID", "name"}, "\nInvalid given parameters...\n"},
    {{"one", "two"}, "\nInvalid number of given strings...\n"},
    {{"1", "2", "3", "4", "5"}, "\nInvalid number of coordinates...\n"},
    {{"1", "2", "3"}, "\nAnother coordinate expected after '3'\n"},
    {{"1", "2", "x", "4"}, "\nAnother coordinate expected after '2'\n"},
    {{"10", "-m", "20", "30", "40"}, "\nAnother coordinate expected after '10'\n"},
    {{"1", "2", "3", "$ID"}, "\nAnother coordinate expected after '3'\n"},
    {{""}, "\nAnother coordinate expected after ''\n"},
    {{"-s", "999999999"}, "\nNo valid ID...\n"},
    {{"-s", "12abc"}, "\nNo valid ID...\n"},
    {{"-t", "0"}, "\nA number (of seconds) needed after -t\n"},
    {{"-time", "x"}, "\nA number (of seconds) needed after -time\n"},
    {{"-t", "0", "-l"}, "\nA number (of seconds) needed after -t\n"},
    {{"-o", longName}, "\nFilename is too long: '" + longName + "'\n"},
    {{"-o", "test.png"}, "\nFileformat is not supported: '.png'\n"},
    {{"-o", "TEST.PNG"}, "\nFileformat is not supported: '.png'\n"},
    {{"-o", "x.png", "NoSuchWindowAnywhere"}, "\nFileformat is not supported: '.png'\n"},
    {{"NoSuchWindowAnywhere"}, "\nCan't find unique window matches with 'nosuchwindowanywhere'\n"},
    {{"NoSuchWindowAnywhere", "0", "0", "500", "200"},
     "\nCan't find unique window matches with 'nosuchwindowanywhere'\n"},
    // Only x1 lets a failed search fall back to the desktop area.
    {{"NoSuchWindowAnywhere", "0", "50", "500", "200"},
     "\nCan't find unique window matches with 'nosuchwindowanywhere'\n"},
    // The timer's line comes only once the name, the format and the target
    // are settled.
    {{"-t", "5", "NoSuchWindowAnywhere"},
     "\nCan't find unique window matches with 'nosuchwindowanywhere'\n"},
    {{"-t", "5", "-o", "x.png"}, "\nFileformat is not supported: '.png'\n"},
  };
}

// A run that does something other than asked and says so in one line on
// standard error, with standard output as it always was.
struct NoticeCase {
  std::vector<std::string> args;
  std::string outStart;  // standard output begins with this ("" and empty: nothing)
  bool outEmpty;
  std::string errors;
  std::vector<std::string> files;  // what it writes
};

inline std::vector<NoticeCase> NoticeCases() {
  return {
    {{"-i", "NoSuchWindowAnywhere"}, "\nLeft-Top Coordinates: 0, 0\n", false,
     "pixnab: no single window matches 'nosuchwindowanywhere'; the desktop is reported\n", {}},
    {{"-s", "NoSuchWindowAnywhere"}, "", true,
     "pixnab: no single window matches 'nosuchwindowanywhere'; no window was shown\n", {}},
    {{"-o", "fallback", "NoSuchWindowAnywhere", "390", "290", "500", "400"}, "", true,
     "pixnab: no single window matches 'nosuchwindowanywhere'; the area is taken from the "
     "desktop\n",
     {"fallback.bmp"}},
    {{"-o", "inverted", "30", "40", "10", "20"}, "Error 1 ...Error 2 ...", false,
     "pixnab: the area to capture is empty or inverted\n", {}},
    {{"-o", "empty", "30", "40", "30", "80"}, "Error 1 ...Error 2 ...", false,
     "pixnab: the area to capture is empty or inverted\n", {}},
  };
}

// Output names whose folder has a '.' in its name (the folder "my.folder"
// exists): the extension is the file name's, and numbered names put their
// number before it.
struct FolderNameCase {
  std::vector<std::string> args;
  std::string file;  // what it writes, in my.folder
};

inline std::vector<FolderNameCase> FolderNameCases(const std::string& separator) {
  const std::string folder = "my.folder" + separator;
  return {
    {{"-o", folder + "inner", "0", "0", "9", "9"}, "inner.bmp"},
    {{"-o", "." + separator + folder + "dotted", "0", "0", "9", "9"}, "dotted.bmp"},
    {{"-o", folder + "shot.JPG", "0", "0", "9", "9"}, "shot.jpg"},
    {{"-j", "-o", folder + "photo", "0", "0", "9", "9"}, "photo.jpg"},
  };
}

// Argument lists that print the help page (tests/golden/help.txt).
inline std::vector<std::vector<std::string>> HelpArgs() {
  return {{"-h"}, {"-help"}, {"-?"}, {"-h", "-e"}, {"-o", "x.png", "-?"}};
}

// Argument lists that print the two example pages (tests/golden/examples.txt)
// when standard input is at its end.
inline std::vector<std::vector<std::string>> ExamplesArgs() {
  return {{"-e"}, {"-exmpl"}, {"-e", "-h"}};
}

}  // namespace cases
