// The kernel32 calls on POSIX: pauses, the process ID and the file calls of
// the all-or-nothing write, with the reason of a failure as a Windows error
// code (GetLastError) and errno's own text (FormatMessageA). A file handle
// is the descriptor.
//
// Ctrl+C (SIGINT, and SIGTERM) ends the process at once with exit code 0,
// except while a file is on its way (from its creation until it is renamed,
// removed, or, written in place, closed whole): that one is finished first,
// so no half-written picture and no temporary file is left.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "../platform.h"

namespace {

constexpr DWORD kOpenExisting = 3;
constexpr DWORD kOpenAlways = 4;
constexpr DWORD kTruncateExisting = 5;

volatile sig_atomic_t g_writing = 0;
volatile sig_atomic_t g_stopAsked = 0;
// The file on its way. A temporary one (named "*.tmp") is done once renamed
// or removed; one written in place of its target once closed after whole
// writes (after a failure, once removed).
int g_file = -1;
bool g_inPlace = false;
bool g_writeFailed = false;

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

// The last failure: its Windows code, and the errno it came from.
DWORD g_lastError = 0;
int g_lastErrno = 0;

// errno and the Windows code of the same reason, both ways.
struct Reason {
  DWORD code;
  int error;
};
constexpr Reason kReasons[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},     {ERROR_PATH_NOT_FOUND, ENOTDIR},
    {ERROR_ACCESS_DENIED, EACCES},      {ERROR_ACCESS_DENIED, EPERM},
    {ERROR_ACCESS_DENIED, EROFS},       {ERROR_ACCESS_DENIED, EISDIR},
    {ERROR_INVALID_HANDLE, EBADF},      {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_WRITE_FAULT, EIO},           {ERROR_DISK_FULL, ENOSPC},
    {ERROR_DISK_FULL, EDQUOT},          {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_INVALID_PARAMETER, EINVAL},  {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
};

bool FolderExists(const char* path) {
  std::string folder = path;
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return true;
  folder.resize(slash == 0 ? 1 : slash);
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Keeps errno as the reason of a failure about path; returns `result`.
template <typename T>
T Failed(T result, const char* path = "") {
  g_lastErrno = errno;
  g_lastError = ERROR_GEN_FAILURE;
  for (const Reason& reason : kReasons) {
    if (reason.error == g_lastErrno) {
      g_lastError = reason.code;
      break;
    }
  }
  // Windows tells a missing folder from a missing file.
  if (g_lastErrno == ENOENT && !FolderExists(path)) g_lastError = ERROR_PATH_NOT_FOUND;
  return result;
}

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
    errno = EINVAL;
    return Failed(INVALID_HANDLE_VALUE);
  }
  BeginWrite();
  int fd;
  do {
    fd = open(lpFileName, O_WRONLY | O_CLOEXEC | flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    Failed(0, lpFileName);
    EndWrite();
    return INVALID_HANDLE_VALUE;
  }
  size_t length = strlen(lpFileName);
  g_file = fd;
  g_inPlace = length < 4 || strcmp(lpFileName + length - 4, ".tmp") != 0;
  g_writeFailed = false;
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED /*lpOverlapped*/) {
  const char* data = static_cast<const char*>(lpBuffer);
  DWORD done = 0;
  while (done < nNumberOfBytesToWrite) {
    ssize_t written = write(Descriptor(hFile), data + done, nNumberOfBytesToWrite - done);
    if (written < 0 && errno == EINTR) continue;
    if (written == 0) errno = ENOSPC;
    if (written <= 0) break;
    done += static_cast<DWORD>(written);
  }
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
  if (done == nNumberOfBytesToWrite) return TRUE;
  if (Descriptor(hFile) == g_file) g_writeFailed = true;
  return Failed(FALSE);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  int fd = Descriptor(hObject);
  bool closed = close(fd) == 0;
  if (fd == g_file) {
    g_file = -1;
    if (closed && g_inPlace && !g_writeFailed) EndWrite();
  }
  return closed ? TRUE : Failed(FALSE);
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  bool moved = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0
                   ? rename(lpExistingFileName, lpNewFileName) == 0
                   : renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName,
                               RENAME_NOREPLACE) == 0;
  if (!moved) return Failed(FALSE, lpNewFileName);
  // A failed rename is followed by the removal of the temporary file.
  EndWrite();
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  bool deleted = unlink(lpFileName) == 0;
  if (!deleted) Failed(0, lpFileName);
  EndWrite();
  return deleted ? TRUE : FALSE;
}

DWORD WINAPI GetLastError(void) { return g_lastError; }

// errno's own text: of the last failure when asked for its code, else of
// the errno that stands for the code.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID /*lpSource*/, DWORD dwMessageId,
                            DWORD /*dwLanguageId*/, LPSTR lpBuffer, DWORD nSize,
                            va_list* /*Arguments*/) {
  int error = dwMessageId == g_lastError ? g_lastErrno : 0;
  for (const Reason& reason : kReasons) {
    if (error == 0 && reason.code == dwMessageId) error = reason.error;
  }
  if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || lpBuffer == nullptr || error == 0) return 0;
  const int length = snprintf(lpBuffer, nSize, "%s", strerror(error));
  return length > 0 && static_cast<DWORD>(length) < nSize ? static_cast<DWORD>(length) : 0;
}
