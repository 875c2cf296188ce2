// Where the Wayland backend reads the screen: the compositor's capture
// protocol (wl_capture) where it offers one, else the screenshot portal,
// as on GNOME and KDE. PIXNAB_BACKEND=portal takes the portal also where
// the compositor offers a protocol (for tests, and to compare the two).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wl_capture.h"
#include "wl_client.h"

struct ext_foreign_toplevel_handle_v1;

namespace wayland {

// Whether the screen can be read at all: a protocol, or a portal that
// offers screenshots.
bool CanReadScreen();

// Copies the desktop area (left, top, width, height) into `target` as
// CopyDesktopArea does (wl_capture.h), handing a frame over in `taken` as it
// does; false when it can't be read.
bool ReadScreenArea(int left, int top, int width, int height, uint8_t* target, size_t stride,
                    FrameMemory* taken = nullptr);

// The window a capture is about to take, where the compositor gives its own
// picture: ReadScreenArea then reads that picture, in the coordinates of
// `box`. Null: the desktop again.
void ReadWindowPicture(ext_foreign_toplevel_handle_v1* window, const Box& box);
// The box of the window picture ReadScreenArea reads; false for the desktop.
bool WindowPictureRead(Box& box);

// Whether the portal gave no picture for the last capture.
bool ScreenRefused();
// Whether the compositor's capture gave none.
bool CompositorGaveNone();

}  // namespace wayland
