/*
 * Decodes BMP pictures straight from their raw bytes. Load keeps the whole file in memory, and the
 * size and pixel readers work out their offsets from its header on each call, so Load has to
 * succeed first. Comparison goes by decoded colour, so pictures of different depths can match.
 */
#include "bmp.h"

#include "files.h"

namespace support {

uint16_t Le16(const std::string& bytes, size_t offset) {
  // Without the uint8_t casts, a byte such as 0xFF would sign-extend where char is signed.
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes.at(offset)) |
                               static_cast<uint8_t>(bytes.at(offset + 1)) << 8);
}

uint32_t Le32(const std::string& bytes, size_t offset) {
  return Le16(bytes, offset) | static_cast<uint32_t>(Le16(bytes, offset + 2)) << 16;
}

uint32_t BmpPixel(const std::string& bytes, int32_t x, int32_t y) {
  const uint32_t bits = Le16(bytes, 28);
  const int32_t height = static_cast<int32_t>(Le32(bytes, 22));
  // Rows are padded to 4 bytes: 3 pixels of 24 bits take 72 bits, so 12 bytes.
  const uint64_t rowSize = (uint64_t{bits} * Le32(bytes, 18) + 31) / 32 * 4;
  const size_t row = Le32(bytes, 10) + static_cast<size_t>(height - 1 - y) * rowSize;
  auto byte = [&bytes](size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes.at(at))); };
  auto bgr = [&byte](size_t at) { return byte(at + 2) << 16 | byte(at + 1) << 8 | byte(at); };
  if (bits >= 24) return bgr(row + static_cast<size_t>(x) * (bits / 8));
  const uint32_t packed = byte(row + static_cast<size_t>(x) * bits / 8);
  // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 is bit 5 of byte 1.
  const uint32_t index = bits == 8   ? packed
                         : bits == 4 ? (x % 2 == 0 ? packed >> 4 : packed & 0x0F)
                                     : (packed >> (7 - x % 8)) & 1;
  return bgr(14 + Le32(bytes, 14) + 4 * index);  // the colour table follows the info header
}

bool BmpFile::Load(const std::string& path) {
  bytes = ReadFile(path);
  error.clear();
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) {
    error = path + ": not a BMP file (" + std::to_string(bytes.size()) + " bytes)";
    return false;
  }
  return true;
}

double BmpFile::DifferingShare(const BmpFile& other, int32_t firstRow) const {
  // Rejecting firstRow >= Height() also keeps the divisor from being zero.
  if (Width() != other.Width() || Height() != other.Height() || Width() <= 0 ||
      Height() <= firstRow) {
    return 1;
  }
  size_t differing = 0;
  for (int32_t y = firstRow; y < Height(); ++y) {
    for (int32_t x = 0; x < Width(); ++x) differing += Pixel(x, y) != other.Pixel(x, y);
  }
  return static_cast<double>(differing) / (static_cast<double>(Width()) * (Height() - firstRow));
}

}  // namespace support
