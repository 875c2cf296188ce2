#include "save.h"

#include "bmp.h"
#include "file_output.h"
#include "jpeg.h"

bool SaveImage(const DibView& dib, ImageFormat format, const char* path) {
  EncodedFile file;
  const bool encoded = format == ImageFormat::kJpeg ? EncodeJpeg(dib, kJpegQuality, file)
                                                    : EncodeBmp(dib, file);
  if (!encoded) return false;
  const bool written = WriteFileWhole(path, file.bytes, file.size);
  FreeEncoded(file);
  return written;
}
