// Rules of the Win32 calls that both native backends answer the same way,
// whatever the desktop below: the bytes WM_GETTEXT gives, a bitmap's
// description, the rows GetDIBits fills and the common screen's pixels in
// them.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "../platform.h"

namespace native {

// WM_GETTEXT of a title: at most wParam - 1 bytes, up to its first NUL, and
// the NUL after them (the program's title read moves a cut that splits a
// character back to its boundary).
inline LRESULT AnswerGetText(const std::string& title, WPARAM wParam, LPARAM lParam,
                             PDWORD_PTR lpdwResult) {
  if (wParam == 0 || lParam == 0) return 0;
  size_t length = std::min<size_t>(strnlen(title.c_str(), title.size()), wParam - 1);
  char* buffer = reinterpret_cast<char*>(lParam);
  memcpy(buffer, title.data(), length);
  buffer[length] = '\0';
  if (lpdwResult != nullptr) *lpdwResult = length;
  return 1;
}

// GetObjectA of a bitmap: its BITMAP, without the bits (a DDB's are not
// the caller's to see).
inline int DescribeBitmap(LONG width, LONG height, LONG stride, WORD bitsPerPixel, LPVOID pv) {
  BITMAP description;
  memset(&description, 0, sizeof description);
  description.bmWidth = width;
  description.bmHeight = height;
  description.bmWidthBytes = stride;
  description.bmPlanes = 1;
  description.bmBitsPixel = bitsPerPixel;
  memcpy(pv, &description, sizeof description);
  return sizeof description;
}

// A row of B,G,R,X pixels (the common 32-bit screen) as the B,G,R of a
// 24-bit DIB: four bytes at a time, each store's fourth byte overwritten by
// the next pixel, the last pixel's three alone, so nothing lands past the
// row. A few times faster than byte by byte, on a full screen's worth.
inline void PackBgrxRow(const uint8_t* in, uint8_t* out, int width) {
  int x = 0;
  for (; x + 1 < width; ++x, in += 4, out += 3) memcpy(out, in, 4);
  if (x < width) memcpy(out, in, 3);
}

// Memory about to be written whole: its pages, where fresh, are made in one
// call instead of a fault each (a screen's worth is thousands of pages).
// Only whole pages inside the block; a kernel without MADV_POPULATE_WRITE
// (before Linux 5.14) faults them in as before.
inline void PrepareForWrite(void* block, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + page - 1) / page * page;
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) / page * page;
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)block;
  (void)bytes;
#endif
}

// GetDIBits' rows: `convert(row, target, width)` writes one row of the
// bitmap (width pixels, counted from its top) into the DIB's line; only what
// it leaves is cleared (the padding, the columns and rows beyond the
// bitmap). The number of lines, 0 when `start` is past the DIB.
template <typename ConvertRow>
int FillDibRows(const BITMAPINFOHEADER& header, UINT start, UINT cLines, void* bits,
                int bitmapWidth, int bitmapHeight, ConvertRow convert) {
  bool bottomUp = header.biHeight > 0;
  int64_t height = bottomUp ? header.biHeight : -static_cast<int64_t>(header.biHeight);
  if (start >= height) return 0;
  int64_t lines = cLines;
  if (lines > height - start) lines = height - start;
  uint64_t stride = (static_cast<uint64_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
  int width = header.biWidth < bitmapWidth ? header.biWidth : bitmapWidth;
  size_t rowBytes = static_cast<size_t>(width) * (header.biBitCount / 8);
  uint8_t* out = static_cast<uint8_t*>(bits);
  PrepareForWrite(out, static_cast<size_t>(lines * stride));
  for (int64_t line = 0; line < lines; ++line) {
    int64_t scan = start + line;
    int64_t row = bottomUp ? height - 1 - scan : scan;  // the DIB meets the bitmap at its top
    uint8_t* target = out + line * stride;
    size_t converted = 0;
    if (row < bitmapHeight) {
      convert(row, target, width);
      converted = rowBytes;
    }
    memset(target + converted, 0, stride - converted);
  }
  return static_cast<int>(lines);
}

// The GetDIBits requests the native backends answer: a live DC and bitmap,
// a buffer, and BI_RGB lines of 24 or 32 bits (8 from a bitmap of palette
// indices, as they are), top-down or bottom-up.
inline bool IsDibRequest(bool liveObjects, LPVOID bits, const BITMAPINFO* info, UINT usage,
                         bool indexedBitmap) {
  if (!liveObjects || bits == nullptr || info == nullptr || usage != DIB_RGB_COLORS) return false;
  const BITMAPINFOHEADER& header = info->bmiHeader;
  bool depth = header.biBitCount == 24 || header.biBitCount == 32 ||
               (header.biBitCount == 8 && indexedBitmap);
  return depth && header.biCompression == BI_RGB && header.biWidth > 0 && header.biHeight != 0;
}

}  // namespace native
