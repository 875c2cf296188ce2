// What both capture protocols share (wl_screencopy, wl_image_copy): a frame
// in shared memory, the wait for the compositor's answer, and the frame's
// pixels placed onto the desktop the right way up (its transform undone,
// y-inverted frames turned over, a scaled output sampled at its logical
// size).
#pragma once

#include <cstddef>
#include <cstdint>

#include "wl_client.h"

struct wl_buffer;

namespace wayland {

// One frame of one output (or part of one), or of one window, as the
// compositor sent it.
struct Frame {
  uint32_t format = 0, width = 0, height = 0, stride = 0;
  int32_t transform = 0;  // enum wl_output_transform, applied to the contents
  bool yInvert = false;
  uint8_t* pixels = nullptr;
  size_t size = 0;
};

// The 32-bit shm formats pixnab reads.
bool SupportedFormat(uint32_t format);
// Shared memory of the frame's size and a buffer on it; null when the
// format is not one pixnab reads or the memory can't be had.
wl_buffer* MakeBuffer(Frame& frame);
// Gives the frame's memory back.
void Release(Frame& frame);
// Dispatches the compositor's events until `done` or `failed`; false on
// `failed` or a broken connection.
bool DispatchUntil(const bool& done, const bool& failed);

Box Intersect(const Box& a, const Box& b);

struct Placement {
  Box frameBox;   // what the frame shows, in desktop coordinates
  Box copy;       // the part of it to copy, in desktop coordinates
  int left, top;  // the target's origin in desktop coordinates
};

// Copies `at.copy` of the frame into the target (4 bytes a pixel: blue,
// green, red, 0; rows of `stride` bytes).
void Place(const Frame& frame, const Placement& at, uint8_t* target, size_t stride);
// Whether the frame's memory holds the target's rows as they are: all of
// the frame is `at.copy`, upright, top row first, rows of `stride` bytes
// with nothing between them, and the target begins where the copy does.
bool FrameIsTarget(const Frame& frame, const Placement& at, size_t stride);

}  // namespace wayland
