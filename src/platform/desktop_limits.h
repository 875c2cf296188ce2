// What the desktop does not let a program see. Windows shows every program
// everything; a Wayland compositor may keep the screen, the other windows
// or their places to itself, and through XWayland an X program sees only
// the other X programs. The program tells the user so instead of writing a
// black picture or an empty list.
#pragma once

struct DesktopLimits {
  bool xwaylandOnly = false;   // X11 through XWayland: X programs only, no desktop
  bool noCapture = false;      // no way to read the screen's pixels
  bool noWindowList = false;   // nothing about other windows
  bool noRectangles = false;   // windows, but not where they are
  bool screenRefused = false;  // the screenshot portal gave no picture for the last capture
};

#ifdef _WIN32
inline DesktopLimits GetDesktopLimits() { return {}; }
#else
DesktopLimits GetDesktopLimits();
#endif
