// The pictures of the tests' own compositor (toplevel_compositor): every
// pixel of an output, in its logical pixels, and of a window differs from
// the others of the same output or window, and each output's and window's
// differ from each other's, so that a pixel taken from the wrong place,
// turned the wrong way or from the wrong output shows.
#pragma once

#include <cstdint>

namespace model {

inline uint32_t Pixel(uint32_t blue, int x, int y) {
  return static_cast<uint32_t>(x & 0xFF) << 16 | static_cast<uint32_t>(y & 0xFF) << 8 | blue;
}

// 0xRRGGBB of the logical pixel (x, y) of output `index` (0 or 1; up to
// 2048 x 2048): blue below 0x80.
inline uint32_t OutputPixel(int index, int x, int y) {
  return Pixel(static_cast<uint32_t>((index & 1) << 6 | ((x >> 8) & 7) << 3 | ((y >> 8) & 7)),
               x, y);
}

// 0xRRGGBB of the pixel (x, y) of window `index` (0 to 3; up to 1024 x
// 1024): blue from 0x80.
inline uint32_t WindowPixel(int index, int x, int y) {
  return Pixel(static_cast<uint32_t>(0x80 | (index & 3) << 5 | ((x >> 8) & 3) << 2 |
                                     ((y >> 8) & 3)),
               x, y);
}

}  // namespace model
