// inconsole: runs a program in the console it was started in (the end-to-end
// cases start it in a new console without a window) and presses Ctrl+C there
// whenever a line comes on its standard input, as a user at that console
// would. A Ctrl+C sent from outside the console can't reach the program: it
// needs a sender in the same console, and a new process group would turn
// Ctrl+C off for the program.
//   inconsole <program> [arguments...]
// The program gets NUL as its standard input and this helper's standard
// output and error. Exit code: the program's, 2 when it can't be started.
#include <windows.h>

#include "start_rest.h"

namespace {

HANDLE g_program = nullptr;

DWORD WINAPI PressOnInput(LPVOID) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char byte;
  DWORD read = 0;
  while (ReadFile(input, &byte, 1, &read, nullptr) && read == 1) {
    if (byte == '\n') GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  }
  return 0;
}

}  // namespace

int main() {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  g_program = StartWithOurStreams(RestOfCommandLine(1), nul);
  if (!g_program) return 2;
  // Only now: a program started after this would inherit the ignoring.
  SetConsoleCtrlHandler(nullptr, TRUE);
  CloseHandle(CreateThread(nullptr, 0, PressOnInput, nullptr, 0, nullptr));
  WaitForSingleObject(g_program, INFINITE);
  DWORD code = 2;
  GetExitCodeProcess(g_program, &code);
  return static_cast<int>(code);
}
