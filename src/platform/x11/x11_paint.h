// What the screen shows of an activated window's decoration. A window
// manager names the window active (_NET_ACTIVE_WINDOW) a little before or
// after it draws the decoration as active: openbox draws first, marco one
// frame of its toolkit later. A compositing manager (one that owns the
// screen's _NET_WM_CM_S<n> selection) shows that drawing with its next frame.
// The DAMAGE extension tells both: its reports on the frame window say the
// decoration was drawn, those on the root that the screen was drawn.
#pragma once

#include <xcb/damage.h>

#include "x11_display.h"

namespace x11 {

class PaintWatch {
 public:
  // Made before the request to activate the window, so that what is drawn
  // from then on is seen. Watches nothing for XCB_WINDOW_NONE, a window
  // without a frame or one it fills, or a server without the extension.
  explicit PaintWatch(xcb_window_t window);
  ~PaintWatch();
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;

  // Once the window is the active one: waits until its decoration has been
  // drawn after the window manager changed the active window and, with a
  // compositing manager, until the screen under the frame has been drawn
  // twice since, or once and a refresh has passed; for at most limitMs.
  void Wait(int limitMs);

 private:
  void Take(const xcb_generic_event_t* event);
  bool InClient(const xcb_rectangle_t& area) const;
  bool OnFrame(const xcb_rectangle_t& area) const;

  xcb_damage_damage_t frameDamage_ = XCB_NONE;
  xcb_damage_damage_t screenDamage_ = XCB_NONE;  // only with a compositing manager
  uint8_t damageEvent_ = 0;
  xcb_rectangle_t client_ = {};  // in the frame's coordinates
  xcb_rectangle_t frame_ = {};   // on the screen
  bool activeChanged_ = false;
  bool drawn_ = false;
  bool framed_ = false;  // the screen was drawn once since
  xcb_timestamp_t firstFrame_ = 0;  // by the server's clock
  DWORD firstFrameAt_ = 0;          // by ours
  bool shown_ = false;
};

}  // namespace x11
