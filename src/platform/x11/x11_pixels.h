// The conversion of an X image's pixels into the rows of a BMP, apart from
// any server: ZPixmap rows of any depth and either byte order, or indices
// into a colour map.
#pragma once

#include <cstdint>

namespace x11 {

struct PixelFormat {
  int bitsPerPixel = 0;
  int scanlinePad = 32;
  bool msbFirst = false;
  uint32_t masks[3] = {};  // red, green, blue
  // An 8-bit colour-map visual: each pixel is an index into palette (0xRRGGBB).
  bool indexed = false;
  uint32_t palette[256] = {};
};

// Whether a true-colour format's masks describe three colours: each mask
// one run of bits within the pixel, none empty, no two sharing a bit. A
// server may claim any masks; the conversion relies on these.
bool HasUsableMasks(const PixelFormat& format);

// Clips a copy of cx x cy pixels from the screen at (x1, y1) to X's 16-bit
// coordinates, moving its target (x, y) along: a source beyond them is no
// place on any screen, and what would come from there stays black, as past
// the screen's edge. False when nothing is left.
bool ClipToCoordinates(int& x, int& y, int& cx, int& cy, int& x1, int& y1);

// One row of width pixels into one DIB row of targetBytes a pixel: 3 or 4
// (blue, green, red[, 0]), or 1 for the indices of an indexed format as
// they are.
void ConvertRow(const PixelFormat& format, const uint8_t* source, uint8_t* target, int width,
                int targetBytes);

}  // namespace x11
