// A hostile X client for the tests: what any client of a display may set,
// since the root's properties and its own windows' are open to it.
//
//   xhostile duplicates   two windows, "X11 Hostile One" and "X11 Hostile
//                         Two", listed over and over in the stacking list
//   xhostile huge         one window, "X11 Hostile One", in a stacking list
//                         of 262,144 entries, nearly all of them no window
//   xhostile extents      "X11 Hostile Extents", 200x100 at (50, 50), whose
//                         _NET_FRAME_EXTENTS claim 0x7FFFFFFF on every side
//   xhostile titles       "esc<ESC>]0;PWNED<BEL><ESC>[31mRED<CR><LF>4242424
//                         <TAB>FORGED LINE", and "X11 Hostile Huge" followed
//                         by a megabyte of 'x' in each title property
//
// The stacking lists come with a window manager's announcement
// (_NET_SUPPORTING_WM_CHECK, _NET_SUPPORTED), as a client pretending to be
// one would set it. Prints "window=<id>" for each window, then "ready", and
// stays until its standard input ends; it then takes its root properties
// away again.
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stay.h"

namespace {

xcb_connection_t* c = nullptr;
xcb_screen_t* screen = nullptr;

xcb_atom_t Intern(const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
  free(reply);
  return atom;
}

void SetProperty(xcb_window_t window, const char* name, xcb_atom_t type, uint8_t format,
                 const void* data, size_t count) {
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(name), type, format,
                      static_cast<uint32_t>(count), data);
}

void SetTitle(xcb_window_t window, const std::string& title) {
  SetProperty(window, "_NET_WM_NAME", Intern("UTF8_STRING"), 8, title.data(), title.size());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      static_cast<uint32_t>(title.size()), title.data());
}

xcb_window_t MakeWindow(const std::string& title, int x, int y, int w, int h, uint32_t pixel) {
  xcb_window_t window = xcb_generate_id(c);
  uint32_t values[] = {pixel};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                    0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                    values);
  SetTitle(window, title);
  xcb_map_window(c, window);
  return window;
}

// A window manager's announcement and its stacking list, bottom first.
void PretendWm(const std::vector<xcb_window_t>& stacking) {
  xcb_window_t check = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, check, screen->root, -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
  SetProperty(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 32, &check, 1);
  SetProperty(screen->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 32, &check, 1);
  xcb_atom_t supported = Intern("_NET_CLIENT_LIST_STACKING");
  SetProperty(screen->root, "_NET_SUPPORTED", XCB_ATOM_ATOM, 32, &supported, 1);
  SetProperty(screen->root, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, 32, stacking.data(),
              stacking.size());
}

std::vector<xcb_window_t> Build(const std::string& mode) {
  std::vector<xcb_window_t> windows;
  if (mode == "duplicates") {
    xcb_window_t one = MakeWindow("X11 Hostile One", 20, 20, 100, 80, screen->white_pixel);
    xcb_window_t two = MakeWindow("X11 Hostile Two", 300, 20, 120, 90, screen->white_pixel);
    PretendWm({one, two, one, two, two, one, one});
    windows = {one, two};
  } else if (mode == "huge") {
    xcb_window_t one = MakeWindow("X11 Hostile One", 20, 20, 100, 80, screen->white_pixel);
    std::vector<xcb_window_t> stacking;
    for (uint32_t n = 0; n < 262144; ++n) stacking.push_back(n % 64 == 0 ? one : 0x3F000000u + n);
    PretendWm(stacking);
    windows = {one};
  } else if (mode == "extents") {
    xcb_window_t window = MakeWindow("X11 Hostile Extents", 50, 50, 200, 100, screen->white_pixel);
    const uint32_t extents[4] = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    SetProperty(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 32, extents, 4);
    windows = {window};
  } else if (mode == "titles") {
    windows.push_back(MakeWindow("esc\x1b]0;PWNED\x07\x1b[31mRED\r\n4242424\tFORGED LINE", 20, 20,
                                 100, 80, screen->white_pixel));
    windows.push_back(MakeWindow("X11 Hostile Huge" + std::string(1 << 20, 'x'), 300, 20, 100,
                                 80, screen->black_pixel));
  }
  return windows;
}

void TakeAway() {
  for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
                           "_NET_CLIENT_LIST_STACKING"}) {
    xcb_delete_property(c, screen->root, Intern(name));
  }
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  int number = 0;
  c = xcb_connect(nullptr, &number);
  if (argc != 2 || xcb_connection_has_error(c)) {
    fprintf(stderr, "xhostile: no display, or no mode\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (; number > 0; --number) xcb_screen_next(&it);
  screen = it.data;
  // SIGTERM ends the wait below, so that the root is cleaned up.
  struct sigaction how = {};
  how.sa_handler = [](int) {};
  sigemptyset(&how.sa_mask);
  sigaction(SIGTERM, &how, nullptr);
  std::vector<xcb_window_t> windows = Build(argv[1]);
  if (windows.empty()) {
    fprintf(stderr, "xhostile: unknown mode '%s'\n", argv[1]);
    return 1;
  }
  // A round trip: the server has everything before the test looks.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  for (xcb_window_t window : windows) printf("window=%u\n", window);
  printf("ready\n");
  fflush(stdout);
  StayUntilInputEnds(c);
  TakeAway();
  xcb_disconnect(c);
  return 0;
}
