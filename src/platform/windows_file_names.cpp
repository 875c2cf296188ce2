#include "file_names.h"

#include <cstring>

namespace {

// The names Windows keeps for its devices in every folder.
constexpr const char* kDeviceNames[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM1", "COM2", "COM3",
    "COM4", "COM5", "COM6", "COM7", "COM8",   "COM9",    "LPT1", "LPT2", "LPT3",
    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8",   "LPT9",
};

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The device's name is what comes before the first '.'; Windows drops the
// blanks at its end ("nul .txt" is NUL too).
bool SameName(const char* fileName, size_t length, const char* device) {
  while (length > 0 && fileName[length - 1] == ' ') --length;
  if (strlen(device) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    if (Upper(fileName[i]) != device[i]) return false;
  }
  return true;
}

}  // namespace

const char* FileNameOf(const char* path) {
  const char* name = path;
  for (const char* at = path; *at != '\0'; ++at) {
    if (*at == '\\' || *at == '/' || *at == ':') name = at + 1;
  }
  return name;
}

bool IsDeviceName(const char* fileName) {
  size_t length = strcspn(fileName, ".");
  for (const char* device : kDeviceNames) {
    if (SameName(fileName, length, device)) return true;
  }
  return false;
}
