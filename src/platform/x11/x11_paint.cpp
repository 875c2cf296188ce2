#include "x11_paint.h"

#include <poll.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "x11_walk.h"

namespace x11 {

namespace {

xcb_connection_t* Connection() { return DisplayOrExit().connection; }

// A compositing manager may put on the screen a frame it composed before the
// drawing (it presents its frames at the screen's refresh), so the drawing is
// surely shown with the frame after that one: a paint at least kFrameGapMs
// later by the server's clock, or kFrameMs (a refresh at 60 Hz and a little)
// after the first when the compositing manager has nothing more to paint.
constexpr uint32_t kFrameGapMs = 4;
constexpr DWORD kFrameMs = 20;

// The extension's first event code, 0 when the server has none. Its version
// is asked once: the server takes no DAMAGE request before.
uint8_t DamageEvent() {
  static int known = -1;
  if (known < 0) {
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(Connection(), &xcb_damage_id);
    known = 0;
    if (extension != nullptr && extension->present) {
      xcb_damage_query_version_reply_t* version = xcb_damage_query_version_reply(
          Connection(), xcb_damage_query_version(Connection(), 1, 1), nullptr);
      if (version != nullptr) known = extension->first_event;
      free(version);
    }
  }
  return static_cast<uint8_t>(known);
}

// A compositing manager owns the screen's _NET_WM_CM_S<n> selection.
bool Composited() {
  char name[32];
  snprintf(name, sizeof name, "_NET_WM_CM_S%d", DisplayOrExit().screenNumber);
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      Connection(), xcb_intern_atom(Connection(), 1, static_cast<uint16_t>(strlen(name)), name),
      nullptr);
  xcb_window_t owner = XCB_WINDOW_NONE;
  if (atom != nullptr && atom->atom != XCB_ATOM_NONE) {
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        Connection(), xcb_get_selection_owner(Connection(), atom->atom), nullptr);
    if (reply != nullptr) owner = reply->owner;
    free(reply);
  }
  free(atom);
  return owner != XCB_WINDOW_NONE;
}

// The window's place in its frame and the frame's on the screen.
bool Place(xcb_window_t window, xcb_window_t frame, xcb_rectangle_t& client,
           xcb_rectangle_t& onScreen) {
  xcb_connection_t* c = Connection();
  xcb_get_geometry_reply_t* own = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_get_geometry_reply_t* outer = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, window, frame, 0, 0), nullptr);
  bool ok = own != nullptr && outer != nullptr && at != nullptr;
  if (ok) {
    client = {at->dst_x, at->dst_y, own->width, own->height};
    onScreen = {outer->x, outer->y, static_cast<uint16_t>(outer->width + 2 * outer->border_width),
                static_cast<uint16_t>(outer->height + 2 * outer->border_width)};
  }
  free(own);
  free(outer);
  free(at);
  return ok;
}

bool Within(const xcb_rectangle_t& inner, const xcb_rectangle_t& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

bool Meet(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
         b.y < a.y + a.height;
}

}  // namespace

PaintWatch::PaintWatch(xcb_window_t window) {
  if (window == XCB_WINDOW_NONE || !Alive() || (damageEvent_ = DamageEvent()) == 0) return;
  xcb_window_t frame = TopOf(window);
  if (frame == XCB_WINDOW_NONE || frame == window || !Place(window, frame, client_, frame_)) return;
  // A frame the window fills has no decoration to draw (an undecorated window).
  if (Within({0, 0, frame_.width, frame_.height}, client_)) return;
  xcb_connection_t* c = Connection();
  // The root's property changes say when the active window changed.
  uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, DisplayOrExit().root, XCB_CW_EVENT_MASK, &mask);
  frameDamage_ = xcb_generate_id(c);
  xcb_damage_create(c, frameDamage_, frame, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  if (Composited()) {
    screenDamage_ = xcb_generate_id(c);
    xcb_damage_create(c, screenDamage_, DisplayOrExit().root,
                      XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  }
  // Answered once the server has set all of it up.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

PaintWatch::~PaintWatch() {
  if (frameDamage_ == XCB_NONE || !Alive()) return;
  xcb_connection_t* c = Connection();
  uint32_t none = 0;
  xcb_change_window_attributes(c, DisplayOrExit().root, XCB_CW_EVENT_MASK, &none);
  xcb_damage_destroy(c, frameDamage_);
  if (screenDamage_ != XCB_NONE) xcb_damage_destroy(c, screenDamage_);
  xcb_flush(c);
}

bool PaintWatch::InClient(const xcb_rectangle_t& area) const { return Within(area, client_); }

bool PaintWatch::OnFrame(const xcb_rectangle_t& area) const { return Meet(area, frame_); }

// The window's own drawing inside the frame (a cursor, a clock) is not the
// decoration's. The order of the events is the order things happened.
void PaintWatch::Take(const xcb_generic_event_t* event) {
  uint8_t type = event->response_type & 0x7f;
  if (type == XCB_PROPERTY_NOTIFY) {
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (change->atom == DisplayOrExit().ewmh._NET_ACTIVE_WINDOW) activeChanged_ = true;
  } else if (type == damageEvent_ + XCB_DAMAGE_NOTIFY) {
    const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event);
    if (damage->damage == frameDamage_ && activeChanged_ && !InClient(damage->area)) {
      drawn_ = true;
      framed_ = shown_ = false;
    } else if (damage->damage == screenDamage_ && drawn_ && OnFrame(damage->area)) {
      if (!framed_) {
        framed_ = true;
        firstFrame_ = damage->timestamp;
        firstFrameAt_ = GetTickCount();
      } else if (damage->timestamp - firstFrame_ >= kFrameGapMs) {
        shown_ = true;
      }
    }
  }
}

void PaintWatch::Wait(int limitMs) {
  if (frameDamage_ == XCB_NONE) return;
  xcb_connection_t* c = Connection();
  const DWORD start = GetTickCount();
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      Take(event);
      free(event);
    }
    int left = limitMs - static_cast<int>(GetTickCount() - start);
    if (framed_) {
      int frameLeft = static_cast<int>(kFrameMs) - static_cast<int>(GetTickCount() - firstFrameAt_);
      if (frameLeft <= 0) return;
      if (frameLeft < left) left = frameLeft;
    }
    if (!Alive() || (drawn_ && (screenDamage_ == XCB_NONE || shown_)) || left <= 0) return;
    struct pollfd readable = {xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&readable, 1, left);
  }
}

}  // namespace x11
