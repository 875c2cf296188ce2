// The kernel32 clock and code-page calls on POSIX. Texts on Linux are UTF-8
// (window titles, arguments, the terminal), code page 65001 in Windows terms;
// a terminal has no code page to set.
#include <time.h>

#include "../platform.h"

DWORD WINAPI GetTickCount(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                            static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

UINT WINAPI GetACP(void) { return CP_UTF8; }

UINT WINAPI GetConsoleOutputCP(void) { return CP_UTF8; }

BOOL WINAPI SetConsoleOutputCP(UINT /*wCodePageID*/) { return TRUE; }
