// The window walk on X11, a window's state and rectangle, and its title.
#include "x11_walk.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "../native/native_rules.h"
#include "x11_properties.h"
#include "x11_text.h"

namespace x11 {

xcb_window_t g_rectWindow = 0;

namespace {

// Where Windows parks a minimised window, and its size there.
constexpr RECT kMinimizedRect = {-32000, -32000, -31840, -31972};

// The top-level windows of the last walk, highest first, each once, and the
// place in it of the window the walk handed out last.
std::vector<xcb_window_t> g_walk;
size_t g_at = 0;

// The title bytes the program keeps (254), in whole 32-bit units: any
// client may set a title of megabytes, and a walk reads every title.
constexpr uint32_t kTitleBytes = 256;

// X coordinates and sizes are 16-bit: whatever a client claims beyond
// that is no place on any screen.
constexpr int64_t kMinCoordinate = -32768;
constexpr int64_t kMaxCoordinate = 32767;

xcb_ewmh_connection_t& Ewmh() { return DisplayOrExit().ewmh; }

// A QueryTree's answer: the children, bottom first, and the parent.
std::vector<xcb_window_t> ChildrenReply(xcb_query_tree_cookie_t cookie,
                                        xcb_window_t* parent = nullptr) {
  std::vector<xcb_window_t> children;
  xcb_query_tree_reply_t* reply =
      xcb_query_tree_reply(DisplayOrExit().connection, cookie, nullptr);
  if (reply == nullptr) return children;
  xcb_window_t* list = xcb_query_tree_children(reply);
  children.assign(list, list + xcb_query_tree_children_length(reply));
  if (parent != nullptr) *parent = reply->parent;
  free(reply);
  return children;
}

std::vector<xcb_window_t> Children(xcb_window_t window, xcb_window_t* parent = nullptr) {
  if (!Alive()) return {};
  return ChildrenReply(xcb_query_tree(DisplayOrExit().connection, window), parent);
}

// The client window each child of the root stands for: itself when it
// carries WM_STATE or nothing below it does (no window manager), else the
// first window below it that does (a frame), three levels down at most.
// All of them are asked a level at a time: each window's WM_STATE and
// children in one round trip for the level, instead of two round trips a
// window. The top itself is the first level.
struct ClientSearch {
  xcb_window_t top = XCB_WINDOW_NONE, client = XCB_WINDOW_NONE;
  std::vector<xcb_window_t> level;
};

void SearchLevel(std::vector<ClientSearch>& searches) {
  xcb_connection_t* c = DisplayOrExit().connection;
  std::vector<xcb_get_property_cookie_t> states;
  std::vector<xcb_query_tree_cookie_t> trees;
  for (const ClientSearch& search : searches) {
    for (xcb_window_t window : search.level) {
      states.push_back(AskWmState(window));
      trees.push_back(xcb_query_tree(c, window));
    }
  }
  size_t n = 0;
  for (ClientSearch& search : searches) {
    std::vector<xcb_window_t> next;
    for (xcb_window_t window : search.level) {
      uint32_t state;
      bool found = WmStateReply(states[n], state);
      std::vector<xcb_window_t> below = ChildrenReply(trees[n++]);
      if (found && search.client == XCB_WINDOW_NONE) search.client = window;
      next.insert(next.end(), below.begin(), below.end());
    }
    if (search.client != XCB_WINDOW_NONE) next.clear();
    search.level.swap(next);
  }
}

std::vector<xcb_window_t> ClientsOf(const std::vector<xcb_window_t>& tops) {
  if (!CanAskWmState()) return tops;
  std::vector<ClientSearch> searches;
  for (xcb_window_t top : tops) searches.push_back(ClientSearch{top, XCB_WINDOW_NONE, {top}});
  for (int depth = 0; depth < 4; ++depth) SearchLevel(searches);
  std::vector<xcb_window_t> clients;
  for (const ClientSearch& search : searches) {
    clients.push_back(search.client != XCB_WINDOW_NONE ? search.client : search.top);
  }
  return clients;
}

xcb_window_t ClientOf(xcb_window_t top) { return ClientsOf({top}).front(); }

bool HasNetState(xcb_window_t window, xcb_atom_t state) {
  std::vector<xcb_atom_t> states = ReadNetWmState(window);
  return state != XCB_ATOM_NONE && std::find(states.begin(), states.end(), state) != states.end();
}

// The rectangle of the window's outer edge (its X border included), in root
// coordinates.
bool OuterRect(xcb_window_t window, RECT& rect) {
  xcb_connection_t* c = DisplayOrExit().connection;
  xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(c, window);
  xcb_translate_coordinates_cookie_t placeCookie =
      xcb_translate_coordinates(c, window, DisplayOrExit().root, 0, 0);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
  xcb_translate_coordinates_reply_t* place =
      xcb_translate_coordinates_reply(c, placeCookie, nullptr);
  bool ok = geometry != nullptr && place != nullptr;
  if (ok) {
    int border = geometry->border_width;
    rect.left = place->dst_x - border;
    rect.top = place->dst_y - border;
    rect.right = place->dst_x + geometry->width + border;
    rect.bottom = place->dst_y + geometry->height + border;
  }
  free(geometry);
  free(place);
  return ok;
}

// The top-level window that has the keyboard input without a window manager:
// the focus window's, or with the focus following the pointer, the one under
// the pointer.
xcb_window_t ActiveFromFocus() {
  xcb_connection_t* c = DisplayOrExit().connection;
  xcb_get_input_focus_reply_t* focus =
      xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  if (focus == nullptr) return XCB_WINDOW_NONE;
  xcb_window_t window = focus->focus;
  free(focus);
  if (window == XCB_INPUT_FOCUS_POINTER_ROOT) {
    xcb_query_pointer_reply_t* pointer =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, DisplayOrExit().root), nullptr);
    window = pointer != nullptr ? pointer->child : xcb_window_t{XCB_WINDOW_NONE};
    free(pointer);
  }
  if (window == XCB_WINDOW_NONE || window == DisplayOrExit().root) return XCB_WINDOW_NONE;
  xcb_window_t top = TopOf(window);
  if (top == XCB_WINDOW_NONE) return XCB_WINDOW_NONE;
  return ClientOf(top);
}

}  // namespace

xcb_window_t TopOf(xcb_window_t window) {
  for (int depth = 0; depth < 16; ++depth) {
    xcb_window_t parent = XCB_WINDOW_NONE;
    Children(window, &parent);
    if (parent == XCB_WINDOW_NONE) return XCB_WINDOW_NONE;
    if (parent == DisplayOrExit().root) return window;
    window = parent;
  }
  return XCB_WINDOW_NONE;
}

// Each window once, at its highest place: any client may set the root's
// list, duplicates and all.
std::vector<xcb_window_t> OnceEach(std::vector<xcb_window_t> windows) {
  std::unordered_set<xcb_window_t> seen;
  seen.reserve(windows.size());
  size_t kept = 0;
  for (xcb_window_t window : windows) {
    if (seen.insert(window).second) windows[kept++] = window;
  }
  windows.resize(kept);
  return windows;
}

// Only the entries that are windows, asked about all at once: one round
// trip for the whole list instead of one an entry.
std::vector<xcb_window_t> ExistingOnly(std::vector<xcb_window_t> windows) {
  xcb_connection_t* c = DisplayOrExit().connection;
  std::vector<xcb_get_window_attributes_cookie_t> cookies;
  cookies.reserve(windows.size());
  for (xcb_window_t window : windows) cookies.push_back(xcb_get_window_attributes(c, window));
  size_t kept = 0;
  for (size_t n = 0; n < windows.size(); ++n) {
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, cookies[n], nullptr);
    if (reply != nullptr) windows[kept++] = windows[n];
    free(reply);
  }
  windows.resize(kept);
  return windows;
}

std::vector<xcb_window_t> TopLevelWindows() {
  std::vector<xcb_window_t> stacking;
  if (WmSupports(Ewmh()._NET_CLIENT_LIST_STACKING) && ReadStackingOrder(stacking)) {
    return ExistingOnly(OnceEach(std::vector<xcb_window_t>(stacking.rbegin(), stacking.rend())));
  }
  std::vector<xcb_window_t> children = Children(DisplayOrExit().root);
  return OnceEach(ClientsOf(std::vector<xcb_window_t>(children.rbegin(), children.rend())));
}

bool Exists(xcb_window_t window, xcb_get_window_attributes_reply_t* out) {
  if (!Alive() || window == XCB_WINDOW_NONE) return false;
  xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
      DisplayOrExit().connection, xcb_get_window_attributes(DisplayOrExit().connection, window),
      nullptr);
  if (reply == nullptr) return false;
  if (out != nullptr) *out = *reply;
  free(reply);
  return true;
}

bool IsIconic(xcb_window_t window) {
  uint32_t state;
  if (ReadWmState(window, state) && state == XCB_ICCCM_WM_STATE_ICONIC) return true;
  return HasNetState(window, Ewmh()._NET_WM_STATE_HIDDEN);
}

bool IsMaximized(xcb_window_t window) {
  return HasNetState(window, Ewmh()._NET_WM_STATE_MAXIMIZED_VERT) &&
         HasNetState(window, Ewmh()._NET_WM_STATE_MAXIMIZED_HORZ);
}

bool IsViewable(xcb_window_t window) {
  xcb_get_window_attributes_reply_t attributes;
  return Exists(window, &attributes) && attributes.map_state == XCB_MAP_STATE_VIEWABLE;
}

bool Visible(xcb_window_t window) {
  xcb_get_window_attributes_reply_t attributes;
  if (!Exists(window, &attributes)) return false;
  return attributes.map_state != XCB_MAP_STATE_UNMAPPED || IsIconic(window);
}

namespace {

bool InCoordinateRange(int64_t value) {
  return value >= kMinCoordinate && value <= kMaxCoordinate;
}

// The window's rectangle widened by _NET_FRAME_EXTENTS (left, right, top,
// bottom), worked out in 64 bits; false when the extents are not there or
// would put the frame outside X's coordinate space.
bool WithExtents(xcb_window_t window, RECT& rect) {
  xcb_ewmh_get_extents_reply_t extents;
  if (!ReadFrameExtents(window, extents)) return false;
  const int64_t left = int64_t{rect.left} - extents.left;
  const int64_t right = int64_t{rect.right} + extents.right;
  const int64_t top = int64_t{rect.top} - extents.top;
  const int64_t bottom = int64_t{rect.bottom} + extents.bottom;
  if (!InCoordinateRange(left) || !InCoordinateRange(right) || !InCoordinateRange(top) ||
      !InCoordinateRange(bottom)) {
    return false;
  }
  rect = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right),
              static_cast<LONG>(bottom)};
  return true;
}

}  // namespace

bool FrameRect(xcb_window_t window, RECT& rect) {
  if (!OuterRect(window, rect)) return false;
  if (WithExtents(window, rect)) return true;
  // A window manager that tells no extents: its frame is the child of the
  // root that holds the window.
  xcb_window_t top = TopOf(window);
  if (top != XCB_WINDOW_NONE && top != window) return OuterRect(top, rect);
  return true;
}

xcb_window_t ActiveFromWm() {
  xcb_window_t active = XCB_WINDOW_NONE;
  return ReadActiveWindow(active) ? active : xcb_window_t{XCB_WINDOW_NONE};
}

bool IsTopOfStack(xcb_window_t window) {
  std::vector<xcb_window_t> windows = TopLevelWindows();
  for (xcb_window_t top : windows) {
    if (top == window) return true;
    if (Visible(top) && !IsIconic(top)) return false;
  }
  return false;
}

bool TakesInput(xcb_window_t window) {
  xcb_connection_t* c = DisplayOrExit().connection;
  xcb_icccm_wm_hints_t hints;
  if (!xcb_icccm_get_wm_hints_reply(c, xcb_icccm_get_wm_hints(c, window), &hints, nullptr) ||
      (hints.flags & XCB_ICCCM_WM_HINT_INPUT) == 0 || hints.input != 0) {
    return true;
  }
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, sizeof "WM_TAKE_FOCUS" - 1, "WM_TAKE_FOCUS"), nullptr);
  xcb_atom_t takeFocus = atom != nullptr ? atom->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(atom);
  xcb_icccm_get_wm_protocols_reply_t protocols;
  if (takeFocus == XCB_ATOM_NONE ||
      !xcb_icccm_get_wm_protocols_reply(
          c, xcb_icccm_get_wm_protocols(c, window, Ewmh().WM_PROTOCOLS), &protocols, nullptr)) {
    return false;
  }
  bool found = false;
  for (uint32_t i = 0; i < protocols.atoms_len; ++i) found = found || protocols.atoms[i] == takeFocus;
  xcb_icccm_get_wm_protocols_reply_wipe(&protocols);
  return found;
}

namespace {
xcb_window_t g_broughtUp = XCB_WINDOW_NONE;
}  // namespace

void NoteBroughtUp(xcb_window_t window) { g_broughtUp = window; }

xcb_window_t BroughtUp() { return g_broughtUp; }

xcb_window_t ActiveWindow() {
  if (!Alive()) return XCB_WINDOW_NONE;
  if (WmSupports(Ewmh()._NET_ACTIVE_WINDOW)) return ActiveFromWm();
  return ActiveFromFocus();
}

namespace {

// _NET_WM_NAME in UTF-8, else WM_NAME (STRING, COMPOUND_TEXT, or UTF-8 as
// some programs set it), always as UTF-8; false for a window that is gone.
bool ReadTitle(xcb_window_t window, std::string& title) {
  if (ReadNetWmName(window, title, kTitleBytes)) return true;
  if (!Exists(window)) return false;
  std::string bytes;
  xcb_atom_t encoding = XCB_ATOM_NONE;
  title.clear();
  if (!ReadWmName(window, kTitleBytes, bytes, encoding)) return true;
  if (encoding == XCB_ATOM_STRING) {
    title = StringToUtf8(bytes);
  } else if (encoding == DisplayOrExit().atoms[kCompoundText]) {
    title = CompoundTextToUtf8(bytes);
  } else {
    title = bytes;
  }
  return true;
}

}  // namespace

}  // namespace x11

using x11::ActiveWindow;
using x11::Alive;
using x11::DisplayOrExit;
using x11::Exists;
using x11::FrameRect;
using x11::g_at;
using x11::g_walk;
using x11::Handle;
using x11::HasNetState;
using x11::SetLastFailure;
using x11::IsIconic;
using x11::IsMaximized;
using x11::kMinimizedRect;
using x11::OuterRect;
using x11::ReadTitle;
using x11::TopLevelWindows;
using x11::Visible;
using x11::Xid;

// The desktop calls of the X11 backend (../native/backend.h).
namespace x11 {

HWND WINAPI GetForegroundWindow(void) {
  xcb_window_t window = ActiveWindow();
  xcb_window_t up = x11::BroughtUp();
  if (up != XCB_WINDOW_NONE && up != window && Exists(up) && !x11::TakesInput(up) &&
      x11::IsTopOfStack(up)) {
    window = up;
  }
  return window == XCB_WINDOW_NONE ? nullptr : Handle(window);
}

HWND WINAPI GetDesktopWindow(void) { return Handle(DisplayOrExit().root); }

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) {
  xcb_window_t window = Xid(hWnd);
  if (!x11::Alive()) return nullptr;
  if (uCmd == GW_CHILD) {
    if (window != DisplayOrExit().root) return nullptr;
    g_walk = TopLevelWindows();
    g_at = 0;
    return g_walk.empty() ? nullptr : Handle(g_walk.front());
  }
  if (uCmd != GW_HWNDFIRST && uCmd != GW_HWNDNEXT) return nullptr;
  // The walk goes on from its place, one step a call: as many steps as the
  // list has windows. A window asked about from elsewhere is looked up.
  if (g_at >= g_walk.size() || g_walk[g_at] != window) {
    auto at = std::find(g_walk.begin(), g_walk.end(), window);
    if (at == g_walk.end()) {
      g_walk = TopLevelWindows();
      at = std::find(g_walk.begin(), g_walk.end(), window);
      if (at == g_walk.end()) return nullptr;
    }
    g_at = static_cast<size_t>(at - g_walk.begin());
  }
  if (uCmd == GW_HWNDFIRST) g_at = 0;
  else ++g_at;
  return g_at < g_walk.size() ? Handle(g_walk[g_at]) : nullptr;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  xcb_window_t window = Xid(hWnd);
  if (!x11::Alive()) return FALSE;
  if (window == DisplayOrExit().root) return TRUE;
  return Visible(window) ? TRUE : FALSE;
}

// WM_GETTEXT reads the title; WM_NULL is a round trip through the server,
// which has then carried out every request made before it.
LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam,
                                   UINT /*fuFlags*/, UINT /*uTimeout*/, PDWORD_PTR lpdwResult) {
  if (Msg == WM_NULL) {
    // The round trip that tells a live window: the server answers for it.
    if (!Exists(Xid(hWnd))) return 0;
    if (lpdwResult != nullptr) *lpdwResult = 0;
    return 1;
  }
  if (Msg != WM_GETTEXT || wParam == 0 || lParam == 0) return 0;
  std::string title;
  if (!ReadTitle(Xid(hWnd), title)) return 0;
  return native::AnswerGetText(title, wParam, lParam, lpdwResult);
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  // A server gone away is told apart from a window gone away.
  if (!Alive()) {
    SetLastFailure(ERROR_CONNECTION_ABORTED);
    return FALSE;
  }
  xcb_window_t window = Xid(hWnd);
  if (lpRect == nullptr || !Exists(window)) return FALSE;
  if (window != DisplayOrExit().root && IsIconic(window)) {
    *lpRect = kMinimizedRect;
    return TRUE;
  }
  RECT rect;
  if (!(window == DisplayOrExit().root ? OuterRect(window, rect) : FrameRect(window, rect)))
    return FALSE;
  *lpRect = rect;
  x11::g_rectWindow = window;
  return TRUE;
}

LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) {
  xcb_window_t window = Xid(hWnd);
  if (!Exists(window)) return 0;
  if (nIndex == GWL_EXSTYLE) {
    return HasNetState(window, DisplayOrExit().ewmh._NET_WM_STATE_ABOVE) ? WS_EX_TOPMOST : 0;
  }
  if (nIndex != GWL_STYLE) return 0;
  LONG style = 0;
  if (Visible(window)) style |= WS_VISIBLE;
  if (IsIconic(window)) style |= WS_MINIMIZE;
  if (IsMaximized(window)) style |= WS_MAXIMIZE;
  return style;
}

// Other programs' pending repaints are not known to an X client.
BOOL WINAPI GetUpdateRect(HWND /*hWnd*/, LPRECT /*lpRect*/, BOOL /*bErase*/) { return FALSE; }

int WINAPI GetSystemMetrics(int nIndex) {
  if (nIndex == SM_XVIRTUALSCREEN || nIndex == SM_YVIRTUALSCREEN) return 0;
  if (nIndex != SM_CXVIRTUALSCREEN && nIndex != SM_CYVIRTUALSCREEN) return 0;
  if (!x11::Alive()) return 0;
  xcb_get_geometry_reply_t* root = xcb_get_geometry_reply(
      DisplayOrExit().connection,
      xcb_get_geometry(DisplayOrExit().connection, DisplayOrExit().root), nullptr);
  if (root == nullptr) return 0;
  int size = nIndex == SM_CXVIRTUALSCREEN ? root->width : root->height;
  free(root);
  return size;
}

}  // namespace x11
