// GDI of the fake desktop: device contexts, bitmaps and the copies between
// them, with the rules of Windows that the capture depends on.
//
// - A screen DC (CreateDCA "DISPLAY", GetDC) draws on the display in screen
//   coordinates; GetDC with a window gives a screen DC too. A memory DC
//   (CreateCompatibleDC) draws on its selected bitmap, at first the stock
//   1x1 monochrome bitmap.
// - CreateCompatibleBitmap makes a bitmap of its DC's format: the display's
//   depth for a screen DC, but for a memory DC the depth of the bitmap
//   selected into it, so a fresh memory DC gives a monochrome bitmap, as on
//   Windows.
// - DCs from GetDC go back with ReleaseDC only; the others with DeleteDC.
// - Raster operations: SRCCOPY (BitBlt), BLACKNESS and WHITENESS (BitBlt,
//   PatBlt); others fail. SRCCOPY | CAPTUREBLT from the screen also copies
//   the layered windows over it; plain SRCCOPY shows what lies under them.
// - GetDIBits converts into 1, 4, 8, 16 (5-5-5), 24 or 32 bits, BI_RGB only,
//   DIB_RGB_COLORS only. A DIB taller than the bitmap meets it at its top
//   row; DIB pixels outside the bitmap come out black. With a top-down
//   header (negative height) start and lines count from the top row.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fake_state.h"

namespace fake {

using detail::Bitmap;
using detail::DcKind;
using detail::DeviceContext;
using detail::Id;
using detail::S;

namespace {

constexpr int64_t kMaxBitmapBytes = int64_t{1} << 31;
constexpr int64_t kMaxBitmapPixels = int64_t{1} << 32;

DeviceContext* FindDc(HDC dc) {
  auto found = S().dcs.find(Id(dc));
  return found == S().dcs.end() ? nullptr : &found->second;
}

Bitmap* FindBitmap(const void* object) {
  auto found = S().bitmaps.find(Id(object));
  return found == S().bitmaps.end() ? nullptr : &found->second;
}

bool SelectedAnywhere(intptr_t bitmap, intptr_t exceptDc = 0) {
  for (const auto& entry : S().dcs) {
    if (entry.first != exceptDc && entry.second.kind == DcKind::kMemory &&
        entry.second.bitmap == bitmap) {
      return true;
    }
  }
  return false;
}

HDC NewDc(DcKind kind) {
  detail::State& state = S();
  const intptr_t id = state.nextDc;
  state.nextDc += 4;
  DeviceContext dc;
  dc.kind = kind;
  if (kind == DcKind::kMemory) dc.bitmap = detail::kStockBitmap;
  state.dcs[id] = dc;
  return detail::Handle<HDC__>(id);
}

// What a DC draws on: the display or a bitmap, in the DC's coordinates.
class Surface {
 public:
  explicit Surface(const DeviceContext& dc) {
    if (dc.kind == DcKind::kMemory) {
      bitmap_ = FindBitmap(detail::Handle<void>(dc.bitmap));
      width_ = bitmap_->width;
      height_ = bitmap_->height;
      bits_ = bitmap_->bits;
    } else {
      const detail::State& state = S();
      originX_ = state.originX;
      originY_ = state.originY;
      width_ = state.width;
      height_ = state.height;
      bits_ = state.bits;
    }
  }
  bool IsDisplay() const { return bitmap_ == nullptr; }
  bool SameAs(const Surface& other) const { return bitmap_ == other.bitmap_; }
  // Whether the DC-coordinate rectangle lies wholly on the surface.
  bool Covers(int64_t x, int64_t y, int64_t cx, int64_t cy) const {
    return x >= originX_ && y >= originY_ && x + cx <= originX_ + int64_t{width_} &&
           y + cy <= originY_ + int64_t{height_};
  }
  bool Has(int64_t x, int64_t y) const { return Covers(x, y, 1, 1); }
  // A bitmap too big to store keeps its blank colour whatever is drawn.
  bool Unstored() const {
    return bitmap_ != nullptr && int64_t{width_} * height_ > detail::kMaxStoredPixels;
  }
  // True when writing rgb anywhere would change nothing.
  bool Ignores(uint32_t rgb) const {
    return bitmap_ != nullptr && bitmap_->pixels.empty() &&
           (rgb == bitmap_->blank || Unstored());
  }
  uint32_t Get(int64_t x, int64_t y) const {
    const std::vector<uint32_t>& pixels = IsDisplay() ? S().screen : bitmap_->pixels;
    if (pixels.empty()) return IsDisplay() ? 0 : bitmap_->blank;
    return pixels[Index(x, y)];
  }
  void Put(int64_t x, int64_t y, uint32_t rgb) {
    rgb = detail::Reduce(bits_, rgb);
    if (Ignores(rgb)) return;
    std::vector<uint32_t>& pixels = IsDisplay() ? S().screen : bitmap_->pixels;
    if (pixels.empty()) {
      pixels.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_),
                    IsDisplay() ? 0 : bitmap_->blank);
    }
    pixels[Index(x, y)] = rgb;
  }
  // The part of the DC-coordinate range [from, from + length) on the surface.
  void ClipColumns(int64_t& from, int64_t& to) const { Clip(from, to, originX_, width_); }
  void ClipRows(int64_t& from, int64_t& to) const { Clip(from, to, originY_, height_); }

 private:
  size_t Index(int64_t x, int64_t y) const {
    return static_cast<size_t>((y - originY_) * width_ + (x - originX_));
  }
  static void Clip(int64_t& from, int64_t& to, int64_t origin, int extent) {
    from = std::max(from, origin);
    to = std::min(to, origin + extent);
  }

  Bitmap* bitmap_ = nullptr;
  int64_t originX_ = 0;
  int64_t originY_ = 0;
  int width_ = 0;
  int height_ = 0;
  int bits_ = 32;
};

void Fill(Surface& surface, int64_t x, int64_t y, int64_t w, int64_t h, uint32_t rgb) {
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  int64_t left = x, right = x + w, top = y, bottom = y + h;
  surface.ClipColumns(left, right);
  surface.ClipRows(top, bottom);
  if (surface.Ignores(rgb)) return;
  for (int64_t row = top; row < bottom; ++row) {
    for (int64_t col = left; col < right; ++col) surface.Put(col, row, rgb);
  }
}

// Copies in the order that keeps an overlapping copy on one surface right.
void Copy(Surface& dst, int64_t x, int64_t y, int64_t cx, int64_t cy, const Surface& src,
          int64_t x1, int64_t y1) {
  int64_t left = x, right = x + cx, top = y, bottom = y + cy;
  dst.ClipColumns(left, right);
  dst.ClipRows(top, bottom);
  if (dst.Unstored() || left >= right || top >= bottom) return;
  const bool upward = y1 < y, leftward = x1 < x;
  for (int64_t i = 0; i < bottom - top; ++i) {
    const int64_t row = upward ? bottom - 1 - i : top + i;
    for (int64_t j = 0; j < right - left; ++j) {
      const int64_t col = leftward ? right - 1 - j : left + j;
      const int64_t sx = x1 + (col - x), sy = y1 + (row - y);
      if (src.Has(sx, sy)) dst.Put(col, row, src.Get(sx, sy));
    }
  }
}

// Paints the layered windows, the lowest first, over a copy from the screen
// at (x1, y1) that landed at (x, y) of dst.
void CopyLayered(Surface& dst, int64_t x, int64_t y, int64_t cx, int64_t cy, int64_t x1,
                 int64_t y1) {
  const std::vector<HWND>& order = S().zOrder;
  for (auto at = order.rbegin(); at != order.rend(); ++at) {
    const Window* window = WindowModel(*at);
    if (window == nullptr || !window->layered || !window->visible || window->minimized) continue;
    const int64_t left = std::max<int64_t>(window->rect.left, x1);
    const int64_t top = std::max<int64_t>(window->rect.top, y1);
    const int64_t right = std::min<int64_t>(window->rect.right, x1 + cx);
    const int64_t bottom = std::min<int64_t>(window->rect.bottom, y1 + cy);
    if (left < right && top < bottom) {
      Fill(dst, x + left - x1, y + top - y1, right - left, bottom - top, window->layeredColor);
    }
  }
}

int64_t RowBytes(int64_t width, int bits, int alignBits) {
  return (width * bits + alignBits - 1) / alignBits * (alignBits / 8);
}


void WriteColorTable(LPBITMAPINFO info, int bits) {
  if (bits > 8) return;
  const std::vector<RGBQUAD>& palette = Palette(bits);
  BYTE* table = reinterpret_cast<BYTE*>(info) + info->bmiHeader.biSize;
  memcpy(table, palette.data(), palette.size() * sizeof(RGBQUAD));
}

void PutDibPixel(BYTE* row, int64_t x, int bits, uint32_t rgb) {
  const BYTE r = static_cast<BYTE>(rgb >> 16), g = static_cast<BYTE>(rgb >> 8),
             b = static_cast<BYTE>(rgb);
  switch (bits) {
    case 1:
      if (PaletteIndex(1, rgb) != 0) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      break;
    case 4: row[x / 2] |= static_cast<BYTE>(PaletteIndex(4, rgb) << (x % 2 == 0 ? 4 : 0)); break;
    case 8: row[x] = static_cast<BYTE>(PaletteIndex(8, rgb)); break;
    case 16: {
      const unsigned v = ((r >> 3u) << 10) | ((g >> 3u) << 5) | (b >> 3u);
      row[2 * x] = static_cast<BYTE>(v);
      row[2 * x + 1] = static_cast<BYTE>(v >> 8);
      break;
    }
    case 24: row[3 * x] = b, row[3 * x + 1] = g, row[3 * x + 2] = r; break;
    default: row[4 * x] = b, row[4 * x + 1] = g, row[4 * x + 2] = r, row[4 * x + 3] = 0; break;
  }
}

// One DIB row from bitmap row `y`; pad bytes past the pixels stay as they were.
void WriteDibRow(BYTE* row, const Bitmap& bitmap, int64_t y, int64_t width, int bits) {
  if (bits < 8) memset(row, 0, static_cast<size_t>(RowBytes(width, bits, 8)));
  const bool onBitmap = y >= 0 && y < bitmap.height;
  for (int64_t x = 0; x < width; ++x) {
    uint32_t rgb = 0;
    if (onBitmap && x < bitmap.width) {
      rgb = bitmap.pixels.empty() ? bitmap.blank
                                  : bitmap.pixels[static_cast<size_t>(y * bitmap.width + x)];
    }
    PutDibPixel(row, x, bits, rgb);
  }
}

// GetDIBits without a destination: tells the caller the sizes.
int DescribeBitmap(const Bitmap& bitmap, LPBITMAPINFO info) {
  BITMAPINFOHEADER& header = info->bmiHeader;
  if (header.biBitCount == 0) {
    header.biWidth = bitmap.width;
    header.biHeight = bitmap.height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<WORD>(bitmap.bits);
    header.biCompression = BI_RGB;
  } else if (!detail::IsKnownDepth(header.biBitCount)) {
    return 0;
  } else {
    WriteColorTable(info, header.biBitCount);
  }
  const int64_t height = std::llabs(int64_t{header.biHeight});
  header.biSizeImage = static_cast<DWORD>(RowBytes(header.biWidth, header.biBitCount, 32) * height);
  return bitmap.height;
}

int ConvertRows(const Bitmap& bitmap, UINT start, UINT lines, BYTE* bits, LPBITMAPINFO info) {
  BITMAPINFOHEADER& header = info->bmiHeader;
  const int depth = header.biBitCount;
  const int64_t width = header.biWidth;
  const int64_t height = std::llabs(int64_t{header.biHeight});
  const bool bottomUp = header.biHeight > 0;
  const int64_t rowSize = RowBytes(width, depth, 32);
  if (rowSize * height > kMaxBitmapBytes) return 0;
  WriteColorTable(info, depth);
  header.biSizeImage = static_cast<DWORD>(rowSize * height);
  header.biClrUsed = 0;
  header.biXPelsPerMeter = 0;
  header.biYPelsPerMeter = 0;
  const int64_t rows = start >= height ? 0 : std::min<int64_t>(lines, height - start);
  for (int64_t i = 0; i < rows; ++i) {
    const int64_t line = start + i;
    const int64_t y = bottomUp ? height - 1 - line : line;
    WriteDibRow(bits + i * rowSize, bitmap, y, width, depth);
  }
  return static_cast<int>(rows);
}

// The pixels of the bitmaps alive now, and the most there ever were at once.
int64_t g_livePixels = 0;
int64_t g_peakPixels = 0;

}  // namespace

namespace detail {

void ResetGdi() {
  g_livePixels = 0;
  g_peakPixels = 0;
  Bitmap stock;
  stock.width = 1;
  stock.height = 1;
  stock.bits = 1;
  S().bitmaps[kStockBitmap] = stock;
}

}  // namespace detail

void LimitBitmapPixels(int64_t pixels) { S().bitmapPixelLimit = pixels; }

int LiveDeviceContexts() { return static_cast<int>(S().dcs.size()); }

int LiveBitmaps() { return static_cast<int>(S().bitmaps.size()) - 1; }  // the stock one

int64_t PeakBitmapPixels() { return g_peakPixels; }

bool IsSelected(HBITMAP bitmap) { return SelectedAnywhere(Id(bitmap)); }

}  // namespace fake

// ---- gdi32, GetDC and ReleaseDC --------------------------------------------

using fake::detail::Call;
using fake::detail::DcKind;
using fake::detail::Id;
using fake::detail::S;

HDC WINAPI GetDC(HWND hWnd) {
  if (Call("GetDC", hWnd)) return nullptr;
  if (hWnd != nullptr && fake::WindowModel(hWnd) == nullptr) return nullptr;
  return fake::NewDc(DcKind::kWindow);
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  if (Call("ReleaseDC", hWnd, hDC)) return 0;
  const fake::detail::DeviceContext* dc = fake::FindDc(hDC);
  if (dc == nullptr || dc->kind != DcKind::kWindow) return 0;
  S().dcs.erase(Id(hDC));
  return 1;
}

// Only the whole display: a named device or another driver gives null.
HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const DEVMODEA* pdm) {
  (void)pszPort;
  (void)pdm;
  if (Call("CreateDCA", pwszDriver, pwszDevice)) return nullptr;
  if (pwszDriver == nullptr || strcasecmp(pwszDriver, "DISPLAY") != 0 || pwszDevice != nullptr) {
    return nullptr;
  }
  return fake::NewDc(DcKind::kScreen);
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (Call("CreateCompatibleDC", hdc)) return nullptr;
  if (hdc != nullptr && fake::FindDc(hdc) == nullptr) return nullptr;
  return fake::NewDc(DcKind::kMemory);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (Call("CreateCompatibleBitmap", hdc, cx, cy)) return nullptr;
  const fake::detail::DeviceContext* dc = fake::FindDc(hdc);
  if (dc == nullptr || cx < 0 || cy < 0) return nullptr;
  if (cx == 0 || cy == 0) return fake::detail::Handle<HBITMAP__>(fake::detail::kStockBitmap);
  fake::detail::State& state = S();
  const int bits = dc->kind == DcKind::kMemory ? state.bitmaps[dc->bitmap].bits : state.bits;
  const int64_t pixels = int64_t{cx} * cy;
  if (fake::RowBytes(cx, bits, 16) * cy > fake::kMaxBitmapBytes ||
      pixels > fake::kMaxBitmapPixels || pixels > state.bitmapPixelLimit) {
    return nullptr;
  }
  fake::detail::Bitmap bitmap;
  bitmap.width = cx;
  bitmap.height = cy;
  bitmap.bits = bits;
  if (pixels <= fake::detail::kMaxStoredPixels) {
    bitmap.blank = fake::detail::Reduce(bits, fake::detail::kPoison);
  }
  const intptr_t id = state.nextBitmap;
  state.nextBitmap += 4;
  state.bitmaps[id] = bitmap;
  fake::g_livePixels += pixels;
  fake::g_peakPixels = std::max(fake::g_peakPixels, fake::g_livePixels);
  return fake::detail::Handle<HBITMAP__>(id);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  if (Call("SelectObject", hdc, h)) return nullptr;
  fake::detail::DeviceContext* dc = fake::FindDc(hdc);
  if (dc == nullptr || dc->kind != DcKind::kMemory || fake::FindBitmap(h) == nullptr)
    return nullptr;
  if (Id(h) != fake::detail::kStockBitmap && fake::SelectedAnywhere(Id(h), Id(hdc))) return nullptr;
  const intptr_t previous = dc->bitmap;
  dc->bitmap = Id(h);
  return fake::detail::Handle<void>(previous);
}

// Like Wine: a copy from the screen that reaches past its edge, by one pixel
// or more, succeeds but leaves the whole destination area black.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  if (Call("BitBlt", hdc, x, y, cx, cy, hdcSrc, x1, y1, rop)) return FALSE;
  const fake::detail::DeviceContext* dstDc = fake::FindDc(hdc);
  if (dstDc == nullptr) return FALSE;
  fake::Surface dst(*dstDc);
  if (rop == BLACKNESS || rop == WHITENESS) {
    fake::Fill(dst, x, y, cx, cy, rop == BLACKNESS ? 0x000000 : 0xFFFFFF);
    return TRUE;
  }
  const fake::detail::DeviceContext* srcDc = fake::FindDc(hdcSrc);
  if ((rop & ~CAPTUREBLT) != SRCCOPY || srcDc == nullptr) return FALSE;
  if (cx <= 0 || cy <= 0) return TRUE;
  const fake::Surface src(*srcDc);
  if (src.IsDisplay()) fake::detail::ShowDuePictures();
  if (src.IsDisplay() && !src.Covers(x1, y1, cx, cy)) {
    fake::Fill(dst, x, y, cx, cy, 0x000000);
    return TRUE;
  }
  fake::Copy(dst, x, y, cx, cy, src, x1, y1);
  if (src.IsDisplay() && (rop & CAPTUREBLT) != 0) fake::CopyLayered(dst, x, y, cx, cy, x1, y1);
  return TRUE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  if (Call("PatBlt", hdc, x, y, w, h, rop)) return FALSE;
  const fake::detail::DeviceContext* dc = fake::FindDc(hdc);
  if (dc == nullptr || (rop != BLACKNESS && rop != WHITENESS)) return FALSE;
  fake::Surface surface(*dc);
  fake::Fill(surface, x, y, w, h, rop == BLACKNESS ? 0x000000 : 0xFFFFFF);
  return TRUE;
}

// The bitmap selected into it is then selected nowhere and lives on.
BOOL WINAPI DeleteDC(HDC hdc) {
  if (Call("DeleteDC", hdc)) return FALSE;
  const fake::detail::DeviceContext* dc = fake::FindDc(hdc);
  if (dc == nullptr || dc->kind == DcKind::kWindow) return FALSE;
  S().dcs.erase(Id(hdc));
  return TRUE;
}

// Without a buffer: the size it needs, as Windows answers.
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  if (Call("GetObjectA", h, c)) return 0;
  const fake::detail::Bitmap* bitmap = fake::FindBitmap(h);
  if (bitmap == nullptr) return 0;
  if (pv == nullptr) return static_cast<int>(sizeof(BITMAP));
  if (c < static_cast<int>(sizeof(BITMAP))) return 0;
  BITMAP description = {0,
                        bitmap->width,
                        bitmap->height,
                        static_cast<LONG>(fake::RowBytes(bitmap->width, bitmap->bits, 16)),
                        1,
                        static_cast<WORD>(bitmap->bits),
                        nullptr};
  memcpy(pv, &description, sizeof description);
  return static_cast<int>(sizeof(BITMAP));
}

// Windows refuses a bitmap that is selected into a DC. The returned count is
// that of the rows converted.
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage) {
  const int depth = lpbmi != nullptr ? lpbmi->bmiHeader.biBitCount : 0;
  if (Call("GetDIBits", hdc, hbm, start, cLines, depth, usage)) return 0;
  const fake::detail::Bitmap* bitmap = fake::FindBitmap(hbm);
  if (fake::FindDc(hdc) == nullptr || bitmap == nullptr || fake::IsSelected(hbm)) return 0;
  if (lpbmi == nullptr || usage != DIB_RGB_COLORS) return 0;
  const BITMAPINFOHEADER& header = lpbmi->bmiHeader;
  if (header.biSize < sizeof(BITMAPINFOHEADER)) return 0;
  if (lpvBits == nullptr) return fake::DescribeBitmap(*bitmap, lpbmi);
  if (header.biCompression != BI_RGB || !fake::detail::IsKnownDepth(depth) || header.biWidth <= 0 ||
      header.biHeight == 0) {
    return 0;
  }
  return fake::ConvertRows(*bitmap, start, cLines, static_cast<BYTE*>(lpvBits), lpbmi);
}

// The stock bitmap cannot be freed: TRUE and nothing happens.
BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  if (Call("DeleteObject", ho)) return FALSE;
  if (Id(ho) == fake::detail::kStockBitmap) return TRUE;
  const fake::detail::Bitmap* bitmap = fake::FindBitmap(ho);
  if (bitmap == nullptr || fake::IsSelected(static_cast<HBITMAP>(ho))) return FALSE;
  fake::g_livePixels -= int64_t{bitmap->width} * bitmap->height;
  S().bitmaps.erase(Id(ho));
  return TRUE;
}
