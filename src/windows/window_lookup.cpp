#include "window_lookup.h"

#include <cstdio>
#include <cstring>

#include "pause.h"

namespace {

constexpr UINT kTitleRequestLimit = kTitleBufferSize - 1;  // characters, NUL included
constexpr DWORD kPauseAfterMaximize = 50;
constexpr DWORD kPauseAfterRestore = 50;
constexpr DWORD kClosingPause = 20;
constexpr LONG kMinimizedLimit = -31000;

bool IsMinimized(HWND window) {
  return (GetWindowLongA(window, GWL_STYLE) & WS_MINIMIZE) != 0;
}

void PrintGeometry(const RECT& rect) {
  if (rect.left < kMinimizedLimit && rect.top < kMinimizedLimit) {
    printf("\nWindow is minimized (TASKBAR)\n");
    return;
  }
  // The differences are taken in 64 bits: a rectangle can span more than
  // 32 bits can hold.
  long long width = static_cast<long long>(rect.right) - rect.left;
  long long height = static_cast<long long>(rect.bottom) - rect.top;
  printf("\nLeft-Top Coordinates: %d, %d", static_cast<int>(rect.left),
         static_cast<int>(rect.top));
  printf("\nWidth : %lld", width);
  printf("\nHeight: %lld\n", height);
}

}  // namespace

void LowercaseAscii(char* text) {
  for (; *text != '\0'; ++text) {
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
  }
}

int32_t WindowId(HWND window) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
}

HWND WindowFromId(int32_t id) {
  // Window handles are 32-bit values, sign-extended in 64-bit processes.
  return reinterpret_cast<HWND>(static_cast<intptr_t>(id));
}

// The walk starts from the desktop's first child rather than from the
// foreground window, so that it also sees every window when nothing has
// the input (a program started from a service or a script).
HWND FirstVisibleWindow() {
  HWND window = GetWindow(GetDesktopWindow(), GW_CHILD);
  if (window != nullptr && !IsWindowVisible(window)) return NextVisibleWindow(window);
  return window;
}

HWND NextVisibleWindow(HWND window) {
  do {
    window = GetWindow(window, GW_HWNDNEXT);
  } while (window != nullptr && !IsWindowVisible(window));
  return window;
}

void ReadWindowTitle(HWND window, TitleBuffers& buffers) {
  // A window that fails or times out leaves the buffer as it was: start
  // empty so it never shows the previous window's title.
  buffers.title[0] = '\0';
  SendMessageTimeoutA(window, WM_GETTEXT, kTitleRequestLimit,
                      reinterpret_cast<LPARAM>(buffers.title), SMTO_NORMAL,
                      kTitleTimeoutMs, nullptr);
  buffers.title[kTitleBufferSize - 1] = '\0';
  memcpy(buffers.match, buffers.title, strlen(buffers.title) + 1);
}

bool TitleMatches(char* pattern, TitleBuffers& buffers) {
  LowercaseAscii(pattern);
  LowercaseAscii(buffers.match);
  return buffers.match[0] != '\0' && strstr(buffers.match, pattern) != nullptr;
}

bool IsValidWindowId(int32_t id) {
  for (HWND window = FirstVisibleWindow(); window != nullptr;
       window = NextVisibleWindow(window)) {
    if (WindowId(window) == id) return true;
  }
  return false;
}

HWND FindWindowByTitle(char* pattern) {
  HWND foreground = GetForegroundWindow();
  TitleBuffers buffers;
  HWND found = nullptr;
  int matches = 0;
  // A second match already settles the answer, so the walk stops there
  // instead of reading (and perhaps waiting for) the remaining titles.
  for (HWND window = FirstVisibleWindow(); window != nullptr && matches < 2;
       window = NextVisibleWindow(window)) {
    ReadWindowTitle(window, buffers);
    if (TitleMatches(pattern, buffers) && window != foreground) {
      ++matches;
      found = window;
    }
  }
  return matches == 1 ? found : nullptr;
}

HWND DesktopWindow() { return GetDesktopWindow(); }

void ActivateWindow(HWND window, bool maximize) {
  bool minimized = IsMinimized(window);
  if (minimized) ShowWindow(window, SW_SHOWNORMAL);
  SetActiveWindow(window);
  SetForegroundWindow(window);
  if (maximize) {
    ShowWindow(window, SW_SHOWMAXIMIZED);
    PauseFor(kPauseAfterMaximize);
  }
  if (minimized) PauseFor(kPauseAfterRestore);
  PauseFor(kClosingPause);
}

bool QueryWindowRect(HWND window, RECT& rect, bool report) {
  if (window == nullptr) window = GetDesktopWindow();
  if (!GetWindowRect(window, &rect)) return false;
  if (report) PrintGeometry(rect);
  return true;
}
