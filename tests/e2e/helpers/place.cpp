// place: moves another program's window and gives it the input, so that the
// end-to-end tests can put real programs (notepad, regedit, winefile) where
// they need them, one over another.
//   place <id> [x y w h]   moves and sizes the window when a rectangle is
//                          given, then makes it the foreground window, raises
//                          it and waits up to 5 s until it is in front, has
//                          painted and its place on the screen has stopped
//                          changing. Exit code 0 once it is, 1 on time-out,
//                          2 for a bad argument.
//   place <id> minimize    minimises the window and waits until it is and
//                          the screen where it was has stopped changing.
#include <windows.h>

#include <cstdlib>
#include <vector>

namespace {

// The screen's pixels in area, as 32-bit rows; empty when they can't be read.
std::vector<DWORD> ScreenPixels(const RECT& area) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  std::vector<DWORD> pixels;
  if (width <= 0 || height <= 0) return pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
  SelectObject(memory, old);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  pixels.resize(static_cast<size_t>(width) * height);
  if (GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != height) {
    pixels.clear();
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Waits (up to 3 s) until two reads of the area 50 ms apart agree: the
// window manager's animation is over and the display shows the window.
bool WaitUntilStill(const RECT& area) {
  std::vector<DWORD> before = ScreenPixels(area);
  for (int attempt = 0; attempt < 60; ++attempt) {
    Sleep(50);
    std::vector<DWORD> now = ScreenPixels(area);
    if (!now.empty() && now == before) return true;
    before.swap(now);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 6) return 2;
  HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(atoi(argv[1])));
  if (!IsWindow(window)) return 2;
  if (argc == 3) {
    RECT was;
    GetWindowRect(window, &was);
    ShowWindow(window, SW_MINIMIZE);
    for (int attempt = 0; attempt < 500 && !IsIconic(window); ++attempt) Sleep(10);
    return IsIconic(window) && WaitUntilStill(was) ? 0 : 1;
  }
  if (argc == 6) {
    SetWindowPos(window, nullptr, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  bool inFront = false;
  for (int attempt = 0; attempt < 500 && !inFront; ++attempt) {
    if (attempt % 50 == 0) {
      SetForegroundWindow(window);
      SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    inFront = GetForegroundWindow() == window;
    if (!inFront) Sleep(10);
  }
  // The window paints what it has to before UpdateWindow returns.
  UpdateWindow(window);
  RECT area;
  GetWindowRect(window, &area);
  return inFront && WaitUntilStill(area) ? 0 : 1;
}
