// The one list of the Windows calls pixnab makes, and of the constants it
// and its fake desktop pass to them.
//
// Each entry is X(return type, name, (parameters)). The host build declares
// the calls from this list (host/win32_host.h) and the fake desktop defines
// them; the Windows build checks the same list against the toolchain's
// <windows.h> (win32/api_check.cpp), so the fake cannot drift from the real
// signatures. The constants work the same way: the host build defines them
// from PIXNAB_WIN32_CONSTANTS and the Windows build checks their values.
#pragma once

// The calls a desktop backend answers (windows and pixels), and the ones of
// the process and its files, which every native backend shares.
#define PIXNAB_WIN32_CALLS(X) PIXNAB_WIN32_DESKTOP_CALLS(X) PIXNAB_WIN32_SYSTEM_CALLS(X)

#define PIXNAB_WIN32_DESKTOP_CALLS(X)                                          \
  /* user32: windows */                                                        \
  X(HWND, GetForegroundWindow, (void))                                         \
  X(HWND, GetAncestor, (HWND hwnd, UINT gaFlags))                              \
  X(HWND, GetConsoleWindow, (void))                                            \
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
  X(BOOL, SetWindowPos,                                                        \
    (HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,            \
     UINT uFlags))                                                             \
  X(BOOL, GetUpdateRect, (HWND hWnd, LPRECT lpRect, BOOL bErase))              \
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
  X(BOOL, DeleteObject, (HGDIOBJ ho))

#define PIXNAB_WIN32_SYSTEM_CALLS(X)                                           \
  /* user32: a real Windows desktop's rules (foreground lock, hung windows); */ \
  /* no native desktop has them, so its backends share one answer */           \
  X(BOOL, IsHungAppWindow, (HWND hwnd))                                        \
  X(BOOL, ShowWindowAsync, (HWND hWnd, int nCmdShow))                          \
  X(BOOL, BringWindowToTop, (HWND hWnd))                                       \
  X(DWORD, GetWindowThreadProcessId, (HWND hWnd, LPDWORD lpdwProcessId))       \
  X(BOOL, AttachThreadInput, (DWORD idAttach, DWORD idAttachTo, BOOL fAttach)) \
  X(UINT, SendInput, (UINT cInputs, LPINPUT pInputs, int cbSize))              \
  /* kernel32 */                                                               \
  X(void, Sleep, (DWORD dwMilliseconds))                                       \
  X(DWORD, GetCurrentProcessId, (void))                                        \
  X(DWORD, GetCurrentThreadId, (void))                                         \
  X(DWORD, GetTickCount, (void))                                               \
  X(UINT, GetACP, (void))                                                      \
  X(UINT, GetConsoleOutputCP, (void))                                          \
  X(BOOL, SetConsoleOutputCP, (UINT wCodePageID))                              \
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
  X(BOOL, DeleteFileA, (LPCSTR lpFileName))                                    \
  X(BOOL, ReplaceFileA,                                                        \
    (LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName,                  \
     LPCSTR lpBackupFileName, DWORD dwReplaceFlags, LPVOID lpExclude,          \
     LPVOID lpReserved))                                                       \
  X(DWORD, GetFileType, (HANDLE hFile))                                        \
  X(BOOL, GetFileInformationByHandle,                                          \
    (HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION lpFileInformation))            \
  /* msvcrt: the unpredictable part of a temporary file's name (the */        \
  /* system's random numbers, and no DLL beyond the C runtime) */              \
  X(errno_t, rand_s, (unsigned int* randomValue))                              \
  /* kernel32: libraries loaded at run time */                                \
  X(HMODULE, GetModuleHandleA, (LPCSTR lpModuleName))                          \
  X(HMODULE, LoadLibraryExA,                                                   \
    (LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags))                       \
  X(FARPROC, GetProcAddress, (HMODULE hModule, LPCSTR lpProcName))             \
  /* dwmapi, reached through GetProcAddress only: never imported */            \
  X(HRESULT, DwmGetWindowAttribute,                                            \
    (HWND hwnd, DWORD dwAttribute, PVOID pvAttribute, DWORD cbAttribute))      \
  /* kernel32: Ctrl+C and the end of the process */                           \
  X(BOOL, SetConsoleCtrlHandler, (PHANDLER_ROUTINE HandlerRoutine, BOOL Add))  \
  X(void, ExitProcess, (UINT uExitCode))                                       \
  /* kernel32: why a call failed, in the system's words */                     \
  X(DWORD, GetLastError, (void))                                               \
  X(DWORD, GetEnvironmentVariableA, (LPCSTR lpName, LPSTR lpBuffer, DWORD nSize)) \
  /* user32 and kernel32: a title read without the window's answer (the same \
     for every native backend, which never need one) */                       \
  X(int, InternalGetWindowText, (HWND hWnd, LPWSTR pString, int cchMaxCount))  \
  X(int, WideCharToMultiByte,                                                  \
    (UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,      \
     LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,               \
     LPBOOL lpUsedDefaultChar))                                                \
  X(DWORD, FormatMessageA,                                                     \
    (DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,   \
     LPSTR lpBuffer, DWORD nSize, va_list * Arguments))


// Each entry is X(type, name, value).
#define PIXNAB_WIN32_CONSTANTS(X)                                              \
  X(int, MAX_PATH, 260)                                                        \
  /* user32: windows */                                                        \
  X(UINT, GW_HWNDFIRST, 0)                                                     \
  X(UINT, GW_HWNDNEXT, 2)                                                      \
  X(UINT, GW_CHILD, 5)                                                         \
  X(UINT, GA_ROOTOWNER, 3)                                                     \
  X(UINT, WM_GETTEXT, 0x000D)                                                  \
  X(UINT, SMTO_NORMAL, 0x0000)                                                 \
  X(int, GWL_STYLE, -16)                                                       \
  X(LONG, WS_VISIBLE, 0x10000000)                                              \
  X(LONG, WS_MINIMIZE, 0x20000000)                                             \
  X(LONG, WS_MAXIMIZE, 0x01000000)                                             \
  X(LONG, WS_CHILD, 0x40000000)                                                \
  X(int, SW_SHOWNORMAL, 1)                                                     \
  X(int, SW_SHOWMAXIMIZED, 3)                                                  \
  X(UINT, WM_NULL, 0x0000)                                                     \
  X(UINT, SMTO_ABORTIFHUNG, 0x0002)                                            \
  X(int, GWL_EXSTYLE, -20)                                                     \
  X(LONG, WS_EX_TOPMOST, 0x00000008)                                           \
  X(HWND, HWND_TOP, nullptr)                                                   \
  X(UINT, SWP_NOSIZE, 0x0001)                                                  \
  X(UINT, SWP_NOMOVE, 0x0002)                                                  \
  X(UINT, SWP_ASYNCWINDOWPOS, 0x4000)                                          \
  X(LONG, WS_EX_LAYERED, 0x00080000)                                           \
  X(DWORD, INPUT_KEYBOARD, 1)                                                  \
  X(WORD, VK_MENU, 0x12)                                                       \
  X(DWORD, KEYEVENTF_KEYUP, 0x0002)                                            \
  X(UINT, CP_UTF8, 65001)                                                      \
  X(UINT, CP_ACP, 0)                                                           \
  X(int, SM_XVIRTUALSCREEN, 76)                                                \
  X(int, SM_YVIRTUALSCREEN, 77)                                                \
  X(int, SM_CXVIRTUALSCREEN, 78)                                               \
  X(int, SM_CYVIRTUALSCREEN, 79)                                               \
  /* gdi32 */                                                                  \
  X(DWORD, SRCCOPY, 0x00CC0020)                                                \
  X(DWORD, CAPTUREBLT, 0x40000000)                                             \
  X(DWORD, BLACKNESS, 0x00000042)                                              \
  X(DWORD, WHITENESS, 0x00FF0062)                                              \
  X(UINT, DIB_RGB_COLORS, 0)                                                   \
  X(DWORD, BI_RGB, 0)                                                          \
  /* kernel32: files */                                                        \
  X(DWORD, GENERIC_READ, 0x80000000UL)                                         \
  X(DWORD, GENERIC_WRITE, 0x40000000UL)                                        \
  X(DWORD, FILE_SHARE_READ, 0x00000001)                                        \
  X(DWORD, FILE_SHARE_WRITE, 0x00000002)                                       \
  X(DWORD, FILE_SHARE_DELETE, 0x00000004)                                      \
  X(DWORD, CREATE_NEW, 1)                                                      \
  X(DWORD, CREATE_ALWAYS, 2)                                                   \
  X(DWORD, OPEN_EXISTING, 3)                                                   \
  X(DWORD, FILE_ATTRIBUTE_NORMAL, 0x00000080)                                  \
  X(DWORD, MOVEFILE_REPLACE_EXISTING, 0x00000001)                              \
  X(DWORD, FILE_TYPE_UNKNOWN, 0x0000)                                          \
  X(DWORD, FILE_TYPE_DISK, 0x0001)                                             \
  X(DWORD, FILE_TYPE_CHAR, 0x0002)                                             \
  X(DWORD, FILE_TYPE_PIPE, 0x0003)                                             \
  /* kernel32: console control events */                                      \
  X(DWORD, CTRL_C_EVENT, 0)                                                    \
  X(DWORD, CTRL_BREAK_EVENT, 1)                                                \
  X(DWORD, CTRL_CLOSE_EVENT, 2)                                                \
  X(DWORD, CTRL_LOGOFF_EVENT, 5)                                               \
  X(DWORD, CTRL_SHUTDOWN_EVENT, 6)                                             \
  /* kernel32: libraries; dwmapi: window attributes and their answers */      \
  X(DWORD, LOAD_LIBRARY_SEARCH_SYSTEM32, 0x00000800)                           \
  X(DWORD, DWMWA_EXTENDED_FRAME_BOUNDS, 9)                                     \
  X(DWORD, DWMWA_CLOAKED, 14)                                                  \
  X(DWORD, DWM_CLOAKED_SHELL, 0x00000002)                                      \
  X(HRESULT, S_OK, 0)                                                          \
  X(HRESULT, E_NOTIMPL, static_cast<HRESULT>(0x80004001))                      \
  X(HRESULT, E_INVALIDARG, static_cast<HRESULT>(0x80070057))                   \
  X(HRESULT, E_FAIL, static_cast<HRESULT>(0x80004005))                         \
  /* kernel32: error codes and their texts */                                  \
  X(DWORD, ERROR_FILE_NOT_FOUND, 2)                                            \
  X(DWORD, ERROR_PATH_NOT_FOUND, 3)                                            \
  X(DWORD, ERROR_ACCESS_DENIED, 5)                                             \
  X(DWORD, ERROR_INVALID_HANDLE, 6)                                            \
  X(DWORD, ERROR_NOT_ENOUGH_MEMORY, 8)                                         \
  X(DWORD, ERROR_WRITE_FAULT, 29)                                              \
  X(DWORD, ERROR_GEN_FAILURE, 31)                                              \
  X(DWORD, ERROR_SHARING_VIOLATION, 32)                                        \
  X(DWORD, ERROR_FILE_EXISTS, 80)                                              \
  X(DWORD, ERROR_INVALID_PARAMETER, 87)                                        \
  X(DWORD, ERROR_DISK_FULL, 112)                                               \
  X(DWORD, ERROR_INSUFFICIENT_BUFFER, 122)                                     \
  X(DWORD, ERROR_INVALID_NAME, 123)                                            \
  X(DWORD, ERROR_MOD_NOT_FOUND, 126)                                           \
  X(DWORD, ERROR_PROC_NOT_FOUND, 127)                                          \
  X(DWORD, ERROR_ALREADY_EXISTS, 183)                                          \
  X(DWORD, ERROR_FILENAME_EXCED_RANGE, 206)                                    \
  X(DWORD, ERROR_MR_MID_NOT_FOUND, 317)                                        \
  X(DWORD, ERROR_UNABLE_TO_REMOVE_REPLACED, 1175)                              \
  X(DWORD, ERROR_CONNECTION_ABORTED, 1236)                                     \
  X(DWORD, FORMAT_MESSAGE_IGNORE_INSERTS, 0x00000200)                          \
  X(DWORD, FORMAT_MESSAGE_FROM_SYSTEM, 0x00001000)
