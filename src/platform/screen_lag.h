// Whether the screen may show a window's picture only a little after the
// window has painted and answered. On Windows the desktop window manager
// composes it at its next frame; under Wine the window's own process sends
// it to the X server later still, and nothing in the calls shows when. A
// native X server or compositor holds what a client drew once its requests
// are done, and the native wait for the window manager covers the rest.
#pragma once

#ifdef _WIN32
inline bool ScreenMayLag() { return true; }
#else
bool ScreenMayLag();
#endif
