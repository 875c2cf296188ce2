#include "capture.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

#include "image.h"
#include "platform/desktop_limits.h"
#include "platform/screen_lag.h"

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
    // A band the desktop gave no picture of leaves the picture unfinished.
    if (GetDesktopLimits().GaveNoPicture()) return;
  }
}

// One copy of the whole area into the image.
void CaptureWhole(const RECT& area, const HiddenBorders* borders, CaptureErrors& errors,
                  DibImage& image) {
  HBITMAP bitmap = CaptureScreenArea(area, errors, borders);
  image.Fill(bitmap);
  // The image holds its own copy: freeing the bitmap first keeps the
  // screen's copy and the encoder's buffers from being held at once.
  DeleteObject(bitmap);
}

// A window brought to the front has painted and answered, but its picture
// may reach the screen a little later (ScreenMayLag): two reads this far
// apart that agree show it settled. The bound keeps a screen that never
// stands still (a video, a blinking caret in the area) from costing more.
constexpr DWORD kSettlePauseMs = 30;
constexpr DWORD kSettleBoundMs = 250;
constexpr int kMostSettleReads = kSettleBoundMs / kSettlePauseMs + 1;

// The pixel rows' digest: reads are compared by it, so that no two
// pictures are held at once.
size_t Digest(const DibView& view) {
  const size_t bytes = size_t{view.rowSize} * static_cast<size_t>(view.header.biHeight);
  return std::hash<std::string_view>()(
      std::string_view(reinterpret_cast<const char*>(view.pixels), bytes));
}

// Reads the area until two reads in a row agree or the bound runs out, and
// saves the last one. Nothing is held over the pause: a Ctrl+C there ends
// the process at once.
bool CaptureSettled(const RECT& area, const char* path, ImageFormat format, DWORD* writeFailure,
                    const HiddenBorders* borders) {
  CaptureErrors errors;
  size_t previous = 0;
  const DWORD start = GetTickCount();
  for (int read = 1;; ++read) {
    {
      DibImage image;
      CaptureWhole(area, borders, errors, image);
      const DibView view = image.View();
      const size_t digest = view.pixels != nullptr ? Digest(view) : 0;
      if (view.pixels == nullptr || (read > 1 && digest == previous) ||
          read >= kMostSettleReads || GetTickCount() - start >= kSettleBoundMs) {
        return SaveImage(view, format, path, writeFailure);
      }
      previous = digest;
    }
    // As every pause of the program: what was printed shows first.
    fflush(stdout);
    Sleep(kSettlePauseMs);
  }
}

}  // namespace

bool CaptureAreaToFile(const RECT& area, const char* path, ImageFormat format,
                       DWORD* writeFailure, const HiddenBorders* borders, bool broughtUp) {
  const int64_t band = BandRows(area);
  const bool banded = band < int64_t{area.bottom} - area.top;
  // A picture in bands is never one moment of the screen: it is not settled.
  if (broughtUp && !banded && ScreenMayLag()) {
    return CaptureSettled(area, path, format, writeFailure, borders);
  }
  DibImage image;
  if (banded) {
    CaptureInBands(area, band, borders, image);
  } else {
    CaptureErrors errors;
    CaptureWhole(area, borders, errors, image);
  }
  // A desktop that gave no picture would give a black file.
  if (GetDesktopLimits().GaveNoPicture()) return false;
  return SaveImage(image.View(), format, path, writeFailure);
}
