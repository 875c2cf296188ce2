#include "save.h"

#include "bmp.h"
#include "file_output.h"
#include "jpeg.h"

namespace {

bool Save(const DibView& dib, ImageFormat format, const char* path, DWORD& failure) {
  failure = 0;
  if (!HasPixels(dib)) return false;
  EncodedFile file;
  const bool encoded = format == ImageFormat::kJpeg ? EncodeJpeg(dib, kJpegQuality, file)
                                                    : EncodeBmp(dib, file);
  if (!encoded) {
    // With pixels to encode, the encoders fail only for want of memory
    // (the images are never too large for a BMP: sizing refuses those).
    failure = ERROR_NOT_ENOUGH_MEMORY;
    return false;
  }
  const bool written = WriteFileWhole(path, file.bytes, file.size, failure);
  FreeEncoded(file);
  return written;
}

}  // namespace

bool SaveImage(const DibView& dib, ImageFormat format, const char* path, DWORD* failure) {
  DWORD reason = 0;
  const bool written = Save(dib, format, path, reason);
  if (failure != nullptr) *failure = reason;
  return written;
}
