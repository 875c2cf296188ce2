// The X11 desktop behind the Win32 calls of ../win32_api.h: the one
// connection of the process, the atoms pixnab reads, and property readers.
//
// A window handle is the X ID of a client window (the window a program made,
// not the frame a window manager puts around it); the desktop window is the
// root. The connection opens on the first call that needs it; without a
// display the run ends there with one line.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../platform.h"

namespace x11 {

enum Atom {
  kNetActiveWindow,
  kNetClientListStacking,
  kNetSupported,
  kNetWmName,
  kNetWmState,
  kNetWmStateHidden,
  kNetWmStateMaximizedVert,
  kNetWmStateMaximizedHorz,
  kNetWmStateAbove,
  kNetRestackWindow,
  kNetFrameExtents,
  kNetSupportingWmCheck,
  kUtf8String,
  kCompoundText,
  kWmState,
  kWmChangeState,
  kAtomCount
};

struct Display {
  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_window_t root = 0;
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

// A property's items (of 8, 16 or 32 bits as the property has them); false
// when the window or the property is missing.
bool ReadProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                  std::string& bytes, uint32_t maxBytes = 1 << 20);
bool ReadCardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                   std::vector<uint32_t>& values);

// Whether the running window manager announces the atom in _NET_SUPPORTED
// (read once per run).
bool WmSupports(Atom atom);

// Whether the server is XWayland (it announces an extension of that name):
// an X server inside a Wayland session, whose root shows nothing.
bool IsXWayland();

// Sends an EWMH client message about the window to the root.
void SendRootMessage(xcb_window_t window, Atom type, uint32_t d0, uint32_t d1 = 0,
                     uint32_t d2 = 0, uint32_t d3 = 0);

}  // namespace x11
