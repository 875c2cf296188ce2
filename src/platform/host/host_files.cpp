#include "host_files.h"

namespace host {

DWORD FileTypeOf(mode_t mode) {
  if (S_ISREG(mode) || S_ISDIR(mode)) return FILE_TYPE_DISK;
  if (S_ISFIFO(mode) || S_ISSOCK(mode)) return FILE_TYPE_PIPE;
  if (S_ISCHR(mode)) return FILE_TYPE_CHAR;
  return FILE_TYPE_UNKNOWN;
}

void FileInformationOf(const struct stat& info, BY_HANDLE_FILE_INFORMATION& out) {
  out = BY_HANDLE_FILE_INFORMATION{};
  out.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  out.dwVolumeSerialNumber = static_cast<DWORD>(info.st_dev);
  const uint64_t size = static_cast<uint64_t>(info.st_size);
  out.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  out.nFileSizeLow = static_cast<DWORD>(size);
  out.nNumberOfLinks = static_cast<DWORD>(info.st_nlink);
  const uint64_t index = static_cast<uint64_t>(info.st_ino);
  out.nFileIndexHigh = static_cast<DWORD>(index >> 32);
  out.nFileIndexLow = static_cast<DWORD>(index);
}

}  // namespace host
