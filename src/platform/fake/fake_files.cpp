// The file calls of the fake desktop, on the host's real file system: the
// program's output files are real files that tests read back, and a test
// may hold one open as another program would (CreateFileA with its own
// access and sharing).
//
// The rules of Windows that are kept:
// - sharing: a file open with some access can be opened again only with a
//   sharing mode that allows that access, and only for access its sharing
//   mode allows (FILE_SHARE_READ, FILE_SHARE_WRITE); CREATE_ALWAYS checks
//   before it empties the file;
// - a file open without FILE_SHARE_DELETE can be neither renamed nor
//   deleted, nor replaced by a rename, while it is open;
// - a name of MAX_PATH characters or more is refused, as the ANSI calls do;
// - LimitDiskSpace counts the bytes written, as a full disk would;
// - a folder can't be opened as a file, and only a plain file can be
//   replaced; opening never waits for a pipe's other end;
// - ReplaceFileA gives the new file the replaced one's attributes and
//   security (here: its mode, owner and group);
// - rand_s gives what QueueRandom queued, then a fixed sequence;
// - every failure sets what GetLastError gives, with the code Windows uses.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "fake_state.h"
#include "platform/host/host_errors.h"
#include "platform/host/host_files.h"

namespace fake {

using detail::Fail;
using detail::Id;
using detail::S;

namespace {

detail::OpenFile* FindFile(HANDLE handle) {
  auto found = S().files.find(Id(handle));
  return found == S().files.end() ? nullptr : &found->second;
}

bool SameFile(const detail::OpenFile& file, const struct stat& target) {
  struct stat held;
  return fstat(file.fd, &held) == 0 && held.st_dev == target.st_dev &&
         held.st_ino == target.st_ino;
}

// Whether the file at path is open with access or sharing that a new open
// with this access and sharing would clash with.
bool SharingClash(const char* path, DWORD access, DWORD share) {
  struct stat target;
  if (stat(path, &target) != 0) return false;
  const auto denies = [](DWORD wanted, DWORD allowed) {
    return ((wanted & GENERIC_READ) != 0 && (allowed & FILE_SHARE_READ) == 0) ||
           ((wanted & GENERIC_WRITE) != 0 && (allowed & FILE_SHARE_WRITE) == 0);
  };
  for (const auto& entry : S().files) {
    const detail::OpenFile& held = entry.second;
    if (SameFile(held, target) && (denies(held.access, share) || denies(access, held.share))) {
      return true;
    }
  }
  return false;
}

// Whether one of our handles holds the file at path open without letting it
// be deleted.
bool HeldOpen(const char* path) {
  struct stat target;
  if (stat(path, &target) != 0) return false;
  for (const auto& entry : S().files) {
    if (SameFile(entry.second, target) && (entry.second.share & FILE_SHARE_DELETE) == 0) {
      return true;
    }
  }
  return false;
}

bool TooLong(const char* path) { return strlen(path) >= static_cast<size_t>(MAX_PATH); }

// Whether path's folder takes no new names (RefuseNewFilesIn).
bool InClosedFolder(const char* path) {
  const std::string name = path;
  const size_t slash = name.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
  const std::vector<std::string>& closed = S().closedFolders;
  return std::find(closed.begin(), closed.end(), folder) != closed.end();
}

int OpenFlags(DWORD access, DWORD disposition) {
  const bool reads = (access & GENERIC_READ) != 0;
  const bool writes = (access & GENERIC_WRITE) != 0;
  // No access at all: a handle to ask about the file, nothing more.
  if (!reads && !writes) return disposition == OPEN_EXISTING ? O_PATH | O_CLOEXEC : -1;
  int flags = (reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY) | O_CLOEXEC;
  if (disposition == CREATE_ALWAYS) return flags | O_CREAT | O_TRUNC;
  if (disposition == CREATE_NEW) return flags | O_CREAT | O_EXCL;
  if (disposition == OPEN_EXISTING) return flags;
  return -1;
}

// Writes all of size bytes, or stops at an error; returns the bytes written.
size_t WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Opens without waiting for a pipe's reader, then blocks as usual.
int OpenNow(const char* path, int flags) {
  if ((flags & O_PATH) != 0) return open(path, flags);
  const int fd = open(path, flags | O_NONBLOCK, 0666);
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

bool IsFolder(const char* path) {
  struct stat info;
  return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// What may be replaced: nothing, a plain file or a link.
bool Replaceable(const char* path) {
  struct stat info;
  return lstat(path, &info) != 0 || S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

// The random numbers rand_s hands out.
std::vector<uint32_t> g_random;
uint32_t g_sequence = 0;

uint32_t NextRandom() {
  if (!g_random.empty()) {
    const uint32_t value = g_random.front();
    g_random.erase(g_random.begin());
    return value;
  }
  g_sequence += 0x9E3779B9u;
  return g_sequence;
}

}  // namespace

namespace detail {

void CloseFiles() {
  for (const auto& entry : S().files) close(entry.second.fd);
  S().files.clear();
}

void ResetFiles() {
  CloseFiles();
  g_random.clear();
  g_sequence = 0;
}

}  // namespace detail

void LimitDiskSpace(uint64_t bytes) { S().diskSpace = bytes; }

void RefuseNewFilesIn(const std::string& folder) {
  std::string name = folder;
  while (!name.empty() && name.back() == '/') name.pop_back();
  S().closedFolders.push_back(name);
}

int OpenFiles() { return static_cast<int>(S().files.size()); }

void QueueRandom(const std::vector<uint32_t>& values) {
  g_random.insert(g_random.end(), values.begin(), values.end());
}

}  // namespace fake

// ---- kernel32 files --------------------------------------------------------

using fake::detail::Call;
using fake::detail::Fail;
using fake::detail::Id;
using fake::detail::S;

HANDLE WINAPI CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  (void)lpSecurityAttributes;
  (void)hTemplateFile;
  if (Call("CreateFileA", lpFileName, dwDesiredAccess, dwShareMode, dwCreationDisposition,
           dwFlagsAndAttributes)) {
    return INVALID_HANDLE_VALUE;
  }
  const int flags = fake::OpenFlags(dwDesiredAccess, dwCreationDisposition);
  if (lpFileName == nullptr || flags < 0) return Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (fake::TooLong(lpFileName)) return Fail(ERROR_FILENAME_EXCED_RANGE, INVALID_HANDLE_VALUE);
  struct stat existing;
  const bool exists = lstat(lpFileName, &existing) == 0;
  if (dwCreationDisposition == CREATE_NEW && exists) {
    return Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
  }
  if (!exists && (flags & O_CREAT) != 0 && fake::InClosedFolder(lpFileName)) {
    return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }
  if (fake::IsFolder(lpFileName)) return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  if ((flags & O_PATH) == 0 && fake::SharingClash(lpFileName, dwDesiredAccess, dwShareMode)) {
    return Fail(ERROR_SHARING_VIOLATION, INVALID_HANDLE_VALUE);
  }
  const int fd = fake::OpenNow(lpFileName, flags);
  if (fd < 0) return Fail(host::ErrorFor(errno, lpFileName), INVALID_HANDLE_VALUE);
  fake::detail::State& state = S();
  const intptr_t id = state.nextFile;
  state.nextFile += 4;
  state.files[id] = fake::detail::OpenFile{fd, dwDesiredAccess, dwShareMode};
  return fake::detail::Handle<void>(id);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  (void)lpOverlapped;
  if (Call("WriteFile", hFile, nNumberOfBytesToWrite)) return FALSE;
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  const fake::detail::OpenFile* file = fake::FindFile(hFile);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (lpBuffer == nullptr && nNumberOfBytesToWrite > 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if ((file->access & GENERIC_WRITE) == 0) return Fail(ERROR_ACCESS_DENIED, FALSE);
  fake::detail::State& state = S();
  const size_t fits =
      static_cast<size_t>(std::min<uint64_t>(nNumberOfBytesToWrite, state.diskSpace));
  const size_t written = fake::WriteAll(file->fd, static_cast<const char*>(lpBuffer), fits);
  if (state.diskSpace != UINT64_MAX) state.diskSpace -= written;
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = static_cast<DWORD>(written);
  if (written == nNumberOfBytesToWrite) return TRUE;
  return Fail(written < fits ? host::ErrorFor(errno, "") : ERROR_DISK_FULL, FALSE);
}

// The one call that still acts when made to fail: like close(2) after an
// I/O error, the handle is gone all the same, so a program that handles the
// failure can still leave nothing open.
BOOL WINAPI CloseHandle(HANDLE hObject) {
  const bool failing = Call("CloseHandle", hObject);
  const fake::detail::OpenFile* file = fake::FindFile(hObject);
  if (file == nullptr) return Fail(ERROR_INVALID_HANDLE, FALSE);
  const int result = close(file->fd);
  const int error = errno;
  S().files.erase(Id(hObject));
  if (failing) return FALSE;
  return result == 0 ? TRUE : Fail(host::ErrorFor(error, ""), FALSE);
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (Call("MoveFileExA", lpExistingFileName, lpNewFileName, dwFlags)) return FALSE;
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  if (fake::TooLong(lpExistingFileName) || fake::TooLong(lpNewFileName)) {
    return Fail(ERROR_FILENAME_EXCED_RANGE, FALSE);
  }
  struct stat existing;
  if ((dwFlags & MOVEFILE_REPLACE_EXISTING) == 0 && lstat(lpNewFileName, &existing) == 0) {
    return Fail(host::MoveErrorFor(EEXIST, lpNewFileName), FALSE);
  }
  if (fake::HeldOpen(lpExistingFileName) || fake::HeldOpen(lpNewFileName)) {
    return Fail(ERROR_SHARING_VIOLATION, FALSE);
  }
  if (fake::InClosedFolder(lpExistingFileName) || fake::InClosedFolder(lpNewFileName) ||
      !fake::Replaceable(lpNewFileName)) {
    return Fail(ERROR_ACCESS_DENIED, FALSE);
  }
  if (rename(lpExistingFileName, lpNewFileName) == 0) return TRUE;
  const int error = errno;
  // rename(2) names the file it could not find; Windows says which one.
  const char* about = error == ENOENT && access(lpExistingFileName, F_OK) == 0 ? lpNewFileName
                                                                            : lpExistingFileName;
  return Fail(host::MoveErrorFor(error, about), FALSE);
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (Call("DeleteFileA", lpFileName)) return FALSE;
  if (lpFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (fake::TooLong(lpFileName)) return Fail(ERROR_FILENAME_EXCED_RANGE, FALSE);
  if (fake::HeldOpen(lpFileName)) return Fail(ERROR_SHARING_VIOLATION, FALSE);
  if (fake::InClosedFolder(lpFileName)) return Fail(ERROR_ACCESS_DENIED, FALSE);
  if (unlink(lpFileName) == 0) return TRUE;
  return Fail(host::ErrorFor(errno, lpFileName), FALSE);
}

BOOL WINAPI ReplaceFileA(LPCSTR lpReplacedFileName, LPCSTR lpReplacementFileName,
                         LPCSTR lpBackupFileName, DWORD dwReplaceFlags, LPVOID lpExclude,
                         LPVOID lpReserved) {
  (void)lpExclude;
  (void)lpReserved;
  if (Call("ReplaceFileA", lpReplacedFileName, lpReplacementFileName, lpBackupFileName,
           dwReplaceFlags)) {
    return FALSE;
  }
  if (lpReplacedFileName == nullptr || lpReplacementFileName == nullptr ||
      lpBackupFileName != nullptr) {
    return Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  if (fake::TooLong(lpReplacedFileName) || fake::TooLong(lpReplacementFileName)) {
    return Fail(ERROR_FILENAME_EXCED_RANGE, FALSE);
  }
  struct stat replaced;
  if (stat(lpReplacedFileName, &replaced) != 0 || access(lpReplacementFileName, F_OK) != 0) {
    return Fail(ERROR_FILE_NOT_FOUND, FALSE);
  }
  if (fake::HeldOpen(lpReplacedFileName) || fake::HeldOpen(lpReplacementFileName)) {
    return Fail(ERROR_UNABLE_TO_REMOVE_REPLACED, FALSE);
  }
  if (fake::InClosedFolder(lpReplacedFileName) || !fake::Replaceable(lpReplacedFileName) ||
      !S_ISREG(replaced.st_mode)) {
    return Fail(ERROR_ACCESS_DENIED, FALSE);
  }
  if (chmod(lpReplacementFileName, replaced.st_mode & 07777) != 0 ||
      chown(lpReplacementFileName, replaced.st_uid, replaced.st_gid) != 0 ||
      rename(lpReplacementFileName, lpReplacedFileName) != 0) {
    return Fail(host::ErrorFor(errno, lpReplacedFileName), FALSE);
  }
  return TRUE;
}

DWORD WINAPI GetFileType(HANDLE hFile) {
  if (Call("GetFileType", hFile)) return FILE_TYPE_UNKNOWN;
  const fake::detail::OpenFile* file = fake::FindFile(hFile);
  struct stat info;
  if (file == nullptr || fstat(file->fd, &info) != 0) {
    return Fail(ERROR_INVALID_HANDLE, FILE_TYPE_UNKNOWN);
  }
  const DWORD type = host::FileTypeOf(info.st_mode);
  return type != FILE_TYPE_UNKNOWN ? type : Fail(0, FILE_TYPE_UNKNOWN);
}

BOOL WINAPI GetFileInformationByHandle(HANDLE hFile,
                                       LPBY_HANDLE_FILE_INFORMATION lpFileInformation) {
  if (Call("GetFileInformationByHandle", hFile)) return FALSE;
  const fake::detail::OpenFile* file = fake::FindFile(hFile);
  struct stat info;
  if (file == nullptr || fstat(file->fd, &info) != 0) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (lpFileInformation == nullptr) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  host::FileInformationOf(info, *lpFileInformation);
  return TRUE;
}

errno_t WINAPI rand_s(unsigned int* randomValue) {
  if (Call("rand_s") || randomValue == nullptr) return EINVAL;
  *randomValue = fake::NextRandom();
  return 0;
}
