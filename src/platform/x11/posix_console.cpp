// The kernel32 clock and code-page calls on POSIX. Texts on Linux are UTF-8
// (window titles, arguments, the terminal), code page 65001 in Windows terms;
// a terminal has no code page to set.
//
// The standard descriptors are open before anything else runs: a program
// started with one of them closed would hand its number to the first file
// it opens, and the X connection would become standard output, with the
// program's messages written into it.
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "../platform.h"

namespace {

// /dev/null takes each of 0, 1 and 2 that is closed. Filled in order, each
// one is the lowest free number when its turn comes.
__attribute__((constructor(101))) void OpenClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened > fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

}  // namespace

DWORD WINAPI GetTickCount(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                            static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

UINT WINAPI GetACP(void) { return CP_UTF8; }

UINT WINAPI GetConsoleOutputCP(void) { return CP_UTF8; }

BOOL WINAPI SetConsoleOutputCP(UINT /*wCodePageID*/) { return TRUE; }
