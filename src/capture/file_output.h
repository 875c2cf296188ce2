// Writing a file so that a reader never sees a half-written one: the bytes go
// to a temporary file in the same folder, which replaces the target only
// after every write and the close have succeeded.
#pragma once

#include <cstddef>

// Writes size bytes from data as the file at path. False on any failure; the
// temporary file is then removed and an existing target left untouched.
bool WriteFileWhole(const char* path, const void* data, size_t size);
