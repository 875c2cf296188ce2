// A test helper on X: top-level windows of known titles, places, sizes and
// colours. The server paints each with its background colour, so every
// pixel of it is known exactly, at any depth.
//
//   xtestwin LAYOUT...   LAYOUT: "title=A;x=10;y=20;w=200;h=100;color=ff0000"
//                        and flags: ";minimized" (starts iconic), ";nowait"
//                        (says "ready" without waiting for it to be shown),
//                        ";below" (asks to be kept below the others),
//                        ";refusesfocus" (takes the focus only when told to
//                        through WM_TAKE_FOCUS, and never does)
//                        and what it does once armed, whenever it gets the
//                        focus: ";withdrawonfocus" (unmaps itself),
//                        ";iconifyonfocus" (asks the window manager to
//                        minimise it), ";raiseonfocus=N" (puts window N of
//                        this helper above itself, and again whenever it
//                        comes out from under it)
//
// Prints "window=<id>" for each, then "ready" once all are shown (iconic
// ones once the window manager has them), and stays until its standard input
// ends or a signal comes. The line "arm" on its standard input arms the
// windows, and it answers "armed": a window manager gives a new window the
// focus, and that one must not count.
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "stay.h"

namespace {

struct Layout {
  std::string title;
  int x = 0, y = 0, w = 100, h = 100;
  uint32_t rgb = 0;
  bool minimized = false;
  bool wait = true;
  bool below = false;
  bool refusesFocus = false;
  bool withdrawOnFocus = false;
  bool iconifyOnFocus = false;
  int raiseOnFocus = -1;  // the window to put above it
};

Layout Parse(const std::string& text) {
  Layout layout;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string field = text.substr(start, end - start);
    size_t eq = field.find('=');
    std::string key = field.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : field.substr(eq + 1);
    if (key == "title") layout.title = value;
    else if (key == "x") layout.x = atoi(value.c_str());
    else if (key == "y") layout.y = atoi(value.c_str());
    else if (key == "w") layout.w = atoi(value.c_str());
    else if (key == "h") layout.h = atoi(value.c_str());
    else if (key == "color") layout.rgb = static_cast<uint32_t>(strtoul(value.c_str(), nullptr, 16));
    else if (key == "minimized") layout.minimized = true;
    else if (key == "nowait") layout.wait = false;
    else if (key == "below") layout.below = true;
    else if (key == "refusesfocus") layout.refusesFocus = true;
    else if (key == "withdrawonfocus") layout.withdrawOnFocus = true;
    else if (key == "iconifyonfocus") layout.iconifyOnFocus = true;
    else if (key == "raiseonfocus") layout.raiseOnFocus = atoi(value.c_str());
    start = end + 1;
  }
  return layout;
}

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  xcb_atom_t atom = reply != nullptr ? reply->atom : 0;
  free(reply);
  return atom;
}

uint32_t PixelFor(xcb_connection_t* c, xcb_screen_t* screen, uint32_t rgb) {
  auto wide = [](uint32_t v) { return static_cast<uint16_t>(v * 257); };
  xcb_alloc_color_reply_t* reply = xcb_alloc_color_reply(
      c,
      xcb_alloc_color(c, screen->default_colormap, wide(rgb >> 16 & 0xFF), wide(rgb >> 8 & 0xFF),
                      wide(rgb & 0xFF)),
      nullptr);
  uint32_t pixel = reply != nullptr ? reply->pixel : 0;
  free(reply);
  return pixel;
}

bool Mapped(xcb_connection_t* c, xcb_window_t window, xcb_atom_t wmState, bool iconic) {
  if (iconic) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, wmState, wmState, 0, 2), nullptr);
    bool ok = reply != nullptr && xcb_get_property_value_length(reply) >= 4 &&
              *static_cast<uint32_t*>(xcb_get_property_value(reply)) == 3;
    free(reply);
    return ok;
  }
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  bool ok = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  free(reply);
  return ok;
}

// The windows, their layouts and what they do once armed.
struct Helper {
  std::vector<xcb_window_t> windows;
  std::vector<Layout> layouts;
  xcb_window_t root = 0;
  xcb_atom_t changeState = 0;
  bool armed = false;
};
Helper helper;

void SendToRoot(xcb_connection_t* c, const void* event) {
  xcb_send_event(c, 0, helper.root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 static_cast<const char*>(event));
}

// As ICCCM has a client withdraw its window: unmapped, and the window
// manager told so by a synthetic UnmapNotify.
void Withdraw(xcb_connection_t* c, xcb_window_t window) {
  xcb_unmap_window(c, window);
  union {
    xcb_unmap_notify_event_t unmap;
    char bytes[32];
  } event = {};
  event.unmap.response_type = XCB_UNMAP_NOTIFY;
  event.unmap.event = helper.root;
  event.unmap.window = window;
  SendToRoot(c, &event);
}

void Iconify(xcb_connection_t* c, xcb_window_t window) {
  xcb_client_message_event_t event = {};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = helper.changeState;
  event.data.data32[0] = 3;  // IconicState
  SendToRoot(c, &event);
}

void RaiseCover(xcb_connection_t* c, const Layout& layout) {
  if (layout.raiseOnFocus < 0 || static_cast<size_t>(layout.raiseOnFocus) >= helper.windows.size()) {
    return;
  }
  uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(c, helper.windows[static_cast<size_t>(layout.raiseOnFocus)],
                       XCB_CONFIG_WINDOW_STACK_MODE, &above);
}

const Layout* LayoutOf(xcb_window_t window) {
  for (size_t i = 0; i < helper.windows.size(); ++i) {
    if (helper.windows[i] == window) return &helper.layouts[i];
  }
  return nullptr;
}

void OnEvent(xcb_connection_t* c, const xcb_generic_event_t* event) {
  if (!helper.armed) return;
  uint8_t type = event->response_type & 0x7F;
  if (type == XCB_FOCUS_IN) {
    auto focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    const Layout* layout = LayoutOf(focus->event);
    if (layout == nullptr || focus->detail == XCB_NOTIFY_DETAIL_POINTER) return;
    if (layout->withdrawOnFocus) Withdraw(c, focus->event);
    if (layout->iconifyOnFocus) Iconify(c, focus->event);
    RaiseCover(c, *layout);
  } else if (type == XCB_VISIBILITY_NOTIFY) {
    auto visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    const Layout* layout = LayoutOf(visibility->window);
    if (layout != nullptr && visibility->state == XCB_VISIBILITY_UNOBSCURED) RaiseCover(c, *layout);
  }
  xcb_flush(c);
}

void OnLine(xcb_connection_t* /*c*/, const std::string& line) {
  if (line != "arm") return;
  helper.armed = true;
  printf("armed\n");
  fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int number = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &number);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "xtestwin: no display\n");
    return 1;
  }
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (; number > 0; --number) xcb_screen_next(&it);
  xcb_screen_t* screen = it.data;
  xcb_atom_t netWmName = Intern(c, "_NET_WM_NAME");
  xcb_atom_t utf8 = Intern(c, "UTF8_STRING");
  xcb_atom_t wmState = Intern(c, "WM_STATE");
  xcb_atom_t netWmState = Intern(c, "_NET_WM_STATE");
  xcb_atom_t below = Intern(c, "_NET_WM_STATE_BELOW");
  xcb_atom_t protocols = Intern(c, "WM_PROTOCOLS");
  xcb_atom_t takeFocus = Intern(c, "WM_TAKE_FOCUS");
  helper.root = screen->root;
  helper.changeState = Intern(c, "WM_CHANGE_STATE");

  std::vector<xcb_window_t> windows;
  std::vector<bool> iconic;
  bool wait = true;
  for (int i = 1; i < argc; ++i) {
    Layout layout = Parse(argv[i]);
    xcb_window_t window = xcb_generate_id(c);
    uint32_t values[] = {PixelFor(c, screen, layout.rgb), XCB_EVENT_MASK_EXPOSURE |
                                                              XCB_EVENT_MASK_FOCUS_CHANGE |
                                                              XCB_EVENT_MASK_VISIBILITY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root,
                      static_cast<int16_t>(layout.x), static_cast<int16_t>(layout.y),
                      static_cast<uint16_t>(layout.w), static_cast<uint16_t>(layout.h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const std::string& title = layout.title;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmName, utf8, 8,
                        static_cast<uint32_t>(title.size()), title.data());
    // WM_NORMAL_HINTS: a place and size the user asked for, which window
    // managers keep.
    uint32_t hints[18] = {};
    hints[0] = 1 | 2;  // USPosition | USSize
    hints[1] = static_cast<uint32_t>(layout.x);
    hints[2] = static_cast<uint32_t>(layout.y);
    hints[3] = static_cast<uint32_t>(layout.w);
    hints[4] = static_cast<uint32_t>(layout.h);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    // WM_HINTS: input wanted, and the initial state. One that refuses the
    // focus is "globally active" (ICCCM): it would take the focus itself on
    // WM_TAKE_FOCUS, which it ignores.
    uint32_t wmHints[9] = {1 | 2, layout.refusesFocus ? 0u : 1u, layout.minimized ? 3u : 1u};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS,
                        32, 9, wmHints);
    if (layout.refusesFocus) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1,
                          &takeFocus);
    }
    // Set before the window is mapped, where a window manager reads it.
    if (layout.below) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, netWmState, XCB_ATOM_ATOM, 32, 1,
                          &below);
    }
    xcb_map_window(c, window);
    windows.push_back(window);
    helper.layouts.push_back(layout);
    iconic.push_back(layout.minimized);
    wait = wait && layout.wait;
  }
  xcb_flush(c);
  helper.windows = windows;
  for (xcb_window_t window : windows) printf("window=%u\n", window);
  for (int waited = 0; wait && waited < 5000; waited += 10) {
    bool all = true;
    for (size_t i = 0; i < windows.size(); ++i) all = all && Mapped(c, windows[i], wmState, iconic[i]);
    if (all) break;
    usleep(10000);
  }
  printf("ready\n");
  fflush(stdout);

  StayUntilInputEnds(c, StayHandlers{OnEvent, OnLine});
  xcb_disconnect(c);
  return 0;
}
