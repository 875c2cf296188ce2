// Switch processing: settings and actions in command-line order, the
// messages of "-o", "-t" and "-s", and the geometry report of "-i".
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/entry.h"
#include "cli/switches.h"
#include "test_support.h"
#include "windows/window_list.h"
#include "windows/window_lookup.h"

namespace {

// The calls that show which window was brought up, and how.
const std::vector<std::string> kShownCalls = {"ShowWindow", "SetForegroundWindow"};

std::string Repeated(char c, size_t count) { return std::string(count, c); }

class Switches : public test::DesktopTest {
 protected:
  void SetUp() override {
    test::DesktopTest::SetUp();
    fake::AddWindow("C:\\WINDOWS\\system32\\cmd.exe", WindowFromId(70003)).Foreground();
    fake::AddWindow("homepage - Browser", WindowFromId(70001)).Rect(10, 20, 310, 220);
    fake::AddWindow("Editor", WindowFromId(70004)).Rect(50, 50, 150, 150).Minimized();
    fake::AddWindow("abc 0 file", WindowFromId(70005));
    fake::AddWindow("secret", WindowFromId(70002)).Hidden();
  }

  // Scans and processes the command line as the entry does; false when
  // processing ended the run.
  bool Process(const std::vector<std::string>& arguments, std::string& printed) {
    args_.reset(new test::Args(arguments));
    test::StdinFrom input("");
    bool goesOn = false;
    printed = test::Output([&] {
      bool scanned = ScanArguments(args_->argc(), args_->argv(), settings_);
      EXPECT_TRUE(scanned) << "the scan refused the command line";
      if (scanned) goesOn = ProcessSwitches(args_->argv(), settings_);
    });
    return goesOn;
  }

  // What an action prints on its own, for the cases that expect one.
  std::string Expected(const std::string& printed) {
    if (printed == "<help>") return test::Golden("help.txt");
    if (printed == "<examples>") return test::Golden("examples.txt");
    if (printed.rfind("<list:", 0) == 0) {
      std::string filter = printed.substr(6, printed.size() - 7);
      std::vector<char> text(filter.begin(), filter.end());
      text.push_back('\0');
      std::string list = test::Output([&] { ListWindows(text.data()); });
      fake::ClearJournal();
      return list;
    }
    return printed;
  }

  RunSettings settings_;
  std::unique_ptr<test::Args> args_;
};

struct OrderCase {
  std::vector<std::string> args;
  bool goesOn;
  std::string printed;  // "<help>", "<examples>", "<list:filter>" or the text itself
  std::vector<std::string> shown;  // ShowWindow and SetForegroundWindow calls
  std::string outputName;
  uint32_t intervalMs;
  bool maximize;
  bool jpegOutput;
};

std::ostream& operator<<(std::ostream& out, const OrderCase& c) {
  out << "pixnab";
  for (const std::string& arg : c.args) out << " '" << arg << "'";
  return out;
}

class Order : public Switches, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(Order, AppliesSwitchesInCommandLineOrder) {
  const OrderCase& c = GetParam();
  std::string expected = Expected(c.printed);
  std::string printed;
  EXPECT_EQ(Process(c.args, printed), c.goesOn);
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(fake::JournalOf(kShownCalls), c.shown);
  if (!c.goesOn) return;
  EXPECT_STREQ(settings_.outputName, c.outputName.c_str());
  // Nothing of an earlier or the default name is left behind the new one.
  size_t length = strlen(settings_.outputName);
  for (size_t i = length; i < sizeof settings_.outputName; ++i) {
    ASSERT_EQ(settings_.outputName[i], '\0') << "byte " << i;
  }
  EXPECT_EQ(settings_.intervalMs, c.intervalMs);
  EXPECT_EQ(settings_.maximize, c.maximize);
  EXPECT_EQ(settings_.jpegOutput, c.jpegOutput);
}

const char* const kNoValidId = "\nNo valid ID...\n";
const char* const kSecondsAfterT = "\nA number (of seconds) needed after -t\n";
const char* const kSecondsAfterTime = "\nA number (of seconds) needed after -time\n";

INSTANTIATE_TEST_SUITE_P(
    Settings, Order,
    ::testing::Values(
        OrderCase{{}, true, "", {}, "screen", 0, false, false},
        OrderCase{{"-x"}, true, "", {}, "screen", 0, false, false},
        OrderCase{{"-o", "abcdef", "-o", "b"}, true, "", {}, "b", 0, false, false},
        OrderCase{{"-outfile", "C:\\shots\\Test.JPG"}, true, "", {}, "C:\\shots\\Test.JPG", 0,
                  false, false},
        OrderCase{{"-o", Repeated('n', 259)}, true, "", {}, Repeated('n', 259), 0, false, false},
        OrderCase{{"-t", "5abc"}, true, "", {}, "screen", 5000, false, false},
        OrderCase{{"-time", "60"}, true, "", {}, "screen", 60000, false, false},
        OrderCase{{"-t", " +7"}, true, "", {}, "screen", 7000, false, false},
        OrderCase{{"-t", "4294967"}, true, "", {}, "screen", 4294967000u, false, false},
        OrderCase{{"-t", "5", "-t", "9"}, true, "", {}, "screen", 9000, false, false},
        OrderCase{{"-jpg", "-maxi", "-m", "-x", "-j"}, true, "", {}, "screen", 0, true, true}), test::ShortName());

INSTANTIATE_TEST_SUITE_P(
    Messages, Order,
    ::testing::Values(
        OrderCase{{"-o", Repeated('n', 260)}, false,
                  "\nFilename is too long: '" + Repeated('n', 260) + "'\n", {}, "", 0, false,
                  false},
        OrderCase{{"-t", "0"}, false, kSecondsAfterT, {}, "", 0, false, false},
        OrderCase{{"-t", "abc"}, false, kSecondsAfterT, {}, "", 0, false, false},
        OrderCase{{"-time", "x"}, false, kSecondsAfterTime, {}, "", 0, false, false},
        OrderCase{{"-t", " -5"}, false, kSecondsAfterT, {}, "", 0, false, false},
        OrderCase{{"-t", "4294968"}, false, kSecondsAfterT, {}, "", 0, false, false},
        OrderCase{{"-t", "99999999999"}, false, kSecondsAfterT, {}, "", 0, false, false},
        OrderCase{{"-t", "0", "-l"}, false, kSecondsAfterT, {}, "", 0, false, false},
        OrderCase{{"-s", "12abc"}, false, kNoValidId, {}, "", 0, false, false},
        OrderCase{{"-s", "70002"}, false, kNoValidId, {}, "", 0, false, false},
        OrderCase{{"-s", " -70001"}, false, kNoValidId, {}, "", 0, false, false}), test::ShortName());

INSTANTIATE_TEST_SUITE_P(
    Actions, Order,
    ::testing::Values(
        OrderCase{{"-m", "-s", "homepage"}, false, "",
                  {"SetForegroundWindow 70001", test::Maximizes("70001")}, "", 0, false, false},
        OrderCase{{"-s", "homepage", "-m"}, false, "", {"SetForegroundWindow 70001"}, "", 0,
                  false, false},
        OrderCase{{"-x", "-maxi", "-show", "EDITOR"}, false, "",
                  {test::Restores("70004"), "SetForegroundWindow 70004", test::Maximizes("70004")}, "",
                  0, false, false},
        OrderCase{{"-s", "70001"}, false, "", {"SetForegroundWindow 70001"}, "", 0, false,
                  false},
        OrderCase{{"-s", "70001xyz"}, false, "", {"SetForegroundWindow 70001"}, "", 0, false,
                  false},
        OrderCase{{"-s", " +70001"}, false, "", {"SetForegroundWindow 70001"}, "", 0, false,
                  false},
        OrderCase{{"-s", "0"}, false, "", {"SetForegroundWindow 70005"}, "", 0, false, false},
        OrderCase{{"-s", "ABC"}, false, "", {"SetForegroundWindow 70005"}, "", 0, false, false},
        // No single window: nothing changes and nothing is said.
        OrderCase{{"-s", "nomatch"}, false, "", {}, "", 0, false, false},
        OrderCase{{"homepage", "-s", "editor", "1", "2", "3", "4"}, false, "",
                  {test::Restores("70004"), "SetForegroundWindow 70004"}, "", 0, false, false},
        OrderCase{{"-s", "homepage", "-t", "0"}, false, "", {"SetForegroundWindow 70001"}, "",
                  0, false, false},
        OrderCase{{"-l", "-t", "0"}, false, "<list:>", {}, "", 0, false, false},
        OrderCase{{"-j", "-l"}, false, "<list:>", {}, "", 0, false, false},
        OrderCase{{"-list", "-h"}, false, "<list:>", {}, "", 0, false, false},
        OrderCase{{"homepage", "-l"}, false, "<list:homepage>", {}, "", 0, false, false},
        OrderCase{{"-l", "HomePage"}, false, "<list:HomePage>", {}, "", 0, false, false},
        OrderCase{{"70001", "-l", "1", "2", "3", "4"}, false, "<list:>", {}, "", 0, false,
                  false},
        OrderCase{{"-h", "-e"}, false, "<help>", {}, "", 0, false, false},
        OrderCase{{"-help"}, false, "<help>", {}, "", 0, false, false},
        OrderCase{{"-?", "-s", "homepage"}, false, "<help>", {}, "", 0, false, false},
        OrderCase{{"-e", "-h"}, false, "<examples>", {}, "", 0, false, false},
        OrderCase{{"-o", "x", "-exmpl"}, false, "<examples>", {}, "", 0, false, false},
        OrderCase{{"-o", "test", "-i"}, false,
                  "\nLeft-Top Coordinates: 0, 0\nWidth : 1024\nHeight: 768\n", {}, "", 0,
                  false, false},
        OrderCase{{"-i", "-l"}, false,
                  "\nLeft-Top Coordinates: 0, 0\nWidth : 1024\nHeight: 768\n", {}, "", 0,
                  false, false}), test::ShortName());

struct InfoCase {
  std::vector<std::string> args;
  const char* report;
};

void PrintTo(const InfoCase& c, std::ostream* os) {
  *os << "pixnab";
  for (const std::string& arg : c.args) *os << " '" << arg << "'";
}

class Info : public Switches, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(Info, ReportsTheNamedWindowOrTheDesktop) {
  std::string printed;
  EXPECT_FALSE(Process(GetParam().args, printed));
  EXPECT_EQ(printed, GetParam().report);
  EXPECT_TRUE(fake::JournalOf(kShownCalls).empty());
}

const char* const kDesktop = "\nLeft-Top Coordinates: 0, 0\nWidth : 1024\nHeight: 768\n";
const char* const kHomepage = "\nLeft-Top Coordinates: 10, 20\nWidth : 300\nHeight: 200\n";

INSTANTIATE_TEST_SUITE_P(
    Reports, Info,
    ::testing::Values(InfoCase{{"-i"}, kDesktop},
                      InfoCase{{"-i", "10", "10", "20", "20"}, kDesktop},
                      InfoCase{{"homepage", "-i"}, kHomepage},
                      InfoCase{{"-info", "HOMEPAGE"}, kHomepage},
                      InfoCase{{"70001", "-i"}, kHomepage},
                      InfoCase{{"editor", "-i"}, "\nWindow is minimized (TASKBAR)\n"},
                      InfoCase{{"nomatch", "-i"}, kDesktop},
                      InfoCase{{"cmd.exe", "-i"}, kDesktop}), test::ShortName());  // the foreground window

// Through the whole entry: the output name reaches the file, and an action
// or a message leaves no file behind.
TEST_F(Switches, OnlyRunsThatPassEverySwitchWriteAFile) {
  fake::SetDisplay(8, 4, 32);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> files;
  } cases[] = {
      {{"-o", "a", "-o", "b"}, {"b.bmp"}},
      {{"-x"}, {"screen.bmp"}},
      {{"-j", "-l"}, {}},
      {{"-o", "test", "-i"}, {}},
      {{"-o", "test", "-t", "0"}, {}},
      {{"-o", Repeated('n', 260)}, {}},
  };
  for (const Case& c : cases) {
    test::Args args(c.args);
    test::Output([&] { EXPECT_EQ(RunPixnab(args.argc(), args.argv()), 0); });
    EXPECT_EQ(test::ListFolder(), c.files) << c.args.back();
    for (const std::string& name : test::ListFolder()) remove(name.c_str());
  }
}

}  // namespace
