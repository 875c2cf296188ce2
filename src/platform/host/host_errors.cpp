#include "host_errors.h"

#include <errno.h>
#include <sys/stat.h>

#include <string>

namespace host {

namespace {

// An errno and the Windows code of the same reason. The first row of an
// errno gives its code, the first row of a code its errno.
struct Reason {
  int error;
  DWORD code;
};
constexpr Reason kReasons[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND},     {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},      {EPERM, ERROR_ACCESS_DENIED},
    {EROFS, ERROR_ACCESS_DENIED},       {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
    {EIO, ERROR_WRITE_FAULT},           {ENOSPC, ERROR_DISK_FULL},
    {EDQUOT, ERROR_DISK_FULL},          {EEXIST, ERROR_FILE_EXISTS},
    {EEXIST, ERROR_ALREADY_EXISTS},     {EINVAL, ERROR_INVALID_PARAMETER},
    {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
};

}  // namespace

bool FolderExists(const char* path) {
  std::string folder = path;
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) return true;
  folder.resize(slash == 0 ? 1 : slash);
  struct stat info;
  return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

DWORD ErrorFor(int error, const char* path) {
  // Windows tells a missing folder from a missing file.
  if (error == ENOENT && !FolderExists(path)) return ERROR_PATH_NOT_FOUND;
  for (const Reason& reason : kReasons) {
    if (reason.error == error) return reason.code;
  }
  return ERROR_GEN_FAILURE;
}

DWORD MoveErrorFor(int error, const char* path) {
  return error == EEXIST ? ERROR_ALREADY_EXISTS : ErrorFor(error, path);
}

int ErrnoFor(DWORD code) {
  for (const Reason& reason : kReasons) {
    if (reason.code == code) return reason.error;
  }
  return 0;
}

}  // namespace host
