// What the desktop does not let a program see. Windows shows every program
// everything; a Wayland compositor may keep the screen, the other windows
// or their places to itself, and through XWayland an X program sees only
// the other X programs. The program tells the user so instead of writing a
// black picture or an empty list.
#pragma once

#include "platform.h"

struct DesktopLimits {
  bool xwaylandOnly = false;   // X11 through XWayland: X programs only, no desktop
  bool noCapture = false;      // no way to read the screen's pixels
  bool noWindowList = false;   // nothing about other windows
  bool noRectangles = false;   // windows, but not where they are
  bool noWindowPictures = false;  // nor own pictures: no window (or not this one) can be captured
  bool noActivation = false;   // windows, but no way to bring one to the front
  bool screenRefused = false;  // the screenshot portal gave no picture for the last capture
  bool noPicture = false;      // the compositor gave no picture for the last capture
  // For a capture of one window: its picture is its own, which no other
  // window covers, so whether it came to the front does not show in it.
  bool ownPicture = false;

  // A capture that got no picture would give a black one.
  bool GaveNoPicture() const { return screenRefused || noPicture; }
};

// With `window`, the limits for a capture of that window: a desktop may
// give some windows' own pictures and not others'.
#ifdef _WIN32
inline DesktopLimits GetDesktopLimits(HWND = nullptr) { return {}; }
#else
DesktopLimits GetDesktopLimits(HWND window = nullptr);
#endif
