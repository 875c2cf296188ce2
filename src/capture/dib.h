// A plain view of a device-independent bitmap in memory, as the encoders
// read it: the information header, the colour table and the pixel rows. It
// owns nothing; DibImage (image.h) is one owner of such memory.
#pragma once

#include <cstdint>

#include "platform/platform.h"

struct DibView {
  BITMAPINFOHEADER header = {};         // biClrUsed: the colour table's entries
  const RGBQUAD* colorTable = nullptr;  // 2, 16 or 256 entries at 1, 4, 8 bits
  const uint8_t* pixels = nullptr;      // rows of rowSize bytes, bottom row first
  uint32_t rowSize = 0;
  // Where the owner keeps all of it as one BMP file (file header, then the
  // header above, table and rows), the file's bytes; null otherwise.
  const uint8_t* file = nullptr;
  uint32_t fileSize = 0;
};

// Whether the view has rows to encode: pixels, a positive size (rows
// bottom-up) and a depth of 1, 4, 8 or 24 bits with its full colour table.
inline bool HasPixels(const DibView& dib) {
  const BITMAPINFOHEADER& header = dib.header;
  if (dib.pixels == nullptr || header.biWidth <= 0 || header.biHeight <= 0) return false;
  const uint32_t bits = header.biBitCount;
  if (bits == 24) return true;
  return (bits == 1 || bits == 4 || bits == 8) && header.biClrUsed == (1u << bits) &&
         dib.colorTable != nullptr;
}
