// The console natively: the terminal window pixnab was started from. A
// terminal names its window in WINDOWID (xterm: the text area inside its
// top-level window); else the window is one whose _NET_WM_PID is the process
// that started pixnab or one of its ancestors (a shell in a terminal, a
// script run from one). None is known when pixnab was started otherwise:
// GetConsoleWindow gives null, and the program takes the active window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../native/backend.h"
#include "../native/process_tree.h"
#include "x11_walk.h"

namespace {

using x11::DisplayOrExit;

// The top-level client window that holds the window WINDOWID names.
xcb_window_t FromWindowId(const std::vector<xcb_window_t>& clients) {
  const char* text = getenv("WINDOWID");
  if (text == nullptr || text[0] == '\0') return 0;
  char* end = nullptr;
  unsigned long id = strtoul(text, &end, 0);
  if (*end != '\0' || id == 0 || id > 0xFFFFFFFFul) return 0;
  xcb_window_t window = static_cast<xcb_window_t>(id);
  xcb_connection_t* connection = DisplayOrExit().connection;
  for (int depth = 0; depth < 64 && window != 0 && x11::Alive(); ++depth) {
    if (std::find(clients.begin(), clients.end(), window) != clients.end()) return window;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree == nullptr) return 0;
    window = tree->parent == tree->root ? 0 : tree->parent;
    free(tree);
  }
  return 0;
}

// The highest client window of the process that started pixnab or of an
// ancestor of it.
xcb_window_t FromAncestors(const std::vector<xcb_window_t>& clients) {
  std::vector<pid_t> ancestors = native::Ancestors();
  xcb_ewmh_connection_t& ewmh = DisplayOrExit().ewmh;
  for (xcb_window_t window : clients) {
    uint32_t pid = 0;
    if (!xcb_ewmh_get_wm_pid_reply(&ewmh, xcb_ewmh_get_wm_pid(&ewmh, window), &pid, nullptr)) {
      continue;
    }
    if (native::IsAncestor(ancestors, pid)) return window;
  }
  return 0;
}

}  // namespace

namespace x11 {

HWND WINAPI GetConsoleWindow(void) {
  if (!x11::Alive()) return nullptr;
  std::vector<xcb_window_t> clients = x11::TopLevelWindows();
  xcb_window_t console = FromWindowId(clients);
  if (console == 0) console = FromAncestors(clients);
  return console != 0 ? x11::Handle(console) : nullptr;
}

// Client windows are top-level and owned by none: each is its own root
// owner.
HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) {
  if (gaFlags != GA_ROOTOWNER || !x11::Exists(x11::Xid(hwnd))) return nullptr;
  return hwnd;
}

}  // namespace x11
