// front: a small console-like window in front, the window a user types
// commands into, for the end-to-end cases to start pixnab from.
//   front [lock] <program> [arguments...]
// Shows a framed window titled "E2E Front" just right of the whole desktop
// (so that no picture shows it), makes it the foreground window and waits
// (up to 5 s) until it is, then starts the program, which gets this helper's
// standard streams, and waits for its end. With "lock" it first calls
// LockSetForegroundWindow(LSFW_LOCK), so that no other program may take the
// foreground while the program runs. Prints "front=<handle>" on standard
// error before it starts the program, "front=0" when the window did not come
// to the front (the program runs all the same). Exit code: the program's, 2
// when it can't be started.
#include <windows.h>

#include <cstdio>
#include <string>

#include "start_rest.h"

namespace {

const wchar_t kClassName[] = L"PixnabE2EFront";

void Pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

HWND MakeWindow() {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = kClassName;
  RegisterClassW(&wc);
  const int right = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
  HWND window = CreateWindowExW(0, kClassName, L"E2E Front", WS_OVERLAPPEDWINDOW, right + 50,
                                GetSystemMetrics(SM_YVIRTUALSCREEN), 240, 120, nullptr, nullptr,
                                wc.hInstance, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  return window;
}

bool BringToFront(HWND window) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (attempt % 50 == 0) SetForegroundWindow(window);
    Pump();
    if (GetForegroundWindow() == window) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool lock = argc > 1 && std::string(argv[1]) == "lock";
  std::wstring command = RestOfCommandLine(lock ? 2 : 1);
  if (command.empty()) return 2;
  HWND window = MakeWindow();
  const bool inFront = window && BringToFront(window);
  if (inFront && lock) LockSetForegroundWindow(LSFW_LOCK);
  fprintf(stderr, "front=%d\n", inFront ? static_cast<int>(reinterpret_cast<INT_PTR>(window)) : 0);
  fflush(stderr);
  HANDLE program = StartWithOurStreams(command, GetStdHandle(STD_INPUT_HANDLE));
  if (!program) return 2;
  // The window answers while the program runs: pixnab reads its title.
  while (MsgWaitForMultipleObjects(1, &program, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
    Pump();
  }
  if (lock) LockSetForegroundWindow(LSFW_UNLOCK);
  DWORD code = 2;
  GetExitCodeProcess(program, &code);
  return static_cast<int>(code);
}
