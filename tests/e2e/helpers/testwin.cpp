// testwin: makes the windows that pixnab's end-to-end tests look at.
//
// One argument per window, a list of key=value fields and flags split by ';':
//   testwin "title=Red One;x=10;y=20;w=200;h=100;color=ff0000" "title=B;framed"
// Fields: title (\xHH gives any byte; the ANSI code page is 1252), x, y, w, h
// and color (RRGGBB in hex). Flags:
//   popup       WS_POPUP, the default: no frame, the whole window is filled,
//               so every pixel of its rectangle is known
//   framed      WS_OVERLAPPEDWINDOW
//   minimized   shown minimised         maximized  shown maximised
//   hidden      never shown
//   child       a visible child of the previous top-level window; x and y are
//               relative to that window's client area
//   hung        made on a thread of its own that stops pumping messages once
//               the window is painted, so it never answers WM_GETTEXT
//   pattern     a detailed photo-like fill instead of the solid colour
//   foreground  SetForegroundWindow once every window is up, then wait until
//               GetForegroundWindow() returns it
//   utf8        the title is UTF-8 and the window a Unicode one, so that its
//               title may hold any character
//   hides, minimizes, yields
//               whenever it is activated, the window hides or minimises
//               itself, or gives the foreground to this testwin's first
//               window (also when sent WM_NULL while in front), as programs
//               do that never let themselves be brought to the front
// Windows are shown without activation in argument order, so the last one
// made is the highest in the Z order. When all of them are painted, one line
// per window goes to standard output, "hwnd=<handle as signed decimal>
// title=<title bytes>", then "ready". It then pumps messages until it is
// killed or reads a "quit" line on standard input.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct WindowLayout {
  std::string title;
  int x = 0, y = 0, w = 100, h = 100;
  COLORREF color = RGB(255, 255, 255);
  bool framed = false, minimized = false, maximized = false, hidden = false;
  bool child = false, hung = false, pattern = false, foreground = false, utf8 = false;
  int onActivate = 0;  // 0, or kHides, kMinimizes, kYields
  HWND hwnd = nullptr;
  HBITMAP patternBitmap = nullptr;
};

enum { kHides = 1, kMinimizes, kYields };
HWND g_firstWindow = nullptr;  // the one a yielding window gives the foreground to

const char kClassName[] = "PixnabTestWindow";
const wchar_t kUnicodeClassName[] = L"PixnabTestWindowW";

std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool ParseField(WindowLayout& layout, const std::string& field) {
  size_t eq = field.find('=');
  std::string key = field.substr(0, eq);
  std::string value = eq == std::string::npos ? "" : field.substr(eq + 1);
  int number = atoi(value.c_str());
  if (key == "title") layout.title = Unescape(value);
  else if (key == "x") layout.x = number;
  else if (key == "y") layout.y = number;
  else if (key == "w") layout.w = number;
  else if (key == "h") layout.h = number;
  else if (key == "color") {
    unsigned long rgb = strtoul(value.c_str(), nullptr, 16);
    layout.color = RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  } else if (key == "popup") layout.framed = false;
  else if (key == "framed") layout.framed = true;
  else if (key == "minimized") layout.minimized = true;
  else if (key == "maximized") layout.maximized = true;
  else if (key == "hidden") layout.hidden = true;
  else if (key == "child") layout.child = true;
  else if (key == "hung") layout.hung = true;
  else if (key == "pattern") layout.pattern = true;
  else if (key == "foreground") layout.foreground = true;
  else if (key == "utf8") layout.utf8 = true;
  else if (key == "hides") layout.onActivate = kHides;
  else if (key == "minimizes") layout.onActivate = kMinimizes;
  else if (key == "yields") layout.onActivate = kYields;
  else return key.empty();
  return true;
}

bool ParseLayout(const char* argument, WindowLayout& layout) {
  std::string text = argument;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    if (!ParseField(layout, text.substr(start, end - start))) {
      fprintf(stderr, "testwin: unknown field in '%s'\n", argument);
      return false;
    }
    start = end + 1;
  }
  return true;
}

// The photo-like fill: a red ramp from left to right, a green ramp from top
// to bottom, a blue ramp along the diagonal, and on top of them noise of
// -16..15 per channel from a xorshift32 generator with the fixed seed
// 0x2545F491. The same size always gives the same pixels, and no two
// neighbours are alike, so a shifted or scaled capture never matches.
HBITMAP MakePatternBitmap(int w, int h) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  uint32_t state = 0x2545F491u;
  auto noise = [&state]() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>(state & 31) - 16;
  };
  auto clamp = [](int v) { return static_cast<uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  uint32_t* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int r = x * 255 / (w > 1 ? w - 1 : 1) + noise();
      int g = y * 255 / (h > 1 ? h - 1 : 1) + noise();
      int b = (x + y) * 255 / (w + h > 2 ? w + h - 2 : 1) + noise();
      pixels[y * w + x] = (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
    }
  }
  return bitmap;
}

void Paint(HWND hwnd, const WindowLayout& layout) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  if (layout.patternBitmap) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, layout.patternBitmap);
    BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
  } else {
    HBRUSH brush = CreateSolidBrush(layout.color);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* layout = reinterpret_cast<WindowLayout*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (layout && message == WM_ERASEBKGND) return 1;  // WM_PAINT covers everything
  if (layout && message == WM_PAINT) {
    Paint(hwnd, *layout);
    return 0;
  }
  // At once, before any message that the activation's sender may send next.
  if (layout && layout->onActivate != 0 && message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) {
    if (layout->onActivate == kHides) ShowWindow(hwnd, SW_HIDE);
    if (layout->onActivate == kMinimizes) ShowWindow(hwnd, SW_MINIMIZE);
    if (layout->onActivate == kYields) SetForegroundWindow(g_firstWindow);
  }
  // Asked anything while in front, a yielding window gives the foreground
  // away again.
  if (layout && layout->onActivate == kYields && message == WM_NULL &&
      GetForegroundWindow() == hwnd) {
    SetForegroundWindow(g_firstWindow);
  }
  return IsWindowUnicode(hwnd) ? DefWindowProcW(hwnd, message, wParam, lParam)
                               : DefWindowProcA(hwnd, message, wParam, lParam);
}

void CreateLayoutWindow(WindowLayout& layout, HWND parent) {
  if (layout.pattern) layout.patternBitmap = MakePatternBitmap(layout.w, layout.h);
  DWORD style = layout.child ? WS_CHILD : layout.framed ? WS_OVERLAPPEDWINDOW : WS_POPUP;
  HWND owner = layout.child ? parent : nullptr;
  if (layout.utf8) {
    std::wstring title(layout.title.size() + 1, L'\0');
    title.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, layout.title.c_str(), -1,
                                                         &title[0], static_cast<int>(title.size()))));
    layout.hwnd = CreateWindowExW(0, kUnicodeClassName, title.c_str(), style, layout.x, layout.y,
                                  layout.w, layout.h, owner, nullptr, GetModuleHandleW(nullptr),
                                  &layout);
  } else {
    layout.hwnd = CreateWindowExA(0, kClassName, layout.title.c_str(), style, layout.x, layout.y,
                                  layout.w, layout.h, owner, nullptr, GetModuleHandleA(nullptr),
                                  &layout);
  }
  if (!layout.hwnd || layout.hidden) return;
  int show = layout.minimized ? SW_SHOWMINNOACTIVE
             : layout.maximized ? SW_SHOWMAXIMIZED
             : SW_SHOWNOACTIVATE;
  ShowWindow(layout.hwnd, layout.child ? SW_SHOW : show);
  UpdateWindow(layout.hwnd);
}

struct HungThreadStart {
  WindowLayout* layout;
  HANDLE ready;
};

DWORD WINAPI HungThread(LPVOID parameter) {
  auto* start = static_cast<HungThreadStart*>(parameter);
  CreateLayoutWindow(*start->layout, nullptr);
  if (start->layout->foreground) SetForegroundWindow(start->layout->hwnd);
  SetEvent(start->ready);
  Sleep(INFINITE);  // never pumps again
  return 0;
}

void CreateHungWindow(WindowLayout& layout) {
  HungThreadStart start = {&layout, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  HANDLE thread = CreateThread(nullptr, 0, HungThread, &start, 0, nullptr);
  WaitForSingleObject(start.ready, 10000);
  CloseHandle(start.ready);
  CloseHandle(thread);
}

// Pumps this thread's messages for a while; Wine also pushes painted window
// surfaces to the display from here.
void PumpFor(DWORD milliseconds) {
  DWORD end = GetTickCount() + milliseconds;
  MSG msg;
  while (static_cast<int32_t>(end - GetTickCount()) > 0) {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
}

bool BringToForeground(HWND hwnd) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    if (attempt % 50 == 0) SetForegroundWindow(hwnd);
    if (GetForegroundWindow() == hwnd) return true;
    PumpFor(5);
  }
  return false;
}

DWORD WINAPI StdinThread(LPVOID) {
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    if (strncmp(line, "quit", 4) == 0) ExitProcess(0);
  }
  return 0;  // end of input: keep running until killed
}

bool RegisterWindowClass() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.lpszClassName = kClassName;
  WNDCLASSW unicode = {};
  unicode.lpfnWndProc = WindowProc;
  unicode.hInstance = wc.hInstance;
  unicode.hCursor = wc.hCursor;
  unicode.lpszClassName = kUnicodeClassName;
  return RegisterClassA(&wc) != 0 && RegisterClassW(&unicode) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<WindowLayout> layouts(argc > 1 ? argc - 1 : 0);
  for (int i = 1; i < argc; ++i) {
    if (!ParseLayout(argv[i], layouts[i - 1])) return 2;
  }
  if (!RegisterWindowClass()) return 3;
  HWND lastTopLevel = nullptr;
  for (WindowLayout& layout : layouts) {
    if (layout.hung) CreateHungWindow(layout);
    else CreateLayoutWindow(layout, lastTopLevel);
    if (!layout.hwnd) {
      fprintf(stderr, "testwin: cannot create '%s' (%lu)\n", layout.title.c_str(), GetLastError());
      return 4;
    }
    if (!layout.child) lastTopLevel = layout.hwnd;
    if (g_firstWindow == nullptr) g_firstWindow = layout.hwnd;
  }
  for (WindowLayout& layout : layouts) {
    if (layout.foreground && !layout.hung && !BringToForeground(layout.hwnd)) {
      fprintf(stderr, "testwin: '%s' did not become the foreground window\n", layout.title.c_str());
      return 5;
    }
  }
  GdiFlush();
  PumpFor(150);
  for (const WindowLayout& layout : layouts) {
    printf("hwnd=%d title=%s\n", static_cast<int>(reinterpret_cast<INT_PTR>(layout.hwnd)),
           layout.title.c_str());
  }
  printf("ready\n");
  fflush(stdout);
  CloseHandle(CreateThread(nullptr, 0, StdinThread, nullptr, 0, nullptr));
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}
