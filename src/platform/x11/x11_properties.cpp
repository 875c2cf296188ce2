#include "x11_properties.h"

#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>

namespace x11 {

namespace {

// Bounds on what a property may make pixnab read (in 32-bit units): any
// client can set any size.
constexpr uint32_t kListLongs = 1 << 18;

xcb_ewmh_connection_t* Ewmh() { return &DisplayOrExit().ewmh; }

xcb_get_property_cookie_t Get(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                              uint32_t longs) {
  return xcb_get_property(DisplayOrExit().connection, 0, window, property, type, 0, longs);
}

xcb_get_property_reply_t* GetReply(xcb_get_property_cookie_t cookie) {
  return xcb_get_property_reply(DisplayOrExit().connection, cookie, nullptr);
}

bool ReadWindow(xcb_window_t window, xcb_atom_t property, xcb_window_t& value) {
  if (!Alive() || property == XCB_ATOM_NONE) return false;
  xcb_get_property_cookie_t cookie = Get(window, property, XCB_ATOM_WINDOW, 1);
  return xcb_ewmh_get_window_reply(Ewmh(), cookie, &value, nullptr) != 0;
}

bool ReadAtoms(xcb_window_t window, xcb_atom_t property, std::vector<xcb_atom_t>& atoms) {
  atoms.clear();
  if (!Alive() || property == XCB_ATOM_NONE) return false;
  xcb_get_property_cookie_t cookie = Get(window, property, XCB_ATOM_ATOM, kListLongs);
  xcb_ewmh_get_atoms_reply_t reply;
  if (!xcb_ewmh_get_atoms_reply(Ewmh(), cookie, &reply, nullptr)) return false;
  atoms.assign(reply.atoms, reply.atoms + reply.atoms_len);
  xcb_ewmh_get_atoms_reply_wipe(&reply);
  return true;
}

void Flush() { xcb_flush(DisplayOrExit().connection); }

}  // namespace

bool CanAskWmState() { return Alive() && DisplayOrExit().atoms[kWmState] != XCB_ATOM_NONE; }

xcb_get_property_cookie_t AskWmState(xcb_window_t window) {
  xcb_atom_t wmState = DisplayOrExit().atoms[kWmState];
  // state and icon window, 32 bits each; the state is all pixnab reads.
  return Get(window, wmState, wmState, 2);
}

bool WmStateReply(xcb_get_property_cookie_t cookie, uint32_t& state) {
  xcb_atom_t wmState = DisplayOrExit().atoms[kWmState];
  xcb_get_property_reply_t* reply = GetReply(cookie);
  bool ok = reply != nullptr && reply->type == wmState && reply->format == 32 &&
            xcb_get_property_value_length(reply) >= 4;
  if (ok) state = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
  free(reply);
  return ok;
}

bool ReadWmState(xcb_window_t window, uint32_t& state) {
  return CanAskWmState() && WmStateReply(AskWmState(window), state);
}

std::vector<xcb_atom_t> ReadNetWmState(xcb_window_t window) {
  std::vector<xcb_atom_t> states;
  ReadAtoms(window, Ewmh()->_NET_WM_STATE, states);
  return states;
}

bool ReadStackingOrder(std::vector<xcb_window_t>& windows) {
  windows.clear();
  if (!Alive()) return false;
  xcb_get_property_cookie_t cookie = Get(DisplayOrExit().root, Ewmh()->_NET_CLIENT_LIST_STACKING,
                                         XCB_ATOM_WINDOW, kListLongs);
  xcb_ewmh_get_windows_reply_t reply;
  if (!xcb_ewmh_get_windows_reply(Ewmh(), cookie, &reply, nullptr)) return false;
  windows.assign(reply.windows, reply.windows + reply.windows_len);
  xcb_ewmh_get_windows_reply_wipe(&reply);
  return true;
}

bool ReadActiveWindow(xcb_window_t& window) {
  return ReadWindow(DisplayOrExit().root, Ewmh()->_NET_ACTIVE_WINDOW, window);
}

bool ReadFrameExtents(xcb_window_t window, xcb_ewmh_get_extents_reply_t& extents) {
  if (!Alive()) return false;
  return xcb_ewmh_get_frame_extents_reply(Ewmh(), xcb_ewmh_get_frame_extents(Ewmh(), window),
                                          &extents, nullptr) != 0;
}

bool ReadNetWmName(xcb_window_t window, std::string& title, uint32_t maxBytes) {
  title.clear();
  if (!Alive()) return false;
  xcb_get_property_cookie_t cookie =
      Get(window, Ewmh()->_NET_WM_NAME, Ewmh()->UTF8_STRING, (maxBytes + 3) / 4);
  xcb_ewmh_get_utf8_strings_reply_t reply;
  if (!xcb_ewmh_get_wm_name_reply(Ewmh(), cookie, &reply, nullptr)) return false;
  title.assign(reply.strings, reply.strings_len);
  xcb_ewmh_get_utf8_strings_reply_wipe(&reply);
  return true;
}

bool ReadWmName(xcb_window_t window, uint32_t maxBytes, std::string& bytes, xcb_atom_t& encoding) {
  bytes.clear();
  if (!Alive()) return false;
  xcb_get_property_cookie_t cookie =
      Get(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, (maxBytes + 3) / 4);
  xcb_icccm_get_text_property_reply_t reply;
  if (!xcb_icccm_get_text_property_reply(DisplayOrExit().connection, cookie, &reply, nullptr)) {
    return false;
  }
  bool ok = reply.format == 8;
  if (ok) {
    bytes.assign(reply.name, reply.name_len);
    encoding = reply.encoding;
  }
  xcb_icccm_get_text_property_reply_wipe(&reply);
  return ok;
}

bool WmSupports(xcb_atom_t atom) {
  static bool read = false;
  static std::vector<xcb_atom_t> supported;
  if (!read) {
    read = true;
    // _NET_SUPPORTED counts only while the window manager that set it runs:
    // its check window must name itself.
    xcb_window_t root = DisplayOrExit().root;
    xcb_window_t check = XCB_WINDOW_NONE, self = XCB_WINDOW_NONE;
    if (ReadWindow(root, Ewmh()->_NET_SUPPORTING_WM_CHECK, check) &&
        ReadWindow(check, Ewmh()->_NET_SUPPORTING_WM_CHECK, self) && self == check) {
      ReadAtoms(root, Ewmh()->_NET_SUPPORTED, supported);
    }
  }
  return atom != XCB_ATOM_NONE &&
         std::find(supported.begin(), supported.end(), atom) != supported.end();
}

void RequestActivate(xcb_window_t window, xcb_window_t currentlyActive) {
  if (!Alive()) return;
  xcb_ewmh_request_change_active_window(Ewmh(), DisplayOrExit().screenNumber, window,
                                        XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME,
                                        currentlyActive);
  Flush();
}

void RequestWmState(xcb_window_t window, xcb_ewmh_wm_state_action_t action, xcb_atom_t first,
                    xcb_atom_t second) {
  if (!Alive()) return;
  xcb_ewmh_request_change_wm_state(Ewmh(), DisplayOrExit().screenNumber, window, action, first,
                                   second, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
  Flush();
}

void RequestRaise(xcb_window_t window) {
  if (!Alive()) return;
  xcb_ewmh_request_restack_window(Ewmh(), DisplayOrExit().screenNumber, window, XCB_WINDOW_NONE,
                                  XCB_STACK_MODE_ABOVE);
  Flush();
}

}  // namespace x11
