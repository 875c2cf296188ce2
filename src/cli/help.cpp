#include "help.h"

#include <cstddef>
#include <cstdio>

namespace {

// The pieces are written one after the other exactly as they stand; the
// tabs line every description up in the 17th column of the console.
constexpr const char* kUsagePieces[] = {
    "Creates screenshots by ID or part of a windowname.\n\n",
    "Usage: pixnab [-switches] [windowname/windowID] [coordinates]\n\n",
    "  -h, -help\tshows this helpscreen\n",
    "  -e, -exmpl\tshows some examples how to use this programm\n",
    "  -l, -list\tlists available windows\n",
    "  -s, -show\tshows window specified by name or ID\n",
    "  -m, -maxi\tmaximize window before capturing\n",
    "  -i, -info\tget size-information of specified window\n",
    "  -j, -jpg\tsaves picture in JPG-Format\n",
    "  -t n, -time n\tcaptures a screen every n seconds\n",
    "  -o filename\tsaves picture in specified file\n\n",
    "  windowname\tname or part of name of specified window\n",
    "  windowID\tID of specified window\n\n",
    "  coordinates\t4 coordinates needed i.e. 10 10 100 100\n",
    "\t\trectangle from left top(10,10) to right bottom(100,100)\n\n",
    "Using Pixnab without parameters captures full screen to screen.bmp\n",
};

constexpr const char* kExamplesFirstPage[] = {
    "\n\nSome examples how to use:\n\n",
    "> pixnab\n",
    "- creates a screenshot from whole desktop to screen.bmp\n\n",
    "> pixnab 746312\n",
    "- creates a screenshot from window with ID 746312\n\n",
    "> pixnab homepage\n",
    "- creates a screenshot from the window with 'homepage' in its name\n\n",
    "> pixnab -j\n",
    "- creates a screenshot from whole desktop in JPG-Format\n\n",
    "> pixnab -o test\n",
    "- creates a screenshot from whole desktop in test.bmp\n\n",
    "> pixnab 10 50 800 600\n",
    "- creates a screenshot from the desktop from left-top Point (10,50)\n",
    "  to right-bottom Point (800,600)\n\n",
};

constexpr const char* kExamplesSecondPage[] = {
    "\n> pixnab -t 60\n",
    "- creates a desktop-screenshot every 60 seconds\n",
    "  and saves to screen_0001.bmp, screen_0002.bmp, ...\n\n",
    "> pixnab -j -o pic html -m 0 0 500 200 -t 20\n",
    "- maximizes the window with 'html' in its name, creates every 20 seconds\n",
    "  a screenshot from Point (0,0) to Point (500,200) in this window and\n",
    "  saves the screenshots in pic_0001.jpg, pic_0002.jpg,...\n",
};

template <size_t N>
void PrintPieces(const char* const (&pieces)[N]) {
  for (const char* piece : pieces) fputs(piece, stdout);
}

// One character, normally the user's Enter; the prompt is flushed first so
// it shows also when standard output is a pipe.
void PauseForEnter() {
  fputs("<Enter>...", stdout);
  fflush(stdout);
  getchar();
}

}  // namespace

void PrintUsage(const char* banner) {
  printf("\n%s\n", banner);
  PrintPieces(kUsagePieces);
}

void PrintExamples(const char* banner) {
  printf("\n%s", banner);
  PrintPieces(kExamplesFirstPage);
  PauseForEnter();
  PrintPieces(kExamplesSecondPage);
}
