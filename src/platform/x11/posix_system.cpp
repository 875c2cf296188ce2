// The kernel32 calls on POSIX: pauses, the process ID and the file calls of
// the all-or-nothing write, with the reason of a failure as a Windows error
// code (GetLastError) and errno's own text (FormatMessageA). A file handle
// is the descriptor.
//
// SetConsoleCtrlHandler takes SIGINT (as CTRL_C_EVENT) and SIGTERM (as
// CTRL_BREAK_EVENT) to the program's handler, which runs in the signal
// handler on the main thread, interrupting whatever it was doing; a signal
// the handler does not take gets its default action.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "../host/host_errors.h"
#include "../platform.h"

namespace {

constexpr DWORD kOpenAlways = 4;
constexpr DWORD kTruncateExisting = 5;

// The program's console control handler; set before the signals reach it.
PHANDLER_ROUTINE volatile g_ctrlHandler = nullptr;

void Catch(int signal, void (*action)(int)) {
  struct sigaction how = {};
  how.sa_handler = action;
  how.sa_flags = SA_RESTART;  // a write or a pause the signal interrupts goes on
  sigemptyset(&how.sa_mask);
  sigaction(signal, &how, nullptr);
}

void OnSignal(int signal) {
  const PHANDLER_ROUTINE handler = g_ctrlHandler;
  if (handler != nullptr && handler(signal == SIGINT ? CTRL_C_EVENT : CTRL_BREAK_EVENT)) return;
  // Not taken: the default action, delivered once this handler returns.
  Catch(signal, SIG_DFL);
  raise(signal);
}

int Descriptor(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

// The last failure: its Windows code, and the errno it came from.
DWORD g_lastError = 0;
int g_lastErrno = 0;

// Keeps errno as the reason of a failure about path; returns `result`.
template <typename T>
T Failed(T result, const char* path = "") {
  g_lastErrno = errno;
  g_lastError = host::ErrorFor(g_lastErrno, path);
  return result;
}

// A failed rename keeps MoveFileEx's own code for an existing target.
BOOL MoveFailed(const char* path) {
  Failed(FALSE, path);
  g_lastError = host::MoveErrorFor(g_lastErrno, path);
  return FALSE;
}

// A file with no write permission at all stands for a file with the
// read-only attribute: Windows refuses to write or replace it whoever asks,
// so root is refused here too.
bool IsReadOnlyFile(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0;
}

bool IsLink(const char* path) {
  struct stat info;
  return lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

int OpenFlags(DWORD disposition) {
  switch (disposition) {
    case CREATE_NEW: return O_CREAT | O_EXCL;
    case CREATE_ALWAYS: return O_CREAT | O_TRUNC;
    case OPEN_EXISTING: return 0;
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
  if (IsReadOnlyFile(lpFileName)) {
    errno = EACCES;
    return Failed(INVALID_HANDLE_VALUE, lpFileName);
  }
  int fd;
  do {
    fd = open(lpFileName, O_WRONLY | O_CLOEXEC | flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failed(INVALID_HANDLE_VALUE, lpFileName);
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
  return done == nNumberOfBytesToWrite ? TRUE : Failed(FALSE);
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  return close(Descriptor(hObject)) == 0 ? TRUE : Failed(FALSE);
}

// Replacing a read-only file is refused, as on Windows. So is replacing a
// symbolic link: rename would put the picture in place of the link and leave
// the file it points to as it was, where the write in place that the
// refusal leads to goes through the link, as a plain write does.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (lpNewFileName != nullptr && (IsLink(lpNewFileName) || IsReadOnlyFile(lpNewFileName))) {
    errno = EACCES;
    return Failed(FALSE, lpNewFileName);
  }
  bool moved = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0
                   ? rename(lpExistingFileName, lpNewFileName) == 0
                   : renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName,
                               RENAME_NOREPLACE) == 0;
  return moved ? TRUE : MoveFailed(lpNewFileName);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  return unlink(lpFileName) == 0 ? TRUE : Failed(FALSE, lpFileName);
}

// One handler, the program's; a null one (ignore Ctrl+C) is not needed.
BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
  if (HandlerRoutine == nullptr || (!Add && HandlerRoutine != g_ctrlHandler)) {
    errno = EINVAL;
    return Failed(FALSE);
  }
  g_ctrlHandler = Add ? HandlerRoutine : nullptr;
  Catch(SIGINT, Add ? OnSignal : SIG_DFL);
  Catch(SIGTERM, Add ? OnSignal : SIG_DFL);
  return TRUE;
}

// Safe in a signal handler; standard output is flushed before every pause.
void WINAPI ExitProcess(UINT uExitCode) { _exit(static_cast<int>(uExitCode)); }

DWORD WINAPI GetLastError(void) { return g_lastError; }

// errno's own text: of the last failure when asked for its code, else of
// the errno that stands for the code.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID /*lpSource*/, DWORD dwMessageId,
                            DWORD /*dwLanguageId*/, LPSTR lpBuffer, DWORD nSize,
                            va_list* /*Arguments*/) {
  const int error = dwMessageId == g_lastError ? g_lastErrno : host::ErrnoFor(dwMessageId);
  if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || lpBuffer == nullptr || error == 0) return 0;
  const int length = snprintf(lpBuffer, nSize, "%s", strerror(error));
  return length > 0 && static_cast<DWORD>(length) < nSize ? static_cast<DWORD>(length) : 0;
}
