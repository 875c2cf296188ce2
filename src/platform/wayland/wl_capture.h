// The screen's pixels from the compositor: each output through
// ext-image-copy-capture where the compositor offers it, else (and where
// its frame fails) through wlr-screencopy, placed on the desktop by its
// logical position; and a window's own picture, where the compositor
// captures windows on their own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wl_client.h"

struct ext_foreign_toplevel_handle_v1;

namespace wayland {

// A frame's shared memory, handed over to the caller.
struct FrameMemory {
  uint8_t* pixels = nullptr;
  size_t size = 0;
};

// Copies the desktop area (left, top, width, height) into `target`, 4 bytes
// a pixel (blue, green, red, 0), rows of `stride` bytes from the top; what
// no output covers is black. False when the compositor offers no capture or
// a capture fails. With `taken`, an area that one upright output shows whole
// and whose frame holds exactly its rows, `stride` bytes each, is not copied:
// the frame's memory goes to `taken` (the same bytes), and `target` is left
// as it was.
bool CopyDesktopArea(int left, int top, int width, int height, uint8_t* target,
                     size_t stride, FrameMemory* taken = nullptr);
// Unmaps memory that CopyDesktopArea handed over.
void ReleaseFrameMemory(FrameMemory& memory);
// Whether the compositor lets programs read the screen at all.
bool CanCapture();
// Whether the last copy got no picture from the compositor, with the
// connection still there.
bool CaptureGaveNone();

// Whether the compositor gives windows' own pictures.
bool CanCaptureWindows();
// The size of the window's own picture; false when there is none.
bool WindowPictureBox(ext_foreign_toplevel_handle_v1* window, Box& box);
// Copies the area, in the coordinates of `box` (the window's picture as
// WindowPictureBox gave it), from the window's own picture as CopyDesktopArea
// does from the desktop: what lies outside the window is black. False when
// the compositor gave no picture of that size.
bool CopyWindowArea(ext_foreign_toplevel_handle_v1* window, const Box& box, int left, int top,
                    int width, int height, uint8_t* target, size_t stride);

}  // namespace wayland
