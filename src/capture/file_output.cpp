#include "file_output.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "interrupt.h"

namespace {

// The reason of the call that just failed. A failure the system gives no
// reason for (a write that stopped short) counts as a write fault.
DWORD Reason() {
  DWORD error = GetLastError();
  return error != 0 ? error : ERROR_WRITE_FAULT;
}

// A write may stop short without failing (Wine's does on a full disk); the
// next one then says why.
bool WriteAll(HANDLE file, const void* data, size_t size) {
  // The image block always fits one 32-bit write: sizing refuses larger ones.
  if (size > UINT32_MAX) return false;
  const char* at = static_cast<const char*>(data);
  for (DWORD left = static_cast<DWORD>(size); left > 0;) {
    DWORD written = 0;
    if (WriteFile(file, at, left, &written, nullptr) == 0 || written == 0 || written > left) {
      return false;
    }
    at += written;
    left -= written;
  }
  return true;
}

// Writes and closes; failure gets the reason of the first step that failed.
bool WriteAndClose(HANDLE file, const void* data, size_t size, DWORD& failure) {
  bool written = WriteAll(file, data, size);
  if (!written) failure = Reason();
  bool closed = CloseHandle(file) != 0;
  if (written && !closed) failure = Reason();
  return written && closed;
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

// The plain write: the target itself is emptied and written, sharing it
// with programs that hold it open for reading or writing. What could not be
// written whole is removed, so that no half picture stays under its name.
bool WriteInPlace(const char* path, const void* data, size_t size, DWORD& failure) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failure = Reason();
    return false;
  }
  if (WriteAndClose(file, data, size, failure)) return true;
  DeleteFileA(path);
  return false;
}

// Replacing by rename needs delete access to the target. A program that
// holds it open without FILE_SHARE_DELETE refuses that (a sharing violation
// on Windows, access denied under Wine) but may still allow writing it.
bool InPlaceMayHelp(DWORD renameFailure) {
  return renameFailure == ERROR_SHARING_VIOLATION || renameFailure == ERROR_ACCESS_DENIED;
}

bool WriteThroughTemporary(const char* path, const char* temporary, const void* data,
                           size_t size, DWORD& failure) {
  HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failure = Reason();
    // A folder may let its files be written but take no new one (its
    // access rights, a Linux folder without write permission): the plain
    // write still saves the picture over an existing file there.
    return failure == ERROR_ACCESS_DENIED && WriteInPlace(path, data, size, failure);
  }
  if (!WriteAndClose(file, data, size, failure)) {
    DeleteFileA(temporary);
    return false;
  }
  if (MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) return true;
  failure = Reason();
  // Removed first, so that the room it takes is free for the write in place.
  DeleteFileA(temporary);
  return InPlaceMayHelp(failure) && WriteInPlace(path, data, size, failure);
}

}  // namespace

bool WriteFileWhole(const char* path, const void* data, size_t size, DWORD& failure) {
  failure = 0;
  if (!BeginWrite()) return false;  // a Ctrl+C is ending the process
  char temporary[MAX_PATH];
  bool written = MakeTemporaryName(path, temporary)
                     ? WriteThroughTemporary(path, temporary, data, size, failure)
                     : WriteInPlace(path, data, size, failure);
  EndWrite();
  if (written) failure = 0;
  return written;
}

void DescribeFailure(DWORD reason, char* text, size_t size) {
  if (size == 0) return;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, reason, 0, text, static_cast<DWORD>(size), nullptr);
  if (length == 0 || length >= size) {
    snprintf(text, size, "error %lu", static_cast<unsigned long>(reason));
    return;
  }
  // The system's texts end in a line break.
  while (length > 0 && strchr("\r\n ", text[length - 1]) != nullptr) --length;
  text[length] = '\0';
}
