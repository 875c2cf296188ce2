// What the helpers that start a program (inconsole, front) share: the
// program's command line is the rest of the helper's own, exactly as it was
// quoted, and the program gets the helper's standard output and error.
#pragma once

#include <windows.h>

#include <string>

// The command line after the first `skip` arguments.
inline std::wstring RestOfCommandLine(int skip) {
  const wchar_t* line = GetCommandLineW();
  for (int i = 0; i < skip; ++i) {
    bool quoted = false;
    for (; *line && (quoted || (*line != L' ' && *line != L'\t')); ++line) {
      if (*line == L'"') quoted = !quoted;
    }
    while (*line == L' ' || *line == L'\t') ++line;
  }
  return line;
}

// Starts the command with `input` as its standard input; its process
// handle, or nullptr.
inline HANDLE StartWithOurStreams(std::wstring command, HANDLE input) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  if (command.empty() || !CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                         nullptr, &startup, &info)) {
    return nullptr;
  }
  CloseHandle(info.hThread);
  return info.hProcess;
}
