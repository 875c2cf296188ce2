#include "capture.h"

#include "image.h"
#include "screen_capture.h"

bool CaptureAreaToFile(const RECT& area, const char* path, ImageFormat format,
                       DWORD* writeFailure) {
  HBITMAP bitmap = CaptureScreenArea(area);
  DibImage image;
  image.Fill(bitmap);
  // The image holds its own copy: freeing the bitmap first keeps the
  // screen's copy and the encoder's buffers from being held at once.
  DeleteObject(bitmap);
  return SaveImage(image.View(), format, path, writeFailure);
}
