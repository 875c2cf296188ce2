// The window calls on a Wayland desktop, on the first window source the
// compositor offers (window_source.h). A window handle is kHandleBase plus
// the source's ID (sway's con_id): the command line reads only numbers
// above 65000 as window IDs. The desktop window is ID 1 (sway's root) and
// covers every output.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../native/backend.h"
#include "../native/native_rules.h"
#include "../native/process_tree.h"
#include "wl_capture.h"
#include "wl_client.h"
#include "wl_screen.h"
#include "window_source.h"

namespace wayland {

namespace {

constexpr int64_t kHandleBase = 1000000;
constexpr int64_t kRootId = 1;
// Where Windows reports a minimised window.
constexpr LONG kMinimizedAt = -32000;

HWND HandleOf(int64_t id) { return reinterpret_cast<HWND>(static_cast<intptr_t>(kHandleBase + id)); }
int64_t IdOf(HWND window) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(window)) - kHandleBase; }

// The walk reads the windows once, at its start; every other call asks
// the source again, since the windows move while pixnab waits for them.
std::vector<View> g_walk;

bool ReadViews(std::vector<View>& views) {
  const WindowSource* source = Windows();
  return source != nullptr && source->read(views);
}

bool Find(HWND window, View& view) {
  std::vector<View> views;
  if (!ReadViews(views)) return false;
  for (const View& v : views) {
    if (v.id == IdOf(window)) {
      view = v;
      return true;
    }
  }
  return false;
}

bool IsDesktopHandle(HWND window) { return IdOf(window) == kRootId; }

// Where the source has no rectangles but the compositor gives the window's
// own picture, its rectangle is that picture's size at (0,0), and the
// window is the one a capture is about to take: the screen calls read its
// picture, and the virtual screen is that rectangle, so that no part of it
// counts as off the screen. The desktop's rectangle, or a placed window's,
// gives the desktop back.
bool PictureRect(const View& view, RECT& rect) {
  const WindowSource* source = Windows();
  ext_foreign_toplevel_handle_v1* toplevel =
      source->placed || source->toplevel == nullptr ? nullptr : source->toplevel(view.id);
  if (toplevel == nullptr) return false;
  // A picture whose size the compositor does not tell is taken as 1 x 1:
  // no frame fits that, and the capture says the compositor gave none.
  Box box = {0, 0, 1, 1};
  WindowPictureBox(toplevel, box);
  ReadWindowPicture(toplevel, box);
  rect = RECT{box.left, box.top, box.right, box.bottom};
  return true;
}

// Whether the compositor gives windows' own pictures, with `window` that
// one's: a window without its handle (wlr's without a twin on the ext
// list) has none.
bool PicturesWindows(HWND window) {
  const WindowSource* source = Windows();
  if (source == nullptr || source->toplevel == nullptr || !CanCaptureWindows()) return false;
  return window == nullptr || IsDesktopHandle(window) || source->toplevel(IdOf(window)) != nullptr;
}

}  // namespace

bool Connect() { return Open(); }

DesktopLimits Limits(HWND window) {
  DesktopLimits limits;
  limits.noCapture = !CanReadScreen();
  limits.screenRefused = ScreenRefused();
  limits.noPicture = CompositorGaveNone();
  limits.noWindowList = Windows() == nullptr;
  limits.noRectangles = Windows() != nullptr && !Windows()->placed;
  limits.noWindowPictures = limits.noRectangles && !PicturesWindows(window);
  limits.noActivation = Windows() != nullptr && Windows()->focus == nullptr;
  limits.ownPicture = window != nullptr && !IsDesktopHandle(window) && limits.noRectangles &&
                      !limits.noWindowPictures;
  return limits;
}

// The terminal pixnab was started from: the view focused last whose
// program started pixnab or one of its ancestors. Without one (or a
// source that knows no processes) the program takes the focused view.
HWND WINAPI GetConsoleWindow(void) {
  std::vector<View> views;
  if (!ReadViews(views)) return nullptr;
  std::vector<pid_t> ancestors = native::Ancestors();
  const View* console = nullptr;
  // One terminal program may have many windows (foot's server): the one
  // focused last is the one typed in.
  for (const View& view : views) {
    if (native::IsAncestor(ancestors, view.pid) &&
        (console == nullptr || view.focusRank < console->focusRank)) {
      console = &view;
    }
  }
  return console != nullptr ? HandleOf(console->id) : nullptr;
}

// Views are top-level and owned by none.
HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) { return gaFlags == GA_ROOTOWNER ? hwnd : nullptr; }

HWND WINAPI GetForegroundWindow(void) {
  std::vector<View> views;
  if (!ReadViews(views)) return nullptr;
  for (const View& view : views) {
    if (view.focused) return HandleOf(view.id);
  }
  return nullptr;
}

HWND WINAPI GetDesktopWindow(void) { return HandleOf(kRootId); }

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  if (uCmd == GW_CHILD) {
    if (!IsDesktopHandle(hWnd) || !ReadViews(g_walk) || g_walk.empty()) return nullptr;
    return HandleOf(g_walk.front().id);
  }
  if (uCmd != GW_HWNDNEXT && uCmd != GW_HWNDFIRST) return nullptr;
  if (uCmd == GW_HWNDFIRST) return g_walk.empty() ? nullptr : HandleOf(g_walk.front().id);
  for (size_t i = 0; i + 1 < g_walk.size(); ++i) {
    if (g_walk[i].id == IdOf(hWnd)) return HandleOf(g_walk[i + 1].id);
  }
  return nullptr;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  View view;
  return Find(hWnd, view) && view.visible ? TRUE : FALSE;
}

LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam,
                                   UINT /*fuFlags*/, UINT /*uTimeout*/, PDWORD_PTR lpdwResult) {
  View view;
  if (!Find(hWnd, view)) return 0;
  if (Msg == WM_NULL) {
    if (lpdwResult != nullptr) *lpdwResult = 0;
    return 1;
  }
  if (Msg != WM_GETTEXT) return 0;
  return native::AnswerGetText(view.title, wParam, lParam, lpdwResult);
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (lpRect == nullptr) return FALSE;
  ReadWindowPicture(nullptr, {0, 0, 0, 0});
  if (IsDesktopHandle(hWnd)) {
    Box box = DesktopBox();
    *lpRect = RECT{box.left, box.top, box.right, box.bottom};
    return TRUE;
  }
  View view;
  if (!Find(hWnd, view)) return FALSE;
  if (view.hidden) {
    *lpRect = RECT{kMinimizedAt, kMinimizedAt, kMinimizedAt + view.width,
                   kMinimizedAt + view.height};
    return TRUE;
  }
  if (PictureRect(view, *lpRect)) return TRUE;
  *lpRect = RECT{view.x, view.y, view.x + view.width, view.y + view.height};
  return TRUE;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  View view;
  if (nIndex != GWL_STYLE || !Find(hWnd, view)) return 0;
  LONG style = 0;
  if (view.visible) style |= WS_VISIBLE;
  if (view.hidden) style |= WS_MINIMIZE;
  if (view.fullscreen) style |= WS_MAXIMIZE;
  return style;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  View view;
  if (!Find(hWnd, view)) return FALSE;
  const WindowSource* source = Windows();
  if (nCmdShow == SW_SHOWMAXIMIZED && source->maximize != nullptr) source->maximize(view.id);
  if (nCmdShow == SW_SHOWNORMAL && view.hidden && source->unhide != nullptr) source->unhide(view.id);
  return view.visible ? TRUE : FALSE;
}

HWND WINAPI SetActiveWindow(HWND /*hWnd*/) { return GetForegroundWindow(); }

BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  const WindowSource* source = Windows();
  return source != nullptr && source->focus != nullptr && source->focus(IdOf(hWnd)) ? TRUE : FALSE;
}

// Focus raises a window.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND /*hWndInsertAfter*/, int /*x*/, int /*y*/, int /*cx*/,
                         int /*cy*/, UINT /*uFlags*/) {
  View view;
  return Find(hWnd, view) ? TRUE : FALSE;
}

BOOL WINAPI GetUpdateRect(HWND /*hWnd*/, LPRECT /*lpRect*/, BOOL /*bErase*/) { return FALSE; }

int WINAPI GetSystemMetrics(int nIndex) {
  Box box;
  if (!WindowPictureRead(box)) box = DesktopBox();
  if (nIndex == SM_XVIRTUALSCREEN) return box.left;
  if (nIndex == SM_YVIRTUALSCREEN) return box.top;
  if (nIndex == SM_CXVIRTUALSCREEN) return box.right - box.left;
  if (nIndex == SM_CYVIRTUALSCREEN) return box.bottom - box.top;
  return 0;
}

#define PIXNAB_WAYLAND_ENTRY(type, name, parameters) &wayland::name,
const DesktopBackend kBackend = {PIXNAB_WIN32_DESKTOP_CALLS(PIXNAB_WAYLAND_ENTRY) & Limits};
#undef PIXNAB_WAYLAND_ENTRY

}  // namespace wayland
