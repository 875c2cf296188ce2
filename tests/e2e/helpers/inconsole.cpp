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

#include <cwchar>
#include <string>

namespace {

HANDLE g_program = nullptr;

// The rest of this helper's own command line: the program and its
// arguments, exactly as they were quoted.
const wchar_t* AfterFirstArgument(const wchar_t* line) {
  bool quoted = false;
  for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
    if (*line == L'"') quoted = !quoted;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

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
  std::wstring command = AfterFirstArgument(GetCommandLineW());
  if (command.empty()) return 2;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &info)) {
    return 2;
  }
  CloseHandle(info.hThread);
  g_program = info.hProcess;
  // Only now: a program started after this would inherit the ignoring.
  SetConsoleCtrlHandler(nullptr, TRUE);
  CloseHandle(CreateThread(nullptr, 0, PressOnInput, nullptr, 0, nullptr));
  WaitForSingleObject(g_program, INFINITE);
  DWORD code = 2;
  GetExitCodeProcess(g_program, &code);
  return static_cast<int>(code);
}
