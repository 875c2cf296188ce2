#include "capture.h"

#include "image.h"
#include "screen_capture.h"

bool CaptureAreaToFile(const RECT& area, const char* path, ImageFormat format) {
  HBITMAP bitmap = CaptureScreenArea(area);
  DibImage image;
  image.Fill(bitmap);
  const bool written = SaveImage(image.View(), format, path);
  DeleteObject(bitmap);
  return written;
}
