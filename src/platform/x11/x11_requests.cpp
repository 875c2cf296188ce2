// The requests to the window manager on X11. They are answered
// asynchronously, so showing and activating a window waits, within a limit,
// until the window manager has done it.
#include <time.h>

#include <cstdlib>
#include <vector>

#include "x11_paint.h"
#include "x11_properties.h"
#include "x11_walk.h"

using x11::ActiveFromWm;
using x11::ActiveWindow;
using x11::DisplayOrExit;
using x11::Exists;
using x11::FrameRect;
using x11::IsIconic;
using x11::IsMaximized;
using x11::IsTopOfStack;
using x11::TakesInput;
using x11::IsViewable;
using x11::TopLevelWindows;
using x11::TopOf;
using x11::Visible;
using x11::Xid;

namespace {

// How long a request to the window manager may take before it counts as
// refused, and how often its outcome is looked at.
constexpr int kWaitLimitMs = 1000;
constexpr int kPollMs = 5;
constexpr int kSettledMs = 50;
// How long an active window's decoration may take to show as active: a
// frame or two of the window manager's and the compositing manager's.
constexpr int kPaintLimitMs = 200;

xcb_ewmh_connection_t& Ewmh() { return DisplayOrExit().ewmh; }

void SleepMs(int ms) {
  struct timespec delay = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0) {
  }
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Polls until done() holds, the window is gone or the limit has passed.
template <typename Done>
bool WaitFor(xcb_window_t window, Done done) {
  for (int waited = 0;; waited += kPollMs) {
    if (!Exists(window)) return false;
    if (done()) return true;
    if (waited >= kWaitLimitMs) return false;
    SleepMs(kPollMs);
  }
}

// Waits until the window's rectangle has held still for a while: a window
// manager moves and resizes a window in steps (openbox animates a restore
// in steps about 12 ms apart).
void WaitUntilSettled(xcb_window_t window) {
  RECT last = {0, 0, 0, 0};
  int stillMs = 0;
  WaitFor(window, [&] {
    RECT now;
    if (!FrameRect(window, now)) return true;
    stillMs = SameRect(now, last) ? stillMs + kPollMs : 0;
    last = now;
    return stillMs >= kSettledMs;
  });
}

// An EWMH window manager restores a window it is asked to activate, in its
// old place; a map request would have it placed anew.
void Restore(xcb_window_t window) {
  if (x11::WmSupports(Ewmh()._NET_ACTIVE_WINDOW)) {
    x11::RequestActivate(window, XCB_WINDOW_NONE);
  } else {
    xcb_map_window(DisplayOrExit().connection, window);
    xcb_flush(DisplayOrExit().connection);
  }
  WaitFor(window, [&] { return IsViewable(window) && !IsIconic(window); });
  // Window managers may show the way back from the task bar as a move.
  WaitUntilSettled(window);
}

void Maximize(xcb_window_t window) {
  if (IsIconic(window)) Restore(window);
  if (x11::WmSupports(Ewmh()._NET_WM_STATE)) {
    x11::RequestWmState(window, XCB_EWMH_WM_STATE_ADD, Ewmh()._NET_WM_STATE_MAXIMIZED_VERT,
                        Ewmh()._NET_WM_STATE_MAXIMIZED_HORZ);
    WaitFor(window, [&] { return IsMaximized(window); });
  } else {
    // No window manager to ask: the window itself covers the screen.
    xcb_get_geometry_reply_t* root = xcb_get_geometry_reply(
        DisplayOrExit().connection,
        xcb_get_geometry(DisplayOrExit().connection, DisplayOrExit().root), nullptr);
    xcb_get_geometry_reply_t* own = xcb_get_geometry_reply(
        DisplayOrExit().connection, xcb_get_geometry(DisplayOrExit().connection, window), nullptr);
    if (root != nullptr && own != nullptr) {
      uint32_t border = own->border_width;
      uint32_t values[] = {0, 0, root->width - 2 * border, root->height - 2 * border};
      xcb_configure_window(DisplayOrExit().connection, window,
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                               XCB_CONFIG_WINDOW_HEIGHT,
                           values);
      xcb_map_window(DisplayOrExit().connection, window);
    }
    free(root);
    free(own);
  }
  WaitUntilSettled(window);
}

bool Activate(xcb_window_t window) {
  xcb_connection_t* c = DisplayOrExit().connection;
  if (x11::WmSupports(Ewmh()._NET_ACTIVE_WINDOW)) {
    // A window that takes no input (xclock) is never made the active one:
    // on top is all it gets. One that is active already shows so.
    bool input = TakesInput(window);
    xcb_window_t active = ActiveWindow();
    x11::PaintWatch paint(input && active != window ? window : xcb_window_t{XCB_WINDOW_NONE});
    const DWORD start = GetTickCount();
    x11::RequestActivate(window, active);
    x11::NoteBroughtUp(window);
    bool up = WaitFor(window,
                      [&] { return (!input || ActiveFromWm() == window) && IsTopOfStack(window); });
    // Within the same bound: the picture shows the decoration as active.
    int left = kWaitLimitMs - static_cast<int>(GetTickCount() - start);
    if (up) paint.Wait(left < kPaintLimitMs ? left : kPaintLimitMs);
    return up;
  }
  xcb_window_t top = TopOf(window);
  if (top == XCB_WINDOW_NONE) return false;
  x11::NoteBroughtUp(window);
  uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c, top, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  if (IsViewable(window) && TakesInput(window)) {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
  }
  // A round trip: the server has carried out both when it answers.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  return x11::Alive();
}

}  // namespace

// The desktop calls of the X11 backend (../native/backend.h).
namespace x11 {

// SW_SHOWNORMAL and SW_RESTORE bring a minimised window back, SW_SHOWMAXIMIZED
// maximises; both wait for the window manager. Returns whether the window
// was visible before.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  constexpr int kSwRestore = 9;
  xcb_window_t window = Xid(hWnd);
  if (!Exists(window) || window == DisplayOrExit().root) return FALSE;
  BOOL wasVisible = Visible(window) ? TRUE : FALSE;
  if (nCmdShow == SW_SHOWNORMAL || nCmdShow == kSwRestore) {
    if (IsIconic(window)) Restore(window);
    if (IsMaximized(window)) {
      x11::RequestWmState(window, XCB_EWMH_WM_STATE_REMOVE, Ewmh()._NET_WM_STATE_MAXIMIZED_VERT,
                          Ewmh()._NET_WM_STATE_MAXIMIZED_HORZ);
      WaitFor(window, [&] { return !IsMaximized(window); });
      WaitUntilSettled(window);
    }
  } else if (nCmdShow == SW_SHOWMAXIMIZED) {
    if (!IsMaximized(window)) Maximize(window);
  }
  return wasVisible;
}

HWND WINAPI SetActiveWindow(HWND /*hWnd*/) {
  // Activation within one program's windows has no X counterpart: the
  // foreground switch does the work.
  return GetForegroundWindow();
}

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  xcb_window_t window = Xid(hWnd);
  if (!Exists(window) || window == DisplayOrExit().root) return FALSE;
  return Activate(window) ? TRUE : FALSE;
}

// Puts the window on top of the stacking order (the only use: HWND_TOP with
// neither move nor resize), through the window manager where it restacks.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND /*hWndInsertAfter*/, int /*X*/, int /*Y*/, int /*cx*/,
                         int /*cy*/, UINT /*uFlags*/) {
  xcb_window_t window = Xid(hWnd);
  if (!Exists(window) || window == DisplayOrExit().root) return FALSE;
  if (x11::WmSupports(Ewmh()._NET_RESTACK_WINDOW)) {
    x11::RequestRaise(window);
  } else {
    xcb_window_t top = TopOf(window);
    if (top == XCB_WINDOW_NONE) return FALSE;
    uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(DisplayOrExit().connection, top, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(DisplayOrExit().connection);
  }
  return WaitFor(window, [&] { return IsTopOfStack(window); }) ? TRUE : FALSE;
}

}  // namespace x11
