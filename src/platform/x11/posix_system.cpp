// The kernel32 calls on POSIX: pauses, the process ID and the file calls of
// the all-or-nothing write, with the reason of a failure as a Windows error
// code (GetLastError) and errno's own text (FormatMessageA). A file handle
// is the descriptor.
//
// SetConsoleCtrlHandler takes SIGINT (as CTRL_C_EVENT) and the other
// signals that end a process by default and can be caught (as
// CTRL_BREAK_EVENT) to the program's handler on a thread of its own, one
// per signal, as the Windows console calls it: the handler can then wait
// for a write that hangs in the kernel (a stalled network or FUSE file)
// and end the process while it still hangs, and a second signal reaches it
// while the first one waits. The signals stay blocked on every other
// thread, so a broken pipe or a file too large fails its call instead.
// Without a thread the handler runs in the signal handler on the main
// thread, interrupting whatever it was doing. A signal the handler does not
// take gets its default action.
//
// The file calls refuse what a shared folder may hold in wait: a new file
// (CREATE_NEW) is made exclusively, following no link, and readable by its
// owner alone until it replaces its target (ReplaceFileA takes the old
// file's mode, owner and group, MoveFileExA gives a new name the umask's
// mode); an open never waits for a pipe's reader; in a world-writable
// sticky folder a link that belongs to neither us nor the folder's owner is
// not followed, as the kernel's protected_symlinks would have it.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "../host/host_errors.h"
#include "../host/host_text.h"
#include "../host/host_files.h"
#include "../platform.h"
#include "x11_display.h"

namespace {

constexpr DWORD kOpenAlways = 4;
constexpr DWORD kTruncateExisting = 5;

// The signals whose default action ends the process and that may be caught:
// a hang-up, a timer, a broken pipe or a user's signal must not cut a
// picture short any more than Ctrl+C does.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

// The program's console control handler; set before the signals reach it.
PHANDLER_ROUTINE volatile g_ctrlHandler = nullptr;
// Whether this thread is one that a signal was delivered on.
thread_local bool t_signalThread = false;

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
  // Not taken: the default action, delivered once this handler returns
  // (to this thread, which may be the one that waited for it).
  Catch(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(signal);
}

sigset_t EndingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kEndingSignals) sigaddset(&set, signal);
  return set;
}

// A blocked signal's action: it is caught, not ignored, so that a signal
// ignored when the program started is taken too.
void Waited(int /*signal*/) {}

void* Deliver(void* signal) {
  t_signalThread = true;
  OnSignal(static_cast<int>(reinterpret_cast<intptr_t>(signal)));
  return nullptr;
}

bool StartThread(void* (*run)(void*), void* argument) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, run, argument) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

// Each signal on a thread of its own; on this one should none start.
void* Listen(void* /*unused*/) {
  const sigset_t set = EndingSet();
  for (;;) {
    int signal = 0;
    if (sigwait(&set, &signal) != 0) continue;
    void* argument = reinterpret_cast<void*>(static_cast<intptr_t>(signal));
    if (!StartThread(Deliver, argument)) Deliver(argument);
  }
  return nullptr;
}

bool g_listening = false;

// Blocks the signals on this thread (and the threads it starts) and has
// them waited for; false when no thread could be started.
bool ListenForSignals() {
  const sigset_t set = EndingSet();
  // Blocked before they are caught: one that came in between would reach
  // Waited and be lost, and the run would go on.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  for (int signal : kEndingSignals) Catch(signal, Waited);
  if (g_listening || StartThread(Listen, nullptr)) return g_listening = true;
  // Caught by the handler before they come through, for the same reason.
  for (int signal : kEndingSignals) Catch(signal, OnSignal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  return false;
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

std::string FolderOf(const char* path) {
  std::string folder = path;
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return ".";
  folder.resize(slash == 0 ? 1 : slash);
  return folder;
}

// A link planted by another user in a folder everyone may write to.
bool IsForeignLink(const char* path) {
  struct stat link, folder;
  if (lstat(path, &link) != 0 || !S_ISLNK(link.st_mode)) return false;
  if (stat(FolderOf(path).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  return shared && link.st_uid != geteuid() && link.st_uid != folder.st_uid;
}

// What may be replaced: nothing, or a plain file (not a link, see above).
bool Replaceable(const char* path) {
  struct stat info;
  return lstat(path, &info) != 0 || S_ISREG(info.st_mode);
}

int OpenFlags(DWORD disposition) {
  switch (disposition) {
    case CREATE_NEW: return O_CREAT | O_EXCL | O_NOFOLLOW;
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

// Opens without waiting for a pipe's reader, then blocks as usual.
int OpenNow(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(path, flags | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && (flags & O_PATH) == 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// GENERIC_WRITE to write; no access at all to ask about the file.
HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/,
                          DWORD dwCreationDisposition, DWORD /*dwFlagsAndAttributes*/,
                          HANDLE /*hTemplateFile*/) {
  int flags = OpenFlags(dwCreationDisposition);
  const bool asks = dwDesiredAccess == 0 && dwCreationDisposition == OPEN_EXISTING;
  if (lpFileName == nullptr || flags < 0 || (dwDesiredAccess != GENERIC_WRITE && !asks)) {
    errno = EINVAL;
    return Failed(INVALID_HANDLE_VALUE);
  }
  if ((!asks && IsReadOnlyFile(lpFileName)) || IsForeignLink(lpFileName)) {
    errno = EACCES;
    return Failed(INVALID_HANDLE_VALUE, lpFileName);
  }
  // A file no one else is to open is no one else's to read either.
  const mode_t mode = (dwShareMode & (FILE_SHARE_READ | FILE_SHARE_WRITE)) == 0 ? 0600 : 0666;
  int fd = OpenNow(lpFileName, (asks ? O_PATH : O_WRONLY | flags) | O_CLOEXEC, mode);
  if (fd < 0) return Failed(INVALID_HANDLE_VALUE, lpFileName);
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd));
}

DWORD WINAPI GetFileType(HANDLE hFile) {
  struct stat info;
  if (fstat(Descriptor(hFile), &info) != 0) return Failed(FILE_TYPE_UNKNOWN);
  const DWORD type = host::FileTypeOf(info.st_mode);
  if (type == FILE_TYPE_UNKNOWN) g_lastError = 0;
  return type;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                       LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  struct stat info;
  if (lpFileInformation == nullptr) {
    errno = EINVAL;
    return Failed(FALSE);
  }
  if (fstat(Descriptor(hFile), &info) != 0) return Failed(FALSE);
  host::FileInformationOf(info, *lpFileInformation);
  return TRUE;
}

errno_t WINAPI rand_s(unsigned int* randomValue) {
  if (randomValue == nullptr) return EINVAL;
  unsigned int value = 0;
  ssize_t got;
  do {
    got = getrandom(&value, sizeof value, 0);
  } while (got < 0 && errno == EINTR);
  // Four bytes come whole once the pool is ready (getrandom(2)).
  if (got != static_cast<ssize_t>(sizeof value)) return got < 0 ? errno : EIO;
  *randomValue = value;
  return 0;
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
// refusal leads to goes through the link, as a plain write does. Anything
// but a plain file (a pipe, a device) is not replaced either.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (lpNewFileName != nullptr && (!Replaceable(lpNewFileName) || IsReadOnlyFile(lpNewFileName))) {
    errno = EACCES;
    return Failed(FALSE, lpNewFileName);
  }
  // A new name gets the mode any new file would.
  struct stat there;
  if (lpNewFileName != nullptr && lstat(lpNewFileName, &there) != 0) {
    const mode_t mask = umask(0);
    umask(mask);
    chmod(lpExistingFileName, 0666 & ~mask);
  }
  bool moved = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0
                   ? rename(lpExistingFileName, lpNewFileName) == 0
                   : renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName,
                               RENAME_NOREPLACE) == 0;
  return moved ? TRUE : MoveFailed(lpNewFileName);
}

// The replacement takes the replaced file's access rights and, where the
// system lets us, its owner and group (root may; others keep the group
// when they belong to it). Set-user and set-group bits are not taken over.
bool TakeOver(int replacement, const struct stat& replaced) {
  if (fchmod(replacement, replaced.st_mode & 0777) != 0) return false;
  if (fchown(replacement, replaced.st_uid, replaced.st_gid) == 0) return true;
  return fchown(replacement, static_cast<uid_t>(-1), replaced.st_gid) == 0 || errno == EPERM;
}

BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName,
                         LPCSTR lpBackupFileName, DWORD /*dwReplaceFlags*/, LPVOID /*lpExclude*/,
                         LPVOID /*lpReserved*/) {
  struct stat replaced;
  if (lpReplacedFileName == nullptr || lpReplacementFileName == nullptr ||
      lpBackupFileName != nullptr) {
    errno = EINVAL;
    return Failed(FALSE);
  }
  if (lstat(lpReplacedFileName, &replaced) != 0) return Failed(FALSE, lpReplacedFileName);
  if (!S_ISREG(replaced.st_mode) || IsReadOnlyFile(lpReplacedFileName)) {
    errno = EACCES;
    return Failed(FALSE, lpReplacedFileName);
  }
  int replacement = open(lpReplacementFileName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (replacement < 0) return Failed(FALSE, lpReplacementFileName);
  const bool taken = TakeOver(replacement, replaced);
  const int error = errno;
  close(replacement);
  errno = error;
  if (!taken) return Failed(FALSE, lpReplacementFileName);
  return rename(lpReplacementFileName, lpReplacedFileName) == 0
             ? TRUE
             : Failed(FALSE, lpReplacedFileName);
}

namespace {

// A signal's thread that removes a file gives a write up that may hang: the
// unlink would wait for that write, which holds the file. As Windows
// removes a file whose handles are open once they close, a child process
// removes it once this process, and with it the write, has ended.
BOOL RemoveOnceEnded(const char* path) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return Failed(FALSE);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[1]);
    char byte;
    while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    unlink(path);
    _exit(0);
  }
  close(ends[0]);
  if (child > 0) return TRUE;  // ends[1] stays open until this process ends
  close(ends[1]);
  return Failed(FALSE);
}

}  // namespace

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (t_signalThread && lpFileName != nullptr) return RemoveOnceEnded(lpFileName);
  return unlink(lpFileName) == 0 ? TRUE : Failed(FALSE, lpFileName);
}

// One handler, the program's; a null one (ignore Ctrl+C) is not needed.
BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
  if (HandlerRoutine == nullptr || (!Add && HandlerRoutine != g_ctrlHandler)) {
    errno = EINVAL;
    return Failed(FALSE);
  }
  g_ctrlHandler = Add ? HandlerRoutine : nullptr;
  if (Add && ListenForSignals()) return TRUE;
  for (int signal : kEndingSignals) Catch(signal, Add ? OnSignal : SIG_DFL);
  if (!Add) {
    const sigset_t set = EndingSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
  return TRUE;
}

// Safe in a signal handler; standard output is flushed before every pause.
void WINAPI ExitProcess(UINT uExitCode) { _exit(static_cast<int>(uExitCode)); }

DWORD WINAPI GetLastError(void) { return g_lastError; }

void x11::SetLastFailure(DWORD code) {
  g_lastErrno = 0;
  g_lastError = code;
}

// Natively the program's code page is UTF-8.
int WINAPI WideCharToMultiByte(UINT /*CodePage*/, DWORD /*dwFlags*/, LPCWCH lpWideCharStr,
                               int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                               LPCCH /*lpDefaultChar*/, LPBOOL /*lpUsedDefaultChar*/) {
  int made = host::WideToBytes(true, lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte);
  if (made == 0) x11::SetLastFailure(ERROR_INSUFFICIENT_BUFFER);
  return made;
}

DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  const char* value = lpName != nullptr ? getenv(lpName) : nullptr;
  if (value == nullptr) {
    errno = ENOENT;
    return Failed(DWORD{0});
  }
  size_t length = strlen(value);
  if (lpBuffer == nullptr || length >= nSize) return static_cast<DWORD>(length + 1);
  memcpy(lpBuffer, value, length + 1);
  return static_cast<DWORD>(length);
}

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
