#include "window_list.h"

#include <cstdio>

#include "window_lookup.h"

namespace {

void PrintHeading(const char* filter) {
  if (filter[0] == '\0') {
    printf("\n%s\n", "List of all available windows:");
  } else {
    printf("\n%s'%s':\n", "List of windows matches with ", filter);
  }
  printf("\n WinID\t\t\tWindowname\n");
  printf("------------------------------------------------------------\n");
}

}  // namespace

void ListWindows(char* filter) {
  HWND console = ConsoleWindow();
  PrintHeading(filter);
  TitleBuffers buffers;
  for (HWND window = FirstVisibleWindow(); window != nullptr;
       window = NextVisibleWindow(window)) {
    ReadWindowTitle(window, buffers);
    if (!TitleMatches(filter, buffers)) continue;
    printf("%d\t%s", static_cast<int>(WindowId(window)), buffers.title);
    if (window == console) printf(" (*)");
    printf("\n");
  }
  printf("\n%s\n", "(*) screenshot is only possible with WinID");
}
