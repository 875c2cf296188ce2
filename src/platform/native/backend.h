// The native pixnab carries two desktop backends, X11 and Wayland, and picks
// one per run (ChosenBackend): Wayland when WAYLAND_DISPLAY connects and
// PIXNAB_BACKEND is not "x11", X11 otherwise. Each backend answers the
// desktop calls of ../win32_api.h in its own namespace and hands them over
// as one table; the Win32 names themselves (backend.cpp) forward to the
// chosen table. The calls of the process and its files are shared and
// defined once (posix_*.cpp).
#pragma once

#include "../desktop_limits.h"
#include "../platform.h"

struct DesktopBackend {
#define PIXNAB_BACKEND_SLOT(type, name, parameters) type(WINAPI* name) parameters;
  PIXNAB_WIN32_DESKTOP_CALLS(PIXNAB_BACKEND_SLOT)
#undef PIXNAB_BACKEND_SLOT
  DesktopLimits (*Limits)(HWND window);
};

// Declares the desktop calls in a backend's namespace.
#define PIXNAB_DECLARE_DESKTOP_CALL(type, name, parameters) type WINAPI name parameters;

namespace x11 {
PIXNAB_WIN32_DESKTOP_CALLS(PIXNAB_DECLARE_DESKTOP_CALL)
DesktopLimits Limits(HWND window);
extern const DesktopBackend kBackend;
}  // namespace x11

namespace wayland {
PIXNAB_WIN32_DESKTOP_CALLS(PIXNAB_DECLARE_DESKTOP_CALL)
DesktopLimits Limits(HWND window);
extern const DesktopBackend kBackend;
// True when WAYLAND_DISPLAY names a compositor that answers; the connection
// stays open for the run.
bool Connect();
}  // namespace wayland

const DesktopBackend& ChosenBackend();
