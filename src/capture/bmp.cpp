// Saving as an uncompressed BMP file. The block already has the file's
// layout from offset 14 on, so the file is the 14-byte file header put in
// the room in front of the block, written out in one go.
#include <cstring>

#include "file_output.h"
#include "image.h"

static_assert(CxImage::kFileHeaderRoom >= sizeof(BITMAPFILEHEADER),
              "the file header fits in front of the block");

bool CxImage::SaveBmp(const char* path) {
  // The conversion may have changed the block's header; the file carries
  // the image's own.
  memcpy(block_, &header_, sizeof header_);
  BITMAPFILEHEADER fileHeader;
  fileHeader.bfType = 0x4D42;  // "BM"
  fileHeader.bfSize = static_cast<DWORD>(sizeof fileHeader + blockSize_);
  fileHeader.bfReserved1 = 0;
  fileHeader.bfReserved2 = 0;
  fileHeader.bfOffBits =
      static_cast<DWORD>(sizeof fileHeader + sizeof header_ + 4 * header_.biClrUsed);
  uint8_t* file = block_ - sizeof fileHeader;
  memcpy(file, &fileHeader, sizeof fileHeader);
  return WriteFileWhole(path, file, sizeof fileHeader + blockSize_);
}
