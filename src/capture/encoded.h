// A file's bytes in memory, as an encoder made them.
#pragma once

#include <cstddef>

struct EncodedFile {
  unsigned char* bytes = nullptr;
  size_t size = 0;
  void (*release)(unsigned char* bytes) = nullptr;  // the encoder's own allocator
};

inline void FreeEncoded(EncodedFile& file) {
  if (file.release != nullptr) file.release(file.bytes);
  file = EncodedFile{};
}
