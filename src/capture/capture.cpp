#include "capture.h"

#include <cstdint>

#include "image.h"

namespace {

// A picture whose screen copy would pass this is taken in bands of rows,
// each its own bitmap, converted into the image and freed before the next:
// the screen's copy and the image are never both held whole (a window that
// claims 32000 x 32000 pixels would otherwise take 7 GB at once). Smaller
// pictures are one copy, as the screen stood at one moment.
constexpr int64_t kBandBytes = int64_t{64} << 20;
constexpr int64_t kBitmapBytesPerPixel = 4;  // the most a screen's pixel takes

// The rows of one band; the whole height for a picture that needs no bands.
int64_t BandRows(const RECT& area) {
  const int64_t width = int64_t{area.right} - area.left;
  const int64_t height = int64_t{area.bottom} - area.top;
  if (width <= 0 || height <= 0) return height;
  const int64_t rows = kBandBytes / (width * kBitmapBytesPerPixel);
  return rows < 1 ? 1 : rows < height ? rows : height;
}

// One band after another into the image; the first one sizes it.
void CaptureInBands(const RECT& area, int64_t band, const HiddenBorders* borders,
                    DibImage& image) {
  CaptureErrors errors;
  const int32_t height = area.bottom - area.top;
  for (int64_t top = area.top; top < area.bottom; top += band) {
    const int64_t bottom = top + band < area.bottom ? top + band : area.bottom;
    const RECT part = {area.left, static_cast<LONG>(top), area.right, static_cast<LONG>(bottom)};
    HBITMAP bitmap = CaptureScreenArea(part, errors, borders);
    if (top == area.top) {
      image.FillFirst(bitmap, height);
    } else {
      image.FillBand(bitmap, static_cast<int32_t>(top - area.top));
    }
    DeleteObject(bitmap);
    // Without a first band there is no image to fill: nothing is written.
    if (image.View().pixels == nullptr) return;
  }
}

}  // namespace

bool CaptureAreaToFile(const RECT& area, const char* path, ImageFormat format,
                       DWORD* writeFailure, const HiddenBorders* borders) {
  DibImage image;
  const int64_t band = BandRows(area);
  if (band < int64_t{area.bottom} - area.top) {
    CaptureInBands(area, band, borders, image);
  } else {
    CaptureErrors errors;
    HBITMAP bitmap = CaptureScreenArea(area, errors, borders);
    image.Fill(bitmap);
    // The image holds its own copy: freeing the bitmap first keeps the
    // screen's copy and the encoder's buffers from being held at once.
    DeleteObject(bitmap);
  }
  return SaveImage(image.View(), format, path, writeFailure);
}
