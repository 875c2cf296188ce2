// The GDI calls on X11: the handles of DCs and bitmaps. A screen DC stands
// for the root window; a bitmap holds pixels in the screen's own format
// (ZPixmap of the root depth), in shared memory where the server offers
// MIT-SHM (x11_shm), so that BitBlt from the screen is one XShmGetImage
// straight into the bitmap. GetDIBits converts those pixels into the rows of
// a BMP (x11_pixels).
#include <cstdlib>
#include <cstring>

#include "../native/gdi_handles.h"
#include "../native/native_rules.h"
#include "x11_display.h"
#include "x11_pixels.h"
#include "x11_shm.h"
#include "x11_walk.h"

using x11::DisplayOrExit;
using x11::PixelFormat;

namespace {

struct Bitmap {
  int width = 0;
  int height = 0;
  PixelFormat format;
  uint32_t stride = 0;
  uint8_t* pixels = nullptr;
  xcb_shm_seg_t segment = 0;  // 0: plain memory
  size_t mappedSize = 0;      // of shared memory handed over as a descriptor
};

struct Dc {
  bool memory = false;
  Bitmap* selected = nullptr;  // memory DCs: null while the stock bitmap is in
};

// The 1x1 monochrome bitmap a fresh memory DC holds, as on Windows.
Bitmap g_stockBitmap;
native::LiveHandles<Dc> g_dcs;
native::LiveHandles<Bitmap> g_bitmaps;

Dc* FindDc(HDC dc) { return g_dcs.Find(dc); }
Bitmap* FindBitmap(const void* object) { return g_bitmaps.Find(object); }

// The screen's colour map as it is now; entries it lacks stay black.
bool ReadPalette(xcb_screen_t* screen, uint32_t entries, PixelFormat& format) {
  // A map refuses the whole list if one index is beyond it.
  if (entries > 256) entries = 256;
  uint32_t pixels[256];
  for (uint32_t i = 0; i < entries; ++i) pixels[i] = i;
  xcb_query_colors_reply_t* reply = xcb_query_colors_reply(
      DisplayOrExit().connection,
      xcb_query_colors(DisplayOrExit().connection, screen->default_colormap, entries, pixels),
      nullptr);
  if (reply == nullptr) return false;
  const xcb_rgb_t* colours = xcb_query_colors_colors(reply);
  int count = xcb_query_colors_colors_length(reply);
  for (int i = 0; i < count && i < 256; ++i) {
    format.palette[i] = static_cast<uint32_t>(colours[i].red >> 8) << 16 |
                        static_cast<uint32_t>(colours[i].green >> 8) << 8 |
                        static_cast<uint32_t>(colours[i].blue >> 8);
  }
  free(reply);
  format.indexed = true;
  return true;
}

bool ScreenFormat(PixelFormat& format) {
  const xcb_setup_t* setup = xcb_get_setup(DisplayOrExit().connection);
  xcb_screen_t* screen = DisplayOrExit().screen;
  format.msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
  for (xcb_format_iterator_t it = xcb_setup_pixmap_formats_iterator(setup); it.rem > 0;
       xcb_format_next(&it)) {
    if (it.data->depth == screen->root_depth) {
      format.bitsPerPixel = it.data->bits_per_pixel;
      format.scanlinePad = it.data->scanline_pad;
    }
  }
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen); depth.rem > 0;
       xcb_depth_next(&depth)) {
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
         visual.rem > 0; xcb_visualtype_next(&visual)) {
      if (visual.data->visual_id != screen->root_visual) continue;
      if (visual.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR &&
          visual.data->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) {
        return format.bitsPerPixel == 8 &&
               ReadPalette(screen, visual.data->colormap_entries, format);
      }
      format.masks[0] = visual.data->red_mask;
      format.masks[1] = visual.data->green_mask;
      format.masks[2] = visual.data->blue_mask;
    }
  }
  return format.bitsPerPixel >= 15 && x11::HasUsableMasks(format);
}

void FreeBitmap(Bitmap* bitmap) {
  if (bitmap->segment != 0) {
    x11::DetachShared({bitmap->pixels, bitmap->segment, bitmap->mappedSize});
  } else {
    free(bitmap->pixels);
  }
  delete bitmap;
}

uint32_t StrideOf(int width, const PixelFormat& format) {
  uint64_t bits = static_cast<uint64_t>(width) * format.bitsPerPixel;
  uint64_t pad = static_cast<uint64_t>(format.scanlinePad);
  return static_cast<uint32_t>((bits + pad - 1) / pad * pad / 8);
}

// Where the area's pixels come from: the root, or on XWayland, whose root
// shows nothing, the window a capture is about to take when the area lies
// inside it and it has the root's depth (x1 and y1 then count from the
// window's corner). A composited XWayland keeps the window's pixels also
// where others cover it.
xcb_drawable_t SourceOf(int& x1, int& y1, int cx, int cy) {
  xcb_window_t window = x11::g_rectWindow;
  if (window == 0 || window == DisplayOrExit().root || !x11::IsXWayland()) return DisplayOrExit().root;
  xcb_connection_t* c = DisplayOrExit().connection;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
      c, xcb_translate_coordinates(c, window, DisplayOrExit().root, 0, 0), nullptr);
  bool inside = geometry != nullptr && origin != nullptr &&
                geometry->depth == DisplayOrExit().screen->root_depth && x1 >= origin->dst_x &&
                y1 >= origin->dst_y && x1 - origin->dst_x + cx <= geometry->width &&
                y1 - origin->dst_y + cy <= geometry->height;
  if (inside) {
    x1 -= origin->dst_x;
    y1 -= origin->dst_y;
  }
  free(geometry);
  free(origin);
  return inside ? window : DisplayOrExit().root;
}

// Copies the screen area into the bitmap's rows at (x, y).
bool GetScreen(Bitmap& bitmap, int x, int y, int cx, int cy, int x1, int y1) {
  xcb_connection_t* c = DisplayOrExit().connection;
  xcb_drawable_t source = SourceOf(x1, y1, cx, cy);
  bool wholeRows = x == 0 && cx == bitmap.width;
  if (bitmap.segment != 0 && wholeRows) {
    return x11::GetSharedImage(source, bitmap.segment, static_cast<uint32_t>(y) * bitmap.stride, x1, y1,
                               cx, cy);
  }
  xcb_get_image_reply_t* reply = xcb_get_image_reply(
      c,
      xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, source, static_cast<int16_t>(x1),
                    static_cast<int16_t>(y1), static_cast<uint16_t>(cx),
                    static_cast<uint16_t>(cy), ~0u),
      nullptr);
  if (reply == nullptr) return false;
  const uint8_t* data = xcb_get_image_data(reply);
  uint32_t sourceStride = StrideOf(cx, bitmap.format);
  size_t rowBytes = static_cast<size_t>(cx) * bitmap.format.bitsPerPixel / 8;
  bool ok = static_cast<uint64_t>(xcb_get_image_data_length(reply)) >=
            static_cast<uint64_t>(sourceStride) * cy;
  for (int row = 0; ok && row < cy; ++row) {
    memcpy(bitmap.pixels + static_cast<size_t>(y + row) * bitmap.stride +
               static_cast<size_t>(x) * bitmap.format.bitsPerPixel / 8,
           data + static_cast<size_t>(row) * sourceStride, rowBytes);
  }
  free(reply);
  return ok;
}

bool ClipToBitmap(const Bitmap& bitmap, int& x, int& y, int& cx, int& cy, int& x1, int& y1) {
  return native::ClipToBitmap(bitmap.width, bitmap.height, x, y, cx, cy, x1, y1);
}

}  // namespace

// The desktop calls of the X11 backend (../native/backend.h).
namespace x11 {

HDC WINAPI GetDC(HWND /*hWnd*/) {
  if (!x11::Alive()) return nullptr;
  return g_dcs.Add<HDC>(new Dc);
}

int WINAPI ReleaseDC(HWND /*hWnd*/, HDC hDC) {
  Dc* dc = FindDc(hDC);
  if (dc == nullptr || dc->memory) return 0;
  return g_dcs.Delete(dc) ? 1 : 0;
}

HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR /*pwszDevice*/, LPCSTR /*pszPort*/,
                     const DEVMODEA* /*pdm*/) {
  return native::IsDisplayDriver(pwszDriver) ? GetDC(nullptr) : nullptr;
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (hdc != nullptr && FindDc(hdc) == nullptr) return nullptr;
  Dc* dc = new Dc;
  dc->memory = true;
  return g_dcs.Add<HDC>(dc);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  Dc* dc = FindDc(hdc);
  // A memory DC makes bitmaps of its selected one's format; only screen
  // formats are kept here.
  if (dc == nullptr || cx <= 0 || cy <= 0 || !x11::Alive()) return nullptr;
  if (dc->memory && dc->selected == nullptr) return nullptr;
  PixelFormat format;
  if (dc->memory) {
    format = dc->selected->format;
  } else if (!ScreenFormat(format)) {
    return nullptr;
  }
  if (cx > 32767 || cy > 32767) return nullptr;  // beyond any X drawable
  Bitmap* bitmap = new Bitmap;
  bitmap->width = cx;
  bitmap->height = cy;
  bitmap->format = format;
  bitmap->stride = StrideOf(cx, format);
  size_t size = static_cast<size_t>(bitmap->stride) * static_cast<size_t>(cy);
  // Black either way: a new shared segment comes zero-filled from the
  // kernel, so it is not cleared again (a pass over the whole screen).
  x11::SharedMemory shared;
  if (x11::AttachShared(size, shared)) {
    bitmap->pixels = shared.pixels;
    bitmap->segment = shared.segment;
    bitmap->mappedSize = shared.mappedSize;
  } else {
    bitmap->pixels = static_cast<uint8_t*>(calloc(1, size));
    if (bitmap->pixels == nullptr) {
      delete bitmap;
      return nullptr;
    }
  }
  return g_bitmaps.Add<HBITMAP>(bitmap);
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
  Dc* dc = FindDc(hdc);
  Bitmap* bitmap = FindBitmap(h);
  if (dc == nullptr || !dc->memory || bitmap == nullptr) return nullptr;
  return native::SwapSelected(dc->selected, bitmap, g_stockBitmap);
}

// CAPTUREBLT changes nothing: what the server shows is what GetImage reads.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,
                   DWORD rop) {
  Dc* target = FindDc(hdc);
  Dc* source = FindDc(hdcSrc);
  if ((rop & ~CAPTUREBLT) != SRCCOPY || target == nullptr || source == nullptr ||
      !target->memory || target->selected == nullptr || source->memory || !x11::Alive()) {
    return FALSE;
  }
  if (!x11::ClipToCoordinates(x, y, cx, cy, x1, y1)) return TRUE;
  if (!ClipToBitmap(*target->selected, x, y, cx, cy, x1, y1)) return TRUE;
  return GetScreen(*target->selected, x, y, cx, cy, x1, y1) ? TRUE : FALSE;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  Dc* dc = FindDc(hdc);
  if (rop != BLACKNESS || dc == nullptr || !dc->memory || dc->selected == nullptr) return FALSE;
  Bitmap& bitmap = *dc->selected;
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  int x1 = 0, y1 = 0;
  if (!ClipToBitmap(bitmap, x, y, w, h, x1, y1)) return TRUE;
  size_t pixelBytes = static_cast<size_t>(bitmap.format.bitsPerPixel / 8);
  for (int row = y; row < y + h; ++row) {
    memset(bitmap.pixels + static_cast<size_t>(row) * bitmap.stride + x * pixelBytes, 0,
           static_cast<size_t>(w) * pixelBytes);
  }
  return TRUE;
}

BOOL WINAPI DeleteDC(HDC hdc) {
  return g_dcs.Delete(hdc) ? TRUE : FALSE;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
  Bitmap* bitmap = FindBitmap(h);
  // With the display gone, what a bitmap holds can't be trusted.
  if (bitmap == nullptr || pv == nullptr || c < static_cast<int>(sizeof(BITMAP)) ||
      !x11::Alive()) {
    return 0;
  }
  return native::DescribeBitmap(bitmap->width, bitmap->height, static_cast<LONG>(bitmap->stride),
                                static_cast<WORD>(bitmap->format.bitsPerPixel), pv);
}

int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage) {
  Bitmap* bitmap = FindBitmap(hbm);
  if (!native::IsDibRequest(FindDc(hdc) != nullptr && bitmap != nullptr, lpvBits, lpbmi, usage,
                            bitmap != nullptr && bitmap->format.indexed)) {
    return 0;
  }
  const BITMAPINFOHEADER& header = lpbmi->bmiHeader;
  int targetBytes = header.biBitCount / 8;
  bool indices = header.biBitCount == 8;
  if (indices) {
    // The table follows the header: 256 entries, though the type names one.
    uint8_t* table = reinterpret_cast<uint8_t*>(lpbmi) + sizeof(BITMAPINFOHEADER);
    for (int i = 0; i < 256; ++i) {
      uint32_t rgb = bitmap->format.palette[i];
      RGBQUAD entry{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8),
                    static_cast<BYTE>(rgb >> 16), 0};
      memcpy(table + i * sizeof entry, &entry, sizeof entry);
    }
  }
  return native::FillDibRows(header, start, cLines, lpvBits, bitmap->width, bitmap->height,
                             [&](int64_t row, uint8_t* target, int width) {
                               x11::ConvertRow(bitmap->format,
                                               bitmap->pixels + row * bitmap->stride, target,
                                               width, targetBytes);
                             });
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
  Bitmap* bitmap = FindBitmap(ho);
  if (bitmap == nullptr) return FALSE;
  // Still selected somewhere.
  if (g_dcs.Any([&](const Dc& dc) { return dc.selected == bitmap; })) return FALSE;
  g_bitmaps.Forget(bitmap);
  FreeBitmap(bitmap);
  return TRUE;
}

}  // namespace x11
