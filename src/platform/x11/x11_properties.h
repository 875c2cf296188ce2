// The window manager's properties and requests: EWMH through xcb-ewmh,
// WM_NAME through xcb-icccm, WM_STATE (which neither library reads) by
// hand. Every read checks the reply's type, format and length, as those
// libraries do, and is false when the window or the property is missing
// or the property is not what the rules make it.
#pragma once

#include <string>
#include <vector>

#include "x11_display.h"

namespace x11 {

// ICCCM WM_STATE's state field (XCB_ICCCM_WM_STATE_...).
bool ReadWmState(xcb_window_t window, uint32_t& state);
// The same read in two halves, for many windows in one round trip: whether
// it can be asked at all (a live server that has the atom), the request,
// and its answer.
bool CanAskWmState();
xcb_get_property_cookie_t AskWmState(xcb_window_t window);
bool WmStateReply(xcb_get_property_cookie_t cookie, uint32_t& state);
// _NET_WM_STATE: the window's state atoms (empty when it has none).
std::vector<xcb_atom_t> ReadNetWmState(xcb_window_t window);
// _NET_CLIENT_LIST_STACKING, bottom first.
bool ReadStackingOrder(std::vector<xcb_window_t>& windows);
// _NET_ACTIVE_WINDOW.
bool ReadActiveWindow(xcb_window_t& window);
bool ReadFrameExtents(xcb_window_t window, xcb_ewmh_get_extents_reply_t& extents);
// _NET_WM_NAME (UTF-8), its first maxBytes.
bool ReadNetWmName(xcb_window_t window, std::string& title, uint32_t maxBytes);
// WM_NAME's first maxBytes (8 bits only) and their encoding (STRING,
// COMPOUND_TEXT...).
bool ReadWmName(xcb_window_t window, uint32_t maxBytes, std::string& bytes, xcb_atom_t& encoding);

// Whether the running window manager announces the atom in _NET_SUPPORTED
// (read once per run).
bool WmSupports(xcb_atom_t atom);

// Requests to the window manager, on the user's behalf, sent at once.
void RequestActivate(xcb_window_t window, xcb_window_t currentlyActive);
void RequestWmState(xcb_window_t window, xcb_ewmh_wm_state_action_t action, xcb_atom_t first,
                    xcb_atom_t second);
void RequestRaise(xcb_window_t window);

}  // namespace x11
