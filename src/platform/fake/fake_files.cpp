// The file calls of the fake desktop, on the host's real file system: the
// program's output files are real files that tests read back.
//
// Two rules of Windows are kept: a file opened without FILE_SHARE_DELETE
// can be neither renamed nor deleted, nor replaced by a rename, while it is
// open; and LimitDiskSpace counts the bytes written, as a full disk would.
// Only writing is modelled: CreateFileA without GENERIC_WRITE fails.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "fake_state.h"

namespace fake {

using detail::Id;
using detail::S;

namespace {


detail::OpenFile* FindFile(HANDLE handle) {
  auto found = S().files.find(Id(handle));
  return found == S().files.end() ? nullptr : &found->second;
}

// Whether one of our handles holds the file at path open without letting it
// be deleted.
bool HeldOpen(const char* path) {
  struct stat target;
  if (stat(path, &target) != 0) return false;
  for (const auto& entry : S().files) {
    struct stat held;
    if (fstat(entry.second.fd, &held) == 0 && held.st_dev == target.st_dev &&
        held.st_ino == target.st_ino && (entry.second.share & FILE_SHARE_DELETE) == 0) {
      return true;
    }
  }
  return false;
}

int OpenFlags(DWORD access, DWORD disposition) {
  int flags = (access & GENERIC_READ) != 0 ? O_RDWR : O_WRONLY;
  flags |= O_CREAT | O_CLOEXEC;
  if (disposition == CREATE_ALWAYS) return flags | O_TRUNC;
  if (disposition == CREATE_NEW) return flags | O_EXCL;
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

}  // namespace

namespace detail {

void ResetFiles() {
  for (const auto& entry : S().files) close(entry.second.fd);
  S().files.clear();
}

}  // namespace detail

void LimitDiskSpace(uint64_t bytes) { S().diskSpace = bytes; }

int OpenFiles() { return static_cast<int>(S().files.size()); }

}  // namespace fake

// ---- kernel32 files --------------------------------------------------------

using fake::detail::Call;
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
  if (lpFileName == nullptr || (dwDesiredAccess & GENERIC_WRITE) == 0 || flags < 0) {
    return INVALID_HANDLE_VALUE;
  }
  const int fd = open(lpFileName, flags, 0666);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  fake::detail::State& state = S();
  const intptr_t id = state.nextFile;
  state.nextFile += 4;
  state.files[id] = fake::detail::OpenFile{fd, dwShareMode};
  return fake::detail::Handle<void>(id);
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite,
                      LPDWORD lpNumberOfBytesWritten, LPOVERLAPPED lpOverlapped) {
  (void)lpOverlapped;
  if (Call("WriteFile", hFile, nNumberOfBytesToWrite)) return FALSE;
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  const fake::detail::OpenFile* file = fake::FindFile(hFile);
  if (file == nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)) return FALSE;
  fake::detail::State& state = S();
  const size_t fits =
      static_cast<size_t>(std::min<uint64_t>(nNumberOfBytesToWrite, state.diskSpace));
  const size_t written = fake::WriteAll(file->fd, static_cast<const char*>(lpBuffer), fits);
  if (state.diskSpace != UINT64_MAX) state.diskSpace -= written;
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = static_cast<DWORD>(written);
  return written == nNumberOfBytesToWrite ? TRUE : FALSE;
}

// The one call that still acts when made to fail: like close(2) after an
// I/O error, the handle is gone all the same, so a program that handles the
// failure can still leave nothing open.
BOOL WINAPI CloseHandle(HANDLE hObject) {
  const bool failing = Call("CloseHandle", hObject);
  const fake::detail::OpenFile* file = fake::FindFile(hObject);
  if (file == nullptr) return FALSE;
  const int result = close(file->fd);
  S().files.erase(Id(hObject));
  return result == 0 && !failing ? TRUE : FALSE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (Call("MoveFileExA", lpExistingFileName, lpNewFileName, dwFlags)) return FALSE;
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr) return FALSE;
  if (fake::HeldOpen(lpExistingFileName) || fake::HeldOpen(lpNewFileName)) return FALSE;
  struct stat existing;
  if ((dwFlags & MOVEFILE_REPLACE_EXISTING) == 0 && lstat(lpNewFileName, &existing) == 0) {
    return FALSE;
  }
  return rename(lpExistingFileName, lpNewFileName) == 0 ? TRUE : FALSE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  if (Call("DeleteFileA", lpFileName)) return FALSE;
  if (lpFileName == nullptr || fake::HeldOpen(lpFileName)) return FALSE;
  return unlink(lpFileName) == 0 ? TRUE : FALSE;
}
