// The calls pixnab makes for the rules of a real Windows desktop (the
// foreground lock, hung windows, the window manager's frames and cloaks),
// answered once for every native backend: X11 and Wayland have none of
// them. Every request to an X window manager or a compositor is
// asynchronous already, no client holds another's input or locks the
// foreground, and there are no Windows libraries to load. So the
// asynchronous forms are the plain ones, no window counts as hung, there is
// no thread to attach to or input to send, and the window manager's
// attributes are "not available", as Wine answers.
#include <unistd.h>

#include "platform/platform.h"
#include "platform/screen_lag.h"

BOOL WINAPI IsHungAppWindow(HWND /*hwnd*/) { return FALSE; }

BOOL WINAPI ShowWindowAsync(HWND hWnd, int nCmdShow) { return ShowWindow(hWnd, nCmdShow); }

BOOL WINAPI BringWindowToTop(HWND hWnd) {
  return SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

DWORD WINAPI GetWindowThreadProcessId(HWND /*hWnd*/, LPDWORD lpdwProcessId) {
  if (lpdwProcessId != nullptr) *lpdwProcessId = 0;
  return 0;
}

BOOL WINAPI AttachThreadInput(DWORD /*idAttach*/, DWORD /*idAttachTo*/, BOOL /*fAttach*/) {
  return FALSE;
}

UINT WINAPI SendInput(UINT /*cInputs*/, LPINPUT /*pInputs*/, int /*cbSize*/) { return 0; }

// One thread: the process's own ID serves.
DWORD WINAPI GetCurrentThreadId(void) { return static_cast<DWORD>(getpid()); }

HMODULE WINAPI GetModuleHandleA(LPCSTR /*lpModuleName*/) { return nullptr; }

HMODULE WINAPI LoadLibraryExA(LPCSTR /*lpLibFileName*/, HANDLE /*hFile*/, DWORD /*dwFlags*/) {
  return nullptr;
}

FARPROC WINAPI GetProcAddress(HMODULE /*hModule*/, LPCSTR /*lpProcName*/) { return nullptr; }

HRESULT WINAPI DwmGetWindowAttribute(HWND /*hwnd*/, DWORD /*dwAttribute*/, PVOID /*pvAttribute*/,
                                     DWORD /*cbAttribute*/) {
  return E_NOTIMPL;
}

// The X server holds what a client drew once its requests are done, and a
// compositor's frame is waited for when a window is brought up.
bool ScreenMayLag() { return false; }
