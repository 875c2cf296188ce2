// The one list of the Windows calls pixnab makes.
//
// Each entry is X(return type, name, (parameters)). The host build declares
// the calls from this list (host/win32_host.h) and the fake desktop defines
// them; the Windows build checks the same list against the toolchain's
// <windows.h> (win32/api_check.cpp), so the fake cannot drift from the real
// signatures.
#pragma once

#define PIXNAB_WIN32_CALLS(X)                                                  \
  /* user32: windows */                                                        \
  X(HWND, GetForegroundWindow, (void))                                         \
  X(HWND, GetDesktopWindow, (void))                                            \
  X(HWND, GetWindow, (HWND hWnd, UINT uCmd))                                   \
  X(BOOL, IsWindowVisible, (HWND hWnd))                                        \
  X(LRESULT, SendMessageTimeoutA,                                              \
    (HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam, UINT fuFlags,          \
     UINT uTimeout, PDWORD_PTR lpdwResult))                                    \
  X(BOOL, GetWindowRect, (HWND hWnd, LPRECT lpRect))                           \
  X(LONG, GetWindowLongA, (HWND hWnd, int nIndex))                             \
  X(BOOL, ShowWindow, (HWND hWnd, int nCmdShow))                               \
  X(HWND, SetActiveWindow, (HWND hWnd))                                        \
  X(BOOL, SetForegroundWindow, (HWND hWnd))                                    \
  X(int, GetSystemMetrics, (int nIndex))                                       \
  X(HDC, GetDC, (HWND hWnd))                                                   \
  X(int, ReleaseDC, (HWND hWnd, HDC hDC))                                      \
  /* gdi32 */                                                                  \
  X(HDC, CreateDCA,                                                            \
    (LPCSTR pwszDriver, LPCSTR pwszDevice, LPCSTR pszPort,                     \
     const DEVMODEA* pdm))                                                     \
  X(HDC, CreateCompatibleDC, (HDC hdc))                                        \
  X(HBITMAP, CreateCompatibleBitmap, (HDC hdc, int cx, int cy))                \
  X(HGDIOBJ, SelectObject, (HDC hdc, HGDIOBJ h))                               \
  X(BOOL, BitBlt,                                                              \
    (HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1,        \
     DWORD rop))                                                               \
  X(BOOL, PatBlt, (HDC hdc, int x, int y, int w, int h, DWORD rop))            \
  X(BOOL, DeleteDC, (HDC hdc))                                                 \
  X(int, GetObjectA, (HANDLE h, int c, LPVOID pv))                             \
  X(int, GetDIBits,                                                            \
    (HDC hdc, HBITMAP hbm, UINT start, UINT cLines, LPVOID lpvBits,            \
     LPBITMAPINFO lpbmi, UINT usage))                                          \
  X(BOOL, DeleteObject, (HGDIOBJ ho))                                          \
  /* kernel32 */                                                               \
  X(void, Sleep, (DWORD dwMilliseconds))                                       \
  X(DWORD, GetCurrentProcessId, (void))                                        \
  X(HANDLE, CreateFileA,                                                       \
    (LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,              \
     LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,  \
     DWORD dwFlagsAndAttributes, HANDLE hTemplateFile))                        \
  X(BOOL, WriteFile,                                                           \
    (HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,              \
     LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped))               \
  X(BOOL, CloseHandle, (HANDLE hObject))                                       \
  X(BOOL, MoveFileExA,                                                         \
    (LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags))          \
  X(BOOL, DeleteFileA, (LPCSTR lpFileName))
