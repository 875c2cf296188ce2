// The graphics calls on a Wayland desktop: memory bitmaps of 32 bits a pixel
// (blue, green, red, 0) and a screen context whose BitBlt reads the outputs
// (wl_capture). The handles are the objects' addresses, checked against the
// live ones before use.
#include <cstdlib>
#include <cstring>
#include <set>

#include "../native/backend.h"
#include "../native/native_rules.h"
#include "wl_capture.h"
#include "wl_client.h"

namespace wayland {

namespace {

struct Bitmap {
  int width = 0, height = 0;
  // Top-down rows of width * 4 bytes, from calloc: a large block comes as
  // untouched zero pages, so the capture writes each page once.
  uint8_t* pixels = nullptr;
};

struct Dc {
  bool screen = false;
  Bitmap* selected = nullptr;
};

std::set<const void*> g_dcs;
std::set<const void*> g_bitmaps;
// What a fresh memory context holds before a bitmap is selected into it,
// as Windows' 1x1 stock bitmap: SelectObject hands it back.
Bitmap g_stockBitmap;

Dc* FindDc(HDC dc) { return g_dcs.count(dc) ? reinterpret_cast<Dc*>(dc) : nullptr; }
Bitmap* FindBitmap(const void* object) {
  return g_bitmaps.count(object) ? const_cast<Bitmap*>(static_cast<const Bitmap*>(object))
                                 : nullptr;
}

HDC NewDc(bool screen) {
  Dc* dc = new Dc{screen, nullptr};
  g_dcs.insert(dc);
  return reinterpret_cast<HDC>(dc);
}

// Clips a copy of cx x cy pixels to (x, y) of the target bitmap; false when
// nothing is left.
bool ClipToBitmap(const Bitmap& bitmap, int& x, int& y, int& cx, int& cy, int& x1, int& y1) {
  if (x < 0) { cx += x; x1 -= x; x = 0; }
  if (y < 0) { cy += y; y1 -= y; y = 0; }
  if (cx > bitmap.width - x) cx = bitmap.width - x;
  if (cy > bitmap.height - y) cy = bitmap.height - y;
  return cx > 0 && cy > 0;
}

void ConvertRow(const uint8_t* in, uint8_t* out, int width, int bytes) {
  if (bytes == 4) {
    memcpy(out, in, static_cast<size_t>(width) * 4);
    return;
  }
  // Four bytes at a time, each store's fourth byte overwritten by the next
  // pixel; the last pixel's three alone, so nothing lands past the row.
  int x = 0;
  for (; x + 1 < width; ++x, in += 4, out += 3) memcpy(out, in, 4);
  if (x < width) memcpy(out, in, 3);
}

}  // namespace

HDC WINAPI GetDC(HWND /*hWnd*/) { return NewDc(true); }

int WINAPI ReleaseDC(HWND /*hWnd*/, HDC hDC) { return wayland::DeleteDC(hDC); }

HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR /*pwszDevice*/, LPCSTR /*pszPort*/,
                     const DEVMODEA* /*pdm*/) {
  if (pwszDriver == nullptr || strcmp(pwszDriver, "DISPLAY") != 0) return nullptr;
  return NewDc(true);
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (hdc != nullptr && FindDc(hdc) == nullptr) return nullptr;
  return NewDc(false);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  if (FindDc(hdc) == nullptr || cx <= 0 || cy <= 0 || cx > (1 << 15) || cy > (1 << 15)) {
    return nullptr;
  }
  void* pixels = calloc(static_cast<size_t>(cx) * static_cast<size_t>(cy), 4);
  if (pixels == nullptr) return nullptr;
  Bitmap* bitmap = new Bitmap{cx, cy, static_cast<uint8_t*>(pixels)};
  g_bitmaps.insert(bitmap);
  return reinterpret_cast<HBITMAP>(bitmap);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Dc* dc = FindDc(hdc);
  Bitmap* bitmap = FindBitmap(h);
  if (dc == nullptr || bitmap == nullptr || dc->screen) return nullptr;
  Bitmap* before = dc->selected != nullptr ? dc->selected : &g_stockBitmap;
  dc->selected = bitmap;
  return before;
}

// CAPTUREBLT changes nothing: the compositor's copy holds what it shows.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                   DWORD rop) {
  Dc* target = FindDc(hdc);
  Dc* source = FindDc(hdcSrc);
  if (target == nullptr || source == nullptr || !source->screen || target->selected == nullptr ||
      (rop & ~CAPTUREBLT) != SRCCOPY) {
    return FALSE;
  }
  Bitmap& bitmap = *target->selected;
  if (!ClipToBitmap(bitmap, x, y, cx, cy, x1, y1)) return TRUE;
  size_t stride = static_cast<size_t>(bitmap.width) * 4;
  uint8_t* at = bitmap.pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
  return CopyDesktopArea(x1, y1, cx, cy, at, stride) ? TRUE : FALSE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr || dc->selected == nullptr || (rop != BLACKNESS && rop != WHITENESS)) {
    return FALSE;
  }
  Bitmap& bitmap = *dc->selected;
  int x1 = 0, y1 = 0;
  if (!ClipToBitmap(bitmap, x, y, w, h, x1, y1)) return TRUE;
  uint8_t value = rop == WHITENESS ? 0xFF : 0x00;
  for (int row = y; row < y + h; ++row) {
    memset(bitmap.pixels + (static_cast<size_t>(row) * bitmap.width + x) * 4, value,
           static_cast<size_t>(w) * 4);
  }
  return TRUE;
}

BOOL WINAPI DeleteDC(HDC hdc) {
  Dc* dc = FindDc(hdc);
  if (dc == nullptr) return FALSE;
  g_dcs.erase(dc);
  delete dc;
  return TRUE;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  Bitmap* bitmap = FindBitmap(h);
  if (bitmap == nullptr || pv == nullptr || c < static_cast<int>(sizeof(BITMAP))) return 0;
  return native::DescribeBitmap(bitmap->width, bitmap->height, bitmap->width * 4, 32, pv);
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage) {
  Bitmap* bitmap = FindBitmap(hbm);
  if (FindDc(hdc) == nullptr || bitmap == nullptr || lpbmi == nullptr || lpvBits == nullptr ||
      usage != DIB_RGB_COLORS) {
    return 0;
  }
  const BITMAPINFOHEADER& header = lpbmi->bmiHeader;
  if ((header.biBitCount != 24 && header.biBitCount != 32) || header.biCompression != BI_RGB ||
      header.biWidth <= 0 || header.biHeight == 0) {
    return 0;
  }
  int bytes = header.biBitCount / 8;
  return native::FillDibRows(header, start, cLines, lpvBits, bitmap->width, bitmap->height,
                             [&](int64_t row, uint8_t* target, int width) {
                               ConvertRow(bitmap->pixels + row * bitmap->width * 4, target, width,
                                          bytes);
                             });
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  Bitmap* bitmap = FindBitmap(ho);
  if (bitmap == nullptr) return FALSE;
  for (const void* handle : g_dcs) {
    if (static_cast<const Dc*>(handle)->selected == bitmap) return FALSE;
  }
  g_bitmaps.erase(bitmap);
  free(bitmap->pixels);
  delete bitmap;
  return TRUE;
}

}  // namespace wayland
