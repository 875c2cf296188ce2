// The graphics calls on a Wayland desktop: memory bitmaps of 32 bits a pixel
// (blue, green, red, 0) and a screen context whose BitBlt reads the outputs
// (wl_screen). The handles are the objects' addresses, checked against the
// live ones before use.
#include <cstdlib>
#include <cstring>

#include "../native/backend.h"
#include "../native/gdi_handles.h"
#include "../native/native_rules.h"
#include "wl_screen.h"
#include "wl_client.h"

namespace wayland {

namespace {

struct Bitmap {
  int width = 0, height = 0;
  // Top-down rows of width * 4 bytes, from calloc: a large block comes as
  // untouched zero pages, so the capture writes each page once. A capture
  // of the whole bitmap whose frame holds these very rows puts the frame's
  // memory here instead (`frame`), and nothing is copied.
  uint8_t* pixels = nullptr;
  FrameMemory frame;
};

void FreePixels(Bitmap& bitmap) {
  if (bitmap.frame.pixels != nullptr) {
    ReleaseFrameMemory(bitmap.frame);
  } else {
    free(bitmap.pixels);
  }
  bitmap.pixels = nullptr;
}

struct Dc {
  bool screen = false;
  Bitmap* selected = nullptr;
};

native::LiveHandles<Dc> g_dcs;
native::LiveHandles<Bitmap> g_bitmaps;
// What a fresh memory context holds before a bitmap is selected into it,
// as Windows' 1x1 stock bitmap: SelectObject hands it back.
Bitmap g_stockBitmap;

Dc* FindDc(HDC dc) { return g_dcs.Find(dc); }
Bitmap* FindBitmap(const void* object) { return g_bitmaps.Find(object); }

HDC NewDc(bool screen) { return g_dcs.Add<HDC>(new Dc{screen, nullptr}); }

bool ClipToBitmap(const Bitmap& bitmap, int& x, int& y, int& cx, int& cy, int& x1, int& y1) {
  return native::ClipToBitmap(bitmap.width, bitmap.height, x, y, cx, cy, x1, y1);
}

void ConvertRow(const uint8_t* in, uint8_t* out, int width, int bytes) {
  if (bytes == 4) {
    memcpy(out, in, static_cast<size_t>(width) * 4);
    return;
  }
  native::PackBgrxRow(in, out, width);
}

}  // namespace

HDC WINAPI GetDC(HWND /*hWnd*/) { return NewDc(true); }

int WINAPI ReleaseDC(HWND /*hWnd*/, HDC hDC) { return wayland::DeleteDC(hDC); }

HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR /*pwszDevice*/, LPCSTR /*pszPort*/,
                     const DEVMODEA* /*pdm*/) {
  return native::IsDisplayDriver(pwszDriver) ? NewDc(true) : nullptr;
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
  return g_bitmaps.Add<HBITMAP>(new Bitmap{cx, cy, static_cast<uint8_t*>(pixels), {}});
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Dc* dc = FindDc(hdc);
  Bitmap* bitmap = FindBitmap(h);
  if (dc == nullptr || bitmap == nullptr || dc->screen) return nullptr;
  return native::SwapSelected(dc->selected, bitmap, g_stockBitmap);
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
  bool whole = x == 0 && y == 0 && cx == bitmap.width && cy == bitmap.height;
  FrameMemory taken;
  if (!ReadScreenArea(x1, y1, cx, cy, at, stride, whole ? &taken : nullptr)) return FALSE;
  if (taken.pixels != nullptr) {
    FreePixels(bitmap);
    bitmap.pixels = taken.pixels;
    bitmap.frame = taken;
  }
  return TRUE;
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

BOOL WINAPI DeleteDC(HDC hdc) { return g_dcs.Delete(hdc) ? TRUE : FALSE; }

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  Bitmap* bitmap = FindBitmap(h);
  if (bitmap == nullptr || pv == nullptr || c < static_cast<int>(sizeof(BITMAP))) return 0;
  return native::DescribeBitmap(bitmap->width, bitmap->height, bitmap->width * 4, 32, pv);
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage) {
  Bitmap* bitmap = FindBitmap(hbm);
  if (!native::IsDibRequest(FindDc(hdc) != nullptr && bitmap != nullptr, lpvBits, lpbmi, usage,
                            false)) {
    return 0;
  }
  const BITMAPINFOHEADER& header = lpbmi->bmiHeader;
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
  if (g_dcs.Any([&](const Dc& dc) { return dc.selected == bitmap; })) return FALSE;
  g_bitmaps.Forget(bitmap);
  FreePixels(*bitmap);
  delete bitmap;
  return TRUE;
}

}  // namespace wayland
