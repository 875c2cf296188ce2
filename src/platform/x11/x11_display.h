// The X11 desktop behind the Win32 calls of ../win32_api.h: the one
// connection of the process (XCB) and the atoms pixnab reads (the EWMH ones
// through xcb-ewmh). The properties themselves are read in
// x11_properties.
//
// A window handle is the X ID of a client window (the window a program made,
// not the frame a window manager puts around it); the desktop window is the
// root. The connection opens on the first call that needs it; without a
// display the run ends there with one line.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>

#include "../platform.h"

namespace x11 {

// The ICCCM atoms that xcb-ewmh does not intern.
enum Atom { kWmState, kCompoundText, kAtomCount };

struct Display {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  int screenNumber = 0;
  xcb_window_t root = 0;
  xcb_ewmh_connection_t ewmh = {};  // the EWMH atoms
  xcb_atom_t atoms[kAtomCount] = {};
  bool lost = false;  // the server went away: every call fails from here on
};

// The open display, opened on the first call; without one it ends the
// process with "Can't open display ..." on standard output, exit code 0.
Display& DisplayOrExit();
// False, and the display marked lost, once the connection has broken.
bool Alive();
// Sets what GetLastError gives (posix_system.cpp keeps it).
void SetLastFailure(DWORD code);

inline xcb_window_t Xid(HWND window) {
  return static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(window));
}
inline HWND Handle(xcb_window_t window) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(window));
}

// Whether the server is XWayland (it announces an extension of that name):
// an X server inside a Wayland session, whose root shows nothing.
bool IsXWayland();

}  // namespace x11
