#include "image.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "file_output.h"
#include "jpeg.h"

namespace {

constexpr double kDotsPerInch = 96.0;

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

CxImage::CxImage(uint32_t /*imageType*/) {
  memset(&header_, 0, sizeof header_);
  header_.biXPelsPerMeter = PixelsPerMetre(kDotsPerInch);
  header_.biYPelsPerMeter = PixelsPerMetre(kDotsPerInch);
}

CxImage::~CxImage() { Destroy(); }

void CxImage::Destroy() {
  free(allocation_);
  allocation_ = nullptr;
  block_ = nullptr;
  blockSize_ = 0;
}

bool CxImage::Create(int32_t width, int32_t height, uint32_t bitsPerPixel,
                     uint32_t /*imageType*/) {
  Destroy();
  if (width <= 0 || height <= 0) return false;
  uint32_t depth = BitDepthFor(bitsPerPixel);
  uint32_t entries = depth == 24 ? 0 : 1u << depth;
  uint64_t rowSize = (static_cast<uint64_t>(depth) * width + 31) / 32 * 4;
  uint64_t blockSize = sizeof(BITMAPINFOHEADER) + 4ull * entries + rowSize * height;
  // The file's size fields are 32 bits wide.
  if (sizeof(BITMAPFILEHEADER) + blockSize > UINT32_MAX) return false;
  // Zeroed, so a conversion that fails still leaves a defined black image.
  allocation_ = static_cast<uint8_t*>(calloc(1, kFileHeaderRoom + blockSize));
  if (allocation_ == nullptr) return false;
  block_ = allocation_ + kFileHeaderRoom;
  blockSize_ = static_cast<uint32_t>(blockSize);
  rowSize_ = static_cast<uint32_t>(rowSize);
  header_.biSize = sizeof(BITMAPINFOHEADER);
  header_.biWidth = width;
  header_.biHeight = height;
  header_.biPlanes = 1;
  header_.biBitCount = static_cast<WORD>(depth);
  header_.biCompression = BI_RGB;
  header_.biSizeImage = static_cast<DWORD>(rowSize * height);
  header_.biClrUsed = entries;
  header_.biClrImportant = 0;
  memcpy(block_, &header_, sizeof header_);
  return true;
}

const RGBQUAD* CxImage::ColorTable() const {
  return block_ ? reinterpret_cast<const RGBQUAD*>(block_ + sizeof(BITMAPINFOHEADER))
                : nullptr;
}

uint8_t* CxImage::Pixels() const {
  return block_ ? block_ + sizeof(BITMAPINFOHEADER) + 4 * header_.biClrUsed : nullptr;
}

bool CxImage::CreateFromHBITMAP(HBITMAP bitmap, HPALETTE /*palette*/) {
  Destroy();
  if (bitmap == nullptr) return false;
  BITMAP description;
  memset(&description, 0, sizeof description);
  if (!GetObjectA(bitmap, sizeof description, &description)) return false;
  if (!Create(description.bmWidth, description.bmHeight, description.bmBitsPixel, 0)) {
    return false;
  }
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  // GetDIBits fills the rows in the depth the block's own header names, and
  // the colour table up to 8 bits.
  int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(header_.biHeight), Pixels(),
                       reinterpret_cast<BITMAPINFO*>(block_), DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return rows != 0;
}

bool CxImage::Save(const char* path, uint32_t format) {
  if (!IsValid()) return false;
  if (format == kImageFormatBmp) return SaveBmp(path);
  if (format == kImageFormatJpeg) return SaveJpeg(path);
  return false;
}

bool CxImage::SaveJpeg(const char* path) {
  JpegData data;
  if (!EncodeJpeg(*this, static_cast<int>(jpegQuality_), data)) return false;
  bool written = WriteFileWhole(path, data.bytes, data.size);
  FreeJpeg(data);
  return written;
}
