// The kernel32 calls on POSIX: pauses, the process ID and the file calls of
// the all-or-nothing write. A file handle is the descriptor.
//
// Ctrl+C (SIGINT, and SIGTERM) ends the process at once with exit code 0,
// except while a file is on its way (from its creation to its rename or
// removal): that one is finished first, so no half-written picture and no
// temporary file is left.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include "../platform.h"

namespace {

constexpr DWORD kOpenExisting = 3;
constexpr DWORD kOpenAlways = 4;
constexpr DWORD kTruncateExisting = 5;

volatile sig_atomic_t g_writing = 0;
volatile sig_atomic_t g_stopAsked = 0;

void OnInterrupt(int) {
  if (g_writing) {
    g_stopAsked = 1;
    return;
  }
  _exit(0);
}

// Installed before main runs.
struct InterruptHandler {
  InterruptHandler() {
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
  }
} g_interruptHandler;

void BeginWrite() { g_writing = 1; }

// The file is complete or gone: a Ctrl+C that came meanwhile ends the run now.
void EndWrite() {
  g_writing = 0;
  if (g_stopAsked) _exit(0);
}

int Descriptor(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

int OpenFlags(DWORD disposition) {
  switch (disposition) {
    case CREATE_NEW: return O_CREAT | O_EXCL;
    case CREATE_ALWAYS: return O_CREAT | O_TRUNC;
    case kOpenExisting: return 0;
    case kOpenAlways: return O_CREAT;
    case kTruncateExisting: return O_TRUNC;
    default: return -1;
  }
}

}  // namespace

void WINAPI Sleep(DWORD dwMilliseconds) {
  struct timespec delay = {static_cast<time_t>(dwMilliseconds / 1000),
                           static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

DWORD WINAPI GetCurrentProcessId(void) { return static_cast<DWORD>(getpid()); }

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD /*dwShareMode*/,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                          DWORD dwCreationDisposition, DWORD /*dwFlagsAndAttributes*/,
                          HANDLE /*hTemplateFile*/) {
  int flags = OpenFlags(dwCreationDisposition);
  if (lpFileName == nullptr || flags < 0 || dwDesiredAccess != GENERIC_WRITE) {
    return INVALID_HANDLE_VALUE;
  }
  BeginWrite();
  int fd;
  do {
    fd = open(lpFileName, O_WRONLY | O_CLOEXEC | flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) EndWrite();
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED /*lpOverlapped*/) {
  const char* data = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    ssize_t written = write(Descriptor(hFile), data + done, nNumberOfBytesToWrite - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<DWORD>(written);
  }
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
  return done == nNumberOfBytesToWrite ? TRUE : FALSE;
}

BOOL WINAPI CloseHandle(HANDLE hObject) { return close(Descriptor(hObject)) == 0 ? TRUE : FALSE; }

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  bool moved = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0
                   ? rename(lpExistingFileName, lpNewFileName) == 0
                   : renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName,
                               RENAME_NOREPLACE) == 0;
  // A failed rename is followed by the removal of the temporary file.
  if (moved) EndWrite();
  return moved ? TRUE : FALSE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  bool deleted = unlink(lpFileName) == 0;
  EndWrite();
  return deleted ? TRUE : FALSE;
}
