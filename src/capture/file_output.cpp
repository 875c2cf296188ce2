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

bool Fits(int length, size_t limit) { return length >= 0 && static_cast<size_t>(length) < limit; }

// The temporary file sits beside the target, named after it so that a
// leftover says what it was for. Where that name would pass the path limit
// that the target itself still meets, a short name in the same folder
// serves instead.
bool MakeTemporaryName(const char* path, char (&temporary)[MAX_PATH]) {
  unsigned long process = static_cast<unsigned long>(GetCurrentProcessId());
  if (Fits(snprintf(temporary, sizeof temporary, "%s.%lu.tmp", path, process), sizeof temporary)) {
    return true;
  }
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '\\' || *at == '/' || *at == ':') name = at + 1;
  }
  int folder = static_cast<int>(name - path);
  return Fits(snprintf(temporary, sizeof temporary, "%.*s~px%lx.tmp", folder, path, process),
              sizeof temporary);
}

}  // namespace

bool WriteFileWhole(const char* path, const void* data, size_t size) {
  char temporary[MAX_PATH];
  if (!MakeTemporaryName(path, temporary)) return false;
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
