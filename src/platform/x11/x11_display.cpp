#include "x11_display.h"

#include <signal.h>
#include <xcb/randr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace x11 {

namespace {

const char* const kAtomNames[kAtomCount] = {
    "_NET_ACTIVE_WINDOW",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_SUPPORTED",
    "_NET_WM_NAME",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_WM_STATE_ABOVE",
    "_NET_RESTACK_WINDOW",
    "_NET_FRAME_EXTENTS",
    "_NET_SUPPORTING_WM_CHECK",
    "UTF8_STRING",
    "COMPOUND_TEXT",
    "WM_STATE",
    "WM_CHANGE_STATE",
};

Display g_display;
bool g_opened = false;

[[noreturn]] void NoDisplay(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    printf("\nCan't open display: DISPLAY is not set\n");
  } else {
    printf("\nCan't open display '%s'\n", name);
  }
  fflush(stdout);
  exit(0);
}

xcb_screen_t* ScreenNumber(xcb_connection_t* connection, int number) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (; it.rem > 0; --number, xcb_screen_next(&it)) {
    if (number == 0) return it.data;
  }
  return nullptr;
}

// All atoms in one round trip.
void InternAtoms(Display& display) {
  xcb_intern_atom_cookie_t cookies[kAtomCount];
  for (int i = 0; i < kAtomCount; ++i) {
    cookies[i] = xcb_intern_atom(display.connection, 0,
                                 static_cast<uint16_t>(strlen(kAtomNames[i])), kAtomNames[i]);
  }
  for (int i = 0; i < kAtomCount; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(display.connection, cookies[i], nullptr);
    display.atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
  }
}

void Open() {
  g_opened = true;
  const char* name = getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') NoDisplay(name);
  int number = 0;
  xcb_connection_t* connection = xcb_connect(name, &number);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    NoDisplay(name);
  }
  // A server that goes away must end the run through failed calls, not
  // through SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  g_display.connection = connection;
  g_display.screen = ScreenNumber(connection, number);
  if (g_display.screen == nullptr) NoDisplay(name);
  g_display.root = g_display.screen->root;
  InternAtoms(g_display);
}

}  // namespace

Display& DisplayOrExit() {
  if (!g_opened) Open();
  return g_display;
}

bool Alive() {
  Display& display = DisplayOrExit();
  if (!display.lost && xcb_connection_has_error(display.connection)) display.lost = true;
  return !display.lost;
}

bool ReadProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, std::string& bytes,
                  uint32_t maxBytes) {
  bytes.clear();
  if (!Alive() || property == XCB_ATOM_NONE) return false;
  xcb_get_property_cookie_t cookie = xcb_get_property(DisplayOrExit().connection, 0, window,
                                                      property, type, 0, (maxBytes + 3) / 4);
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(DisplayOrExit().connection, cookie, nullptr);
  if (reply == nullptr) return false;
  bool found = reply->type != XCB_ATOM_NONE && (type == XCB_ATOM_ANY || reply->type == type);
  if (found) {
    const char* data = static_cast<const char*>(xcb_get_property_value(reply));
    int length = xcb_get_property_value_length(reply);  // in bytes
    bytes.assign(data, data + (length > 0 ? length : 0));
  }
  free(reply);
  return found;
}

bool ReadCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                   std::vector<uint32_t>& values) {
  values.clear();
  std::string bytes;
  if (!ReadProperty(window, property, type, bytes)) return false;
  values.resize(bytes.size() / 4);
  if (!values.empty()) memcpy(values.data(), bytes.data(), values.size() * 4);
  return true;
}

bool WmSupports(Atom atom) {
  static bool read = false;
  static std::vector<uint32_t> supported;
  Display& display = DisplayOrExit();
  if (!read) {
    read = true;
    // _NET_SUPPORTED counts only while the window manager that set it runs:
    // its check window must name itself.
    std::vector<uint32_t> check, self;
    if (ReadCardinals(display.root, display.atoms[kNetSupportingWmCheck], XCB_ATOM_WINDOW,
                      check) &&
        !check.empty() &&
        ReadCardinals(check[0], display.atoms[kNetSupportingWmCheck], XCB_ATOM_WINDOW, self) &&
        !self.empty() && self[0] == check[0]) {
      ReadCardinals(display.root, display.atoms[kNetSupported], XCB_ATOM_ATOM, supported);
    }
  }
  for (uint32_t value : supported) {
    if (value == display.atoms[atom] && value != XCB_ATOM_NONE) return true;
  }
  return false;
}

void SendRootMessage(xcb_window_t window, Atom type, uint32_t d0, uint32_t d1, uint32_t d2,
                     uint32_t d3) {
  if (!Alive()) return;
  Display& display = DisplayOrExit();
  xcb_client_message_event_t event;
  memset(&event, 0, sizeof event);
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = display.atoms[type];
  event.data.data32[0] = d0;
  event.data.data32[1] = d1;
  event.data.data32[2] = d2;
  event.data.data32[3] = d3;
  xcb_send_event(display.connection, 0, display.root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  xcb_flush(display.connection);
}

namespace {

bool HasExtension(const char* name) {
  xcb_query_extension_reply_t* reply = xcb_query_extension_reply(
      DisplayOrExit().connection,
      xcb_query_extension(DisplayOrExit().connection, static_cast<uint16_t>(strlen(name)), name), nullptr);
  bool present = reply != nullptr && reply->present;
  free(reply);
  return present;
}

// XWayland before 23.1 has no extension of its own, but names its RandR
// outputs XWAYLAND0, XWAYLAND1...
bool HasXWaylandOutput() {
  xcb_connection_t* c = DisplayOrExit().connection;
  if (!HasExtension("RANDR")) return false;
  xcb_randr_get_screen_resources_current_reply_t* resources =
      xcb_randr_get_screen_resources_current_reply(
          c, xcb_randr_get_screen_resources_current(c, DisplayOrExit().root), nullptr);
  if (resources == nullptr) return false;
  bool found = false;
  const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
  int count = xcb_randr_get_screen_resources_current_outputs_length(resources);
  for (int i = 0; i < count && !found; ++i) {
    xcb_randr_get_output_info_reply_t* info = xcb_randr_get_output_info_reply(
        c, xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp), nullptr);
    if (info == nullptr) continue;
    const char* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info));
    int length = xcb_randr_get_output_info_name_length(info);
    found = length >= 8 && memcmp(name, "XWAYLAND", 8) == 0;
    free(info);
  }
  free(resources);
  return found;
}

}  // namespace

bool IsXWayland() {
  static int known = -1;
  if (known < 0) known = Alive() && (HasExtension("XWAYLAND") || HasXWaylandOutput()) ? 1 : 0;
  return known == 1;
}

}  // namespace x11
