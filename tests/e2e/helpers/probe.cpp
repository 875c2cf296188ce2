// probe: prints what the window manager says right now, for the end-to-end
// tests to compare with what pixnab did or reported:
//   foreground=<handle>
//   window=<handle> style=<hex> rect=<left>,<top>,<right>,<bottom> title=<title>
// one "window" line per visible top-level window, highest in the Z order
// first. Handles are signed decimals, as pixnab prints them.
#include <windows.h>

#include <cstdio>

static int Id(HWND hwnd) { return static_cast<int>(reinterpret_cast<INT_PTR>(hwnd)); }

int main() {
  printf("foreground=%d\n", Id(GetForegroundWindow()));
  for (HWND hwnd = GetWindow(GetDesktopWindow(), GW_CHILD); hwnd;
       hwnd = GetWindow(hwnd, GW_HWNDNEXT)) {
    if (!IsWindowVisible(hwnd)) continue;
    RECT rect = {};
    GetWindowRect(hwnd, &rect);
    char title[256] = "";
    // A hung window must not stall the probe for long.
    SendMessageTimeoutA(hwnd, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title),
                        SMTO_ABORTIFHUNG, 200, nullptr);
    printf("window=%d style=%08lx rect=%ld,%ld,%ld,%ld title=%s\n", Id(hwnd),
           static_cast<unsigned long>(GetWindowLongA(hwnd, GWL_STYLE)), rect.left, rect.top,
           rect.right, rect.bottom, title);
  }
  return 0;
}
