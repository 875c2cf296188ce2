#include "image.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bmp.h"

namespace {

constexpr double kDotsPerInch = 96.0;
// The file header is 14 bytes; 2 bytes before it keep the block (and the
// header GetDIBits writes there) on a 16-byte boundary.
constexpr size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
constexpr size_t kBlockOffset = 16;
static_assert(kBlockOffset >= kFileHeaderSize, "the file header fits in front of the block");

LONG PixelsPerMetre(double dotsPerInch) {
  return static_cast<LONG>(floor(dotsPerInch * 10000.0 / 254.0 + 0.5));
}

uint32_t BitDepthFor(uint32_t bitsPerPixel) {
  if (bitsPerPixel <= 1) return 1;
  if (bitsPerPixel <= 4) return 4;
  if (bitsPerPixel <= 8) return 8;
  return 24;
}

}  // namespace

DibImage::DibImage() {
  memset(&header_, 0, sizeof header_);
  header_.biXPelsPerMeter = PixelsPerMetre(kDotsPerInch);
  header_.biYPelsPerMeter = PixelsPerMetre(kDotsPerInch);
}

DibImage::~DibImage() { Clear(); }

void DibImage::Clear() {
  free(memory_);
  memory_ = nullptr;
  block_ = nullptr;
  rowSize_ = 0;
  fileSize_ = 0;
}

bool DibImage::Size(int32_t width, int32_t height, uint32_t bitsPerPixel) {
  Clear();
  if (width <= 0 || height <= 0) return false;
  uint32_t depth = BitDepthFor(bitsPerPixel);
  uint32_t entries = depth == 24 ? 0 : 1u << depth;
  uint64_t rowSize = (static_cast<uint64_t>(depth) * width + 31) / 32 * 4;
  uint64_t blockSize = sizeof(BITMAPINFOHEADER) + 4ull * entries + rowSize * height;
  // The file's size fields are 32 bits wide.
  if (sizeof(BITMAPFILEHEADER) + blockSize > UINT32_MAX) return false;
  // Zeroed, so a conversion that fails still leaves a defined black image.
  memory_ = static_cast<uint8_t*>(calloc(1, kBlockOffset + blockSize));
  if (memory_ == nullptr) return false;
  block_ = memory_ + kBlockOffset;
  rowSize_ = static_cast<uint32_t>(rowSize);
  fileSize_ = static_cast<uint32_t>(kFileHeaderSize + blockSize);
  header_.biSize = sizeof(BITMAPINFOHEADER);
  header_.biWidth = width;
  header_.biHeight = height;
  header_.biPlanes = 1;
  header_.biBitCount = static_cast<WORD>(depth);
  header_.biCompression = BI_RGB;
  header_.biSizeImage = static_cast<DWORD>(rowSize * height);
  header_.biClrUsed = entries;
  header_.biClrImportant = 0;
  WriteHeads();
  return true;
}

void DibImage::WriteHeads() {
  memcpy(block_, &header_, sizeof header_);
  const BITMAPFILEHEADER fileHeader =
      BmpFileHeader(fileSize_, static_cast<uint32_t>(Pixels() - File()));
  memcpy(File(), &fileHeader, sizeof fileHeader);
}

uint8_t* DibImage::File() const { return block_ - kFileHeaderSize; }

uint8_t* DibImage::Pixels() const {
  return block_ + sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * header_.biClrUsed;
}

DibView DibImage::View() const {
  DibView view;
  if (block_ == nullptr) return view;
  // The image's own header: the conversion may have changed the block's.
  view.header = header_;
  view.colorTable = reinterpret_cast<const RGBQUAD*>(block_ + sizeof(BITMAPINFOHEADER));
  view.pixels = Pixels();
  view.rowSize = rowSize_;
  view.file = File();
  view.fileSize = fileSize_;
  return view;
}

bool DibImage::Fill(HBITMAP bitmap) { return FillFirst(bitmap, 0); }

bool DibImage::FillFirst(HBITMAP bitmap, int32_t height) {
  Clear();
  if (bitmap == nullptr) return false;
  BITMAP description;
  memset(&description, 0, sizeof description);
  if (!GetObjectA(bitmap, sizeof description, &description)) return false;
  const int32_t rows = height > 0 ? height : description.bmHeight;
  if (!Size(description.bmWidth, rows, description.bmBitsPixel)) return false;
  return Convert(bitmap, description.bmHeight, 0);
}

bool DibImage::FillBand(HBITMAP bitmap, int32_t rowsAbove) {
  if (bitmap == nullptr || block_ == nullptr) return false;
  BITMAP description;
  memset(&description, 0, sizeof description);
  if (!GetObjectA(bitmap, sizeof description, &description)) return false;
  if (description.bmWidth != header_.biWidth || rowsAbove < 0 || description.bmHeight <= 0 ||
      description.bmHeight > header_.biHeight - rowsAbove) {
    return false;
  }
  return Convert(bitmap, description.bmHeight, rowsAbove);
}

// The bitmap's rows into the image's, `rowsAbove` below its top. The rows
// are stored bottom first, so the band's bottom row lands that many rows
// above the picture's bottom row.
bool DibImage::Convert(HBITMAP bitmap, int32_t rows, int32_t rowsAbove) {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  // GetDIBits fills the rows in the depth the block's own header names, and
  // the colour table up to 8 bits; for a band that header names the band.
  reinterpret_cast<BITMAPINFOHEADER*>(block_)->biHeight = rows;
  const size_t below = static_cast<size_t>(header_.biHeight - rowsAbove - rows);
  int converted = GetDIBits(screen, bitmap, 0, static_cast<UINT>(rows),
                            Pixels() + below * rowSize_, reinterpret_cast<BITMAPINFO*>(block_),
                            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  // The conversion may have changed the block's header; the file says ours.
  WriteHeads();
  return converted != 0;
}
