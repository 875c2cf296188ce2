#include "bmp.h"

#include <cstdlib>
#include <cstring>

namespace {

void Release(unsigned char* bytes) { std::free(bytes); }

}  // namespace

BITMAPFILEHEADER BmpFileHeader(uint32_t fileSize, uint32_t offBits) {
  BITMAPFILEHEADER fileHeader;
  fileHeader.bfType = 0x4D42;  // "BM"
  fileHeader.bfSize = fileSize;
  fileHeader.bfReserved1 = 0;
  fileHeader.bfReserved2 = 0;
  fileHeader.bfOffBits = offBits;
  return fileHeader;
}

bool EncodeBmp(const DibView& dib, EncodedFile& out) {
  out = EncodedFile{};
  if (!HasPixels(dib)) return false;
  // A view that is a whole file already is written as it stands.
  if (dib.file != nullptr) {
    out.bytes = const_cast<unsigned char*>(dib.file);
    out.size = dib.fileSize;
    return true;
  }
  const BITMAPINFOHEADER& header = dib.header;
  const uint64_t table = sizeof(RGBQUAD) * uint64_t{header.biClrUsed};
  const uint64_t rows = uint64_t{dib.rowSize} * static_cast<uint32_t>(header.biHeight);
  const uint64_t offBits = sizeof(BITMAPFILEHEADER) + sizeof header + table;
  if (offBits + rows > UINT32_MAX) return false;
  auto* bytes = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(offBits + rows)));
  if (bytes == nullptr) return false;
  const BITMAPFILEHEADER fileHeader =
      BmpFileHeader(static_cast<uint32_t>(offBits + rows), static_cast<uint32_t>(offBits));
  memcpy(bytes, &fileHeader, sizeof fileHeader);
  memcpy(bytes + sizeof fileHeader, &header, sizeof header);
  if (table != 0) {
    memcpy(bytes + sizeof fileHeader + sizeof header, dib.colorTable, static_cast<size_t>(table));
  }
  memcpy(bytes + offBits, dib.pixels, static_cast<size_t>(rows));
  out.bytes = bytes;
  out.size = static_cast<size_t>(offBits + rows);
  out.release = Release;
  return true;
}
