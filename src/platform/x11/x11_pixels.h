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

// One row of width pixels into one DIB row of targetBytes a pixel: 3 or 4
// (blue, green, red[, 0]), or 1 for the indices of an indexed format as
// they are.
void ConvertRow(const PixelFormat& format, const uint8_t* source, uint8_t* target, int width,
                int targetBytes);

}  // namespace x11
