// One reader of the BMP files the program writes: header fields and pixels
// at every depth it writes (1, 4 and 8 bits through the colour table, 24 and
// 32 bits direct).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace support {

// Little-endian numbers at `offset`; out of range throws.
uint16_t Le16(const std::string& bytes, size_t offset);
uint32_t Le32(const std::string& bytes, size_t offset);

// The pixel (x, y) of a BMP file as 0xRRGGBB, y counted from the top of the
// picture.
uint32_t BmpPixel(const std::string& bytes, int32_t x, int32_t y);

struct BmpFile {
  // False, with the reason in `error`, when the file is no BMP file.
  bool Load(const std::string& path);
  uint16_t U16(size_t offset) const { return Le16(bytes, offset); }
  uint32_t U32(size_t offset) const { return Le32(bytes, offset); }
  int32_t Width() const { return static_cast<int32_t>(U32(18)); }
  int32_t Height() const { return static_cast<int32_t>(U32(22)); }
  uint16_t BitCount() const { return U16(28); }
  uint32_t Pixel(int32_t x, int32_t y) const { return BmpPixel(bytes, x, y); }
  // The share of pixels in which the two pictures differ, from row firstRow
  // down; 1 when their sizes differ.
  double DifferingShare(const BmpFile& other, int32_t firstRow = 0) const;
  std::string bytes;
  std::string error;
};

}  // namespace support
