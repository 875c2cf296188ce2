// What the X11 window calls know of a window: the walk over the top-level
// windows, a window's state and rectangle, the active window. The requests
// to the window manager (x11_requests.cpp) are built on these.
#pragma once

#include <vector>

#include "x11_display.h"

namespace x11 {

// The client windows in stacking order, highest first: from an EWMH window
// manager's _NET_CLIENT_LIST_STACKING, else from the root's children (a
// frame stands for the client inside it that carries WM_STATE).
std::vector<xcb_window_t> TopLevelWindows();
// The child of the root that holds the window (its frame, or itself).
xcb_window_t TopOf(xcb_window_t window);

bool Exists(xcb_window_t window, xcb_get_window_attributes_reply_t* out = nullptr);
bool IsIconic(xcb_window_t window);
bool IsMaximized(xcb_window_t window);
bool IsViewable(xcb_window_t window);
bool Visible(xcb_window_t window);

// The rectangle with the window manager's decorations.
bool FrameRect(xcb_window_t window, RECT& rect);

// The window whose rectangle GetWindowRect read last: the one a capture is
// about to take. XWayland's root shows no window, so there the capture
// reads that window's own pixels (x11_gdi.cpp).
extern xcb_window_t g_rectWindow;

// No visible, not minimised client window is above it.
bool IsTopOfStack(xcb_window_t window);
// Whether the window takes the input focus: ICCCM WM_HINTS input true (or
// no hints), or WM_TAKE_FOCUS among its protocols. xclock and xeyes don't.
bool TakesInput(xcb_window_t window);
// The window SetForegroundWindow brought up last: one that takes no input
// is in front (GetForegroundWindow) while it is on top.
void NoteBroughtUp(xcb_window_t window);
xcb_window_t BroughtUp();

// The active window as the window manager tells it.
xcb_window_t ActiveFromWm();
// The window manager's answer, else the top-level window with the focus.
xcb_window_t ActiveWindow();

}  // namespace x11
