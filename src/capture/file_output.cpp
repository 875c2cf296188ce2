#include "file_output.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "interrupt.h"
#include "platform/file_names.h"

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

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool Fits(int length, size_t limit) { return length >= 0 && static_cast<size_t>(length) < limit; }

// Names tried before giving up, each with a new unpredictable part.
constexpr int kNameAttempts = 16;

// The unpredictable part of a temporary name, so that no one can plant
// something there beforehand. Without the system's randomness the name is
// guessable, but the exclusive creation still refuses whatever is there.
uint64_t RandomPart(int attempt) {
  unsigned int high = 0;
  unsigned int low = 0;
  if (rand_s(&high) == 0 && rand_s(&low) == 0) {
    return (static_cast<uint64_t>(high) << 32) | low;
  }
  return (static_cast<uint64_t>(GetTickCount()) << 20) + static_cast<uint64_t>(attempt);
}

// The temporary file sits beside the target, named after it so that a
// leftover says what it was for. Where that name would pass the path limit
// that the target itself still meets, a short name in the same folder
// serves instead.
bool MakeTemporaryName(const char* path, uint64_t random, char (&temporary)[MAX_PATH]) {
  unsigned long process = static_cast<unsigned long>(GetCurrentProcessId());
  unsigned long long part = random;
  if (Fits(snprintf(temporary, sizeof temporary, "%s.%lu.%016llx.tmp", path, process, part),
           sizeof temporary)) {
    return true;
  }
  int folder = static_cast<int>(FileNameOf(path) - path);
  return Fits(snprintf(temporary, sizeof temporary, "%.*s~px%016llx.tmp", folder, path, part),
              sizeof temporary);
}

// Only a plain file on a disk is written: not a pipe that would hand the
// picture to whoever reads it, nor a device. kUnknown: the call that would
// tell failed.
enum class Kind { kPlain, kOther, kUnknown };

Kind KindOf(HANDLE file) {
  DWORD type = GetFileType(file);
  if (type == FILE_TYPE_DISK) return Kind::kPlain;
  return type == FILE_TYPE_UNKNOWN && GetLastError() != 0 ? Kind::kUnknown : Kind::kOther;
}

// Forgotten before it goes: a given-up write never removes a name that
// someone else may have taken since.
void RemoveUnfinished(const char* path) {
  NoteFileOnItsWay(nullptr);
  DeleteFileA(path);
}

enum class Temporary { kCreated, kNoNameFits, kFailed };

// Creates a new temporary file of our own: never one that is already there
// (whatever it is: a link, a pipe, another user's file), trying another
// name when one is taken.
Temporary CreateTemporary(const char* path, char (&temporary)[MAX_PATH], HANDLE& file,
                          DWORD& failure) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    if (!MakeTemporaryName(path, RandomPart(attempt), temporary)) return Temporary::kNoNameFits;
    // No one else may open it, but a Ctrl+C that gives the write up may
    // remove it while it is open.
    file = CreateFileA(temporary, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      failure = Reason();
      if (failure != ERROR_FILE_EXISTS) return Temporary::kFailed;
      continue;
    }
    // Only once it is ours: what was there before is someone else's.
    NoteFileOnItsWay(temporary);
    if (KindOf(file) == Kind::kPlain) return Temporary::kCreated;
    // Ours, as only a new file could be made, but not what was asked for.
    failure = ERROR_GEN_FAILURE;
    CloseHandle(file);
    RemoveUnfinished(temporary);
    return Temporary::kFailed;
  }
  return Temporary::kFailed;
}

// The plain write: the target itself is emptied and written, sharing it
// with programs that hold it open for reading or writing. What could not be
// written whole is removed, so that no half picture stays under its name.
bool WriteInPlace(const char* path, const void* data, size_t size, DWORD& failure) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, kShareAll, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    failure = Reason();
    return false;
  }
  const Kind kind = KindOf(file);
  if (kind == Kind::kOther) {
    CloseHandle(file);
    failure = ERROR_ACCESS_DENIED;
    return false;
  }
  // Emptied now: a write given up removes it, as a failed one does.
  NoteFileOnItsWay(path);
  if (kind == Kind::kPlain && WriteAndClose(file, data, size, failure)) {
    NoteFileInPlace();
    return true;
  }
  if (kind == Kind::kUnknown) {
    failure = Reason();
    CloseHandle(file);
  }
  RemoveUnfinished(path);
  return false;
}

// Replacing by rename needs delete access to the target. A program that
// holds it open without FILE_SHARE_DELETE refuses that (a sharing violation
// on Windows, access denied under Wine) but may still allow writing it.
bool InPlaceMayHelp(DWORD renameFailure) {
  return renameFailure == ERROR_SHARING_VIOLATION || renameFailure == ERROR_ACCESS_DENIED;
}

// How many names the target has; 0 when there is none (or it can't be
// opened to ask, which the replacement then finds out for itself).
DWORD LinksOf(const char* path) {
  HANDLE file =
      CreateFileA(path, 0, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION information = {};
  DWORD links = GetFileInformationByHandle(file, &information) ? information.nNumberOfLinks : 0;
  CloseHandle(file);
  return links;
}

// The written temporary file takes the target's place. A file with other
// names keeps them all: it is written in place, so every name shows the new
// picture. An existing file is replaced so that it keeps its attributes,
// owner and access rights; a new one, or one that refuses that, is renamed.
bool Replace(const char* path, const char* temporary, const void* data, size_t size,
             DWORD& failure) {
  DWORD links = LinksOf(path);
  if (links > 1) {
    RemoveUnfinished(temporary);
    return WriteInPlace(path, data, size, failure);
  }
  if ((links == 1 && ReplaceFileA(path, temporary, nullptr, 0, nullptr, nullptr)) ||
      MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) {
    NoteFileInPlace();
    return true;
  }
  failure = Reason();
  // Removed first, so that the room it takes is free for the write in place.
  RemoveUnfinished(temporary);
  return InPlaceMayHelp(failure) && WriteInPlace(path, data, size, failure);
}

bool WriteThroughTemporary(const char* path, const void* data, size_t size, DWORD& failure) {
  char temporary[MAX_PATH];
  HANDLE file = INVALID_HANDLE_VALUE;
  switch (CreateTemporary(path, temporary, file, failure)) {
    case Temporary::kNoNameFits: return WriteInPlace(path, data, size, failure);
    // A folder may let its files be written but take no new one (its
    // access rights, a Linux folder without write permission): the plain
    // write still saves the picture over an existing file there.
    case Temporary::kFailed:
      return failure == ERROR_ACCESS_DENIED && WriteInPlace(path, data, size, failure);
    case Temporary::kCreated: break;
  }
  if (!WriteAndClose(file, data, size, failure)) {
    RemoveUnfinished(temporary);
    return false;
  }
  return Replace(path, temporary, data, size, failure);
}

}  // namespace

bool WriteFileWhole(const char* path, const void* data, size_t size, DWORD& failure) {
  failure = 0;
  if (!BeginWrite(path)) return false;  // a Ctrl+C is ending the process
  bool written = WriteThroughTemporary(path, data, size, failure);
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
