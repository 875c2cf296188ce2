// The screen's pixels through wlr-screencopy: one output at a time into
// shared memory, then placed on the desktop the right way up (the output's
// transform undone, y-inverted frames turned over, a scaled output sampled
// at its logical size).
#pragma once

#include <cstddef>
#include <cstdint>

namespace wayland {

// Copies the desktop area (left, top, width, height) into `target`, 4 bytes
// a pixel (blue, green, red, 0), rows of `stride` bytes from the top; what
// no output covers is black. False when the compositor offers no capture or
// a capture fails.
bool CopyDesktopArea(int left, int top, int width, int height, uint8_t* target,
                     size_t stride);
// Whether the compositor lets programs read the screen at all.
bool CanCapture();

}  // namespace wayland
