#include "file_output.h"

#include <cstdint>
#include <cstdio>

#include "platform/platform.h"

namespace {

bool WriteAll(HANDLE file, const void* data, size_t size) {
  // The image block always fits one 32-bit write: sizing refuses larger ones.
  if (size > UINT32_MAX) return false;
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) != 0 &&
         written == size;
}

}  // namespace

bool WriteFileWhole(const char* path, const void* data, size_t size) {
  char temporary[MAX_PATH + 32];
  int length = snprintf(temporary, sizeof temporary, "%s.%lu.tmp", path,
                        static_cast<unsigned long>(GetCurrentProcessId()));
  if (length < 0 || static_cast<size_t>(length) >= sizeof temporary) return false;
  HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool written = WriteAll(file, data, size);
  bool closed = CloseHandle(file) != 0;
  if (written && closed && MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
    return true;
  }
  DeleteFileA(temporary);
  return false;
}
