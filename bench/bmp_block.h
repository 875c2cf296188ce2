// The yardsticks' one block of memory: a whole 24-bit BMP file (file
// header, info header, bottom-up rows) that the capture fills in place and
// that is written, or compressed with bare TurboJPEG, as it is. Shared by
// bench_baseline.exe (Wine) and bench_baseline_x11 (native), which differ
// only in how they fill and write it.
#pragma once

#include <turbojpeg.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace bench {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

struct BmpBlock {
  uint8_t* file = nullptr;  // file header, info header, pixel rows
  uint32_t fileSize = 0;
  int32_t width = 0, height = 0;
  uint32_t rowSize = 0;
  uint8_t* InfoHeader() const { return file + kFileHeaderSize; }
  uint8_t* Pixels() const { return file + kFileHeaderSize + kInfoHeaderSize; }
};

inline void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

inline void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

// Sizes the block for width x height and writes both headers; the rows are
// left to the capture.
inline bool AllocateBmpBlock(BmpBlock& block) {
  block.rowSize = (static_cast<uint32_t>(block.width) * 3 + 3) & ~3u;
  const uint32_t imageSize = block.rowSize * static_cast<uint32_t>(block.height);
  block.fileSize = kFileHeaderSize + kInfoHeaderSize + imageSize;
  block.file = static_cast<uint8_t*>(malloc(block.fileSize));
  if (block.file == nullptr) return false;
  uint8_t* f = block.file;
  memset(f, 0, kFileHeaderSize + kInfoHeaderSize);
  Put16(f, 0x4D42);  // "BM"
  Put32(f + 2, block.fileSize);
  Put32(f + 10, kFileHeaderSize + kInfoHeaderSize);
  uint8_t* info = block.InfoHeader();
  Put32(info, kInfoHeaderSize);
  Put32(info + 4, static_cast<uint32_t>(block.width));
  Put32(info + 8, static_cast<uint32_t>(block.height));
  Put16(info + 12, 1);   // planes
  Put16(info + 14, 24);  // bits per pixel; compression 0 (BI_RGB)
  Put32(info + 20, imageSize);
  Put32(info + 24, 3780);  // 96 dpi
  Put32(info + 28, 3780);
  return true;
}

// Compresses the rows with bare TurboJPEG (quality 90, 4:2:0, bottom-up
// B,G,R, no other flags) and hands the result to write(data, size).
template <typename Write>
bool WriteJpeg(const BmpBlock& block, Write write) {
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) return false;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  bool ok = tjCompress2(handle, block.Pixels(), block.width, static_cast<int>(block.rowSize),
                        block.height, TJPF_BGR, &jpeg, &size, TJSAMP_420, 90,
                        TJFLAG_BOTTOMUP) == 0;
  tjDestroy(handle);
  ok = ok && write(jpeg, static_cast<size_t>(size));
  tjFree(jpeg);
  return ok;
}

// Touches that many MiB of fresh memory: shows that the launcher's peak
// covers the program itself.
inline int TouchMegabytes(long megabytes) {
  size_t size = static_cast<size_t>(megabytes) << 20;
  volatile uint8_t* memory = static_cast<uint8_t*>(malloc(size));
  if (memory == nullptr) return 1;
  for (size_t i = 0; i < size; i += 4096) memory[i] = 1;
  free(const_cast<uint8_t*>(memory));
  return 0;
}

}  // namespace bench
