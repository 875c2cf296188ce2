// The X11 backend's table of desktop calls, and what an X program can't see.
#include "../native/backend.h"
#include "x11_display.h"

namespace x11 {

// The same for every window: an X program sees every X window's pixels.
DesktopLimits Limits(HWND /*window*/) {
  DesktopLimits limits;
  limits.xwaylandOnly = IsXWayland();
  return limits;
}

#define PIXNAB_X11_ENTRY(type, name, parameters) &x11::name,
const DesktopBackend kBackend = {PIXNAB_WIN32_DESKTOP_CALLS(PIXNAB_X11_ENTRY) & Limits};
#undef PIXNAB_X11_ENTRY

}  // namespace x11
