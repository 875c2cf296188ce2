#include "backend.h"

#include <cstdlib>
#include <cstring>

#include "../host/host_text.h"

namespace {

const DesktopBackend* Choose() {
  const char* asked = getenv("PIXNAB_BACKEND");
  if (asked != nullptr && strcmp(asked, "x11") == 0) return &x11::kBackend;
#ifdef PIXNAB_HAVE_WAYLAND
  if (wayland::Connect()) return &wayland::kBackend;
#endif
  return &x11::kBackend;
}

const DesktopBackend& B() { return ChosenBackend(); }

}  // namespace

const DesktopBackend& ChosenBackend() {
  static const DesktopBackend* chosen = Choose();
  return *chosen;
}

DesktopLimits GetDesktopLimits(HWND window) { return B().Limits(window); }

// The Win32 names, each forwarded to the chosen backend. A forward whose
// signature strayed from win32_api.h would leave the real one undefined and
// fail the link.
HWND WINAPI GetForegroundWindow(void) { return B().GetForegroundWindow(); }
HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags) { return B().GetAncestor(hwnd, gaFlags); }
HWND WINAPI GetConsoleWindow(void) { return B().GetConsoleWindow(); }
HWND WINAPI GetDesktopWindow(void) { return B().GetDesktopWindow(); }
HWND WINAPI GetWindow(HWND hWnd, UINT uCmd) { return B().GetWindow(hWnd, uCmd); }
BOOL WINAPI IsWindowVisible(HWND hWnd) { return B().IsWindowVisible(hWnd); }
LRESULT WINAPI SendMessageTimeoutA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam,
                                   UINT fuFlags, UINT uTimeout, PDWORD_PTR lpdwResult) {
  return B().SendMessageTimeoutA(hWnd, Msg, wParam, lParam, fuFlags, uTimeout, lpdwResult);
}
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) { return B().GetWindowRect(hWnd, lpRect); }
LONG WINAPI GetWindowLongA(HWND hWnd, int nIndex) { return B().GetWindowLongA(hWnd, nIndex); }
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) { return B().ShowWindow(hWnd, nCmdShow); }
HWND WINAPI SetActiveWindow(HWND hWnd) { return B().SetActiveWindow(hWnd); }
BOOL WINAPI SetForegroundWindow(HWND hWnd) { return B().SetForegroundWindow(hWnd); }
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                         UINT uFlags) {
  return B().SetWindowPos(hWnd, hWndInsertAfter, x, y, cx, cy, uFlags);
}
BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  return B().GetUpdateRect(hWnd, lpRect, bErase);
}
int WINAPI GetSystemMetrics(int nIndex) { return B().GetSystemMetrics(nIndex); }
HDC WINAPI GetDC(HWND hWnd) { return B().GetDC(hWnd); }
int WINAPI ReleaseDC(HWND hWnd, HDC hDC) { return B().ReleaseDC(hWnd, hDC); }
HDC WINAPI CreateDCA(LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort, const DEVMODEA* pdm) {
  return B().CreateDCA(pwszDriver, pwszDevice, pszPort, pdm);
}
HDC WINAPI CreateCompatibleDC(HDC hdc) { return B().CreateCompatibleDC(hdc); }
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
  return B().CreateCompatibleBitmap(hdc, cx, cy);
}
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) { return B().SelectObject(hdc, h); }
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  return B().BitBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, rop);
}
BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  return B().PatBlt(hdc, x, y, w, h, rop);
}
BOOL WINAPI DeleteDC(HDC hdc) { return B().DeleteDC(hdc); }
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) { return B().GetObjectA(h, c, pv); }
int WINAPI GetDIBits(HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,
                     LPBITMAPINFO lpbmi, UINT usage) {
  return B().GetDIBits(hdc, hbm, start, cLines, lpvBits, lpbmi, usage);
}
BOOL WINAPI DeleteObject(HGDIOBJ ho) { return B().DeleteObject(ho); }

// The title as WM_GETTEXT gives it natively, where no backend needs the
// window's answer: the same for both.
int WINAPI InternalGetWindowText(HWND hWnd, LPWSTR pString, int cchMaxCount) {
  char title[1024] = "";
  if (SendMessageTimeoutA(hWnd, WM_GETTEXT, sizeof title, reinterpret_cast<LPARAM>(title),
                          SMTO_NORMAL, 0, nullptr) == 0) {
    return 0;
  }
  return host::CopyTitleWide(title, pString, cchMaxCount);
}

