// JPEG output through TurboJPEG, set up as libjpeg-turbo's own
// `cjpeg -quality N` does: 4:2:0 chroma subsampling and the accurate integer
// DCT, so that a file decodes to the very pixels cjpeg's file of the same BMP
// decodes to.
//
// A 24-bit image is compressed straight from its bottom-up B,G,R rows.
// Palette images are first expanded through their colour table, since
// the codec takes only direct colour.
#include "capture/jpeg.h"

#include <turbojpeg.h>

#include <climits>
#include <cstdint>
#include <cstdlib>

namespace {

// Below quality 96 TurboJPEG picks the fast DCT unless told otherwise;
// cjpeg's default is the accurate one.
constexpr int kJpegFlags = TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT;
constexpr uint32_t kBgrBytes = 3;

struct BgrRows {
  const uint8_t* bottomRow;
  int width;
  int pitch;
  int height;
};

void Release(unsigned char* bytes) { tjFree(bytes); }

bool Compress(const BgrRows& rows, int quality, EncodedFile& out) {
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) {
    return false;
  }
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
  int result = tjCompress2(handle, rows.bottomRow, rows.width, rows.pitch,
                           rows.height, TJPF_BGR, &bytes, &size, TJSAMP_420,
                           quality, kJpegFlags);
  tjDestroy(handle);
  if (result != 0 || bytes == nullptr) {
    tjFree(bytes);
    return false;
  }
  out.bytes = bytes;
  out.size = size;
  out.release = Release;
  return true;
}

// Pixel x of a row of palette indices, 1, 4 or 8 bits each, the leftmost
// pixel in the high bits of its byte.
uint32_t PaletteIndex(const uint8_t* row, uint32_t x, uint32_t bits) {
  switch (bits) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 0x01;
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
    default:
      return row[x];
  }
}

void ExpandRow(const DibView& dib, const uint8_t* row, uint8_t* bgr) {
  const RGBQUAD* table = dib.colorTable;
  uint32_t bits = dib.header.biBitCount;
  uint32_t width = static_cast<uint32_t>(dib.header.biWidth);
  for (uint32_t x = 0; x < width; ++x) {
    const RGBQUAD& colour = table[PaletteIndex(row, x, bits)];
    bgr[0] = colour.rgbBlue;
    bgr[1] = colour.rgbGreen;
    bgr[2] = colour.rgbRed;
    bgr += kBgrBytes;
  }
}

// The palette image as B,G,R rows, still bottom row first; null without
// memory. The caller frees it with std::free.
uint8_t* ExpandThroughColorTable(const DibView& dib, size_t pitch) {
  size_t height = static_cast<size_t>(dib.header.biHeight);
  uint8_t* bgr = static_cast<uint8_t*>(std::malloc(pitch * height));
  if (bgr == nullptr) {
    return nullptr;
  }
  for (size_t y = 0; y < height; ++y) {
    ExpandRow(dib, dib.pixels + y * dib.rowSize, bgr + y * pitch);
  }
  return bgr;
}

// LONG is long on Windows and int32_t on the host; the codec takes int.
int Width(const DibView& dib) { return static_cast<int>(dib.header.biWidth); }
int Height(const DibView& dib) { return static_cast<int>(dib.header.biHeight); }

// The codec counts rows and pitches in int.
bool IsEncodable(const DibView& dib) {
  return HasPixels(dib) && dib.header.biWidth <= INT_MAX / static_cast<int32_t>(kBgrBytes) &&
         dib.rowSize <= INT_MAX;
}

bool EncodePalette(const DibView& dib, int quality, EncodedFile& out) {
  int pitch = Width(dib) * static_cast<int>(kBgrBytes);
  uint8_t* bgr = ExpandThroughColorTable(dib, static_cast<size_t>(pitch));
  if (bgr == nullptr) {
    return false;
  }
  bool encoded = Compress({bgr, Width(dib), pitch, Height(dib)}, quality, out);
  std::free(bgr);
  return encoded;
}

}  // namespace

bool EncodeJpeg(const DibView& dib, int quality, EncodedFile& out) {
  out = EncodedFile{};
  if (!IsEncodable(dib)) {
    return false;
  }
  if (dib.header.biBitCount != 24) {
    return EncodePalette(dib, quality, out);
  }
  BgrRows rows{dib.pixels, Width(dib), static_cast<int>(dib.rowSize), Height(dib)};
  return Compress(rows, quality, out);
}
