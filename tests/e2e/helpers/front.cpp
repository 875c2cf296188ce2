// front: a small console-like window in front, the window a user types
// commands into, for the end-to-end cases to start pixnab from.
//   front [lock] <program> [arguments...]
// Shows a framed window titled "E2E Front" at the work area's bottom-right
// corner, makes it the foreground window and waits (up to 5 s) until it is,
// then starts the program, which gets this helper's standard streams, and
// waits for its end. With "lock" it first calls
// LockSetForegroundWindow(LSFW_LOCK), so that no other program may take the
// foreground while the program runs. Prints "front=<handle>" on standard
// error before it starts the program. Exit code: the program's; 3 when the
// window did not come to the front, 2 when the program can't be started.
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
  RECT work = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const int w = 240, h = 120;
  HWND window = CreateWindowExW(0, kClassName, L"E2E Front", WS_OVERLAPPEDWINDOW, work.right - w,
                                work.bottom - h, w, h, nullptr, nullptr, wc.hInstance, nullptr);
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
  if (!window || !BringToFront(window)) return 3;
  if (lock) LockSetForegroundWindow(LSFW_LOCK);
  fprintf(stderr, "front=%d\n", static_cast<int>(reinterpret_cast<INT_PTR>(window)));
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
