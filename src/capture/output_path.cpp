#include "output_path.h"

#include <cstring>

#include "platform/file_names.h"

char* ExtensionOf(char* path) {
  char* name = path + (FileNameOf(path) - path);
  return strrchr(name, '.');
}

bool NamesDevice(const char* path) { return IsDeviceName(FileNameOf(path)); }
