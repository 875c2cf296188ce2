// bench_photo: covers the whole screen with the benchmark's photo (photo.h)
// in a borderless topmost WS_POPUP window, so that every capture of the
// benchmark sees the same detailed content. Prints "ready" once the window
// is painted, then pumps messages until it is killed.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "photo.h"

namespace {

HDC g_photoDc = nullptr;
int g_width = 0;
int g_height = 0;

LRESULT CALLBACK PhotoProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd, &paint);
      BitBlt(dc, 0, 0, g_width, g_height, g_photoDc, 0, 0, SRCCOPY);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

// The photo in a top-down 32-bit DIB section selected into g_photoDc.
bool MakePhoto() {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = g_width;
  info.bmiHeader.biHeight = -g_height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP photo = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (photo == nullptr) return false;
  bench::DrawPhoto(static_cast<uint8_t*>(bits), g_width, g_height,
                   static_cast<ptrdiff_t>(g_width) * 4, 4);
  g_photoDc = CreateCompatibleDC(nullptr);
  SelectObject(g_photoDc, photo);
  return true;
}

}  // namespace

int main() {
  g_width = GetSystemMetrics(SM_CXSCREEN);
  g_height = GetSystemMetrics(SM_CYSCREEN);
  if (!MakePhoto()) {
    fprintf(stderr, "bench_photo: no %dx%d bitmap\n", g_width, g_height);
    return 1;
  }
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = PhotoProc;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = "PixnabBenchPhoto";
  RegisterClassA(&windowClass);
  HWND window = CreateWindowExA(WS_EX_TOPMOST, windowClass.lpszClassName, "pixnab bench photo",
                                WS_POPUP, 0, 0, g_width, g_height, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (window == nullptr) {
    fprintf(stderr, "bench_photo: no window\n");
    return 1;
  }
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  GdiFlush();
  // Let the window reach the X server before the first capture.
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  printf("ready %dx%d\n", g_width, g_height);
  fflush(stdout);
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
