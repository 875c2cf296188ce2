#include "platform/file_names.h"

#include <cstring>

const char* FileNameOf(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash != nullptr ? slash + 1 : path;
}

bool IsDeviceName(const char*) { return false; }
