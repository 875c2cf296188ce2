// Saving a picture: encoding in the chosen format, then the all-or-nothing
// write of file_output.h.
#pragma once

#include "dib.h"

enum class ImageFormat { kBmp, kJpeg };

constexpr int kJpegQuality = 90;

// Writes the view as the file at path. False, and an existing file
// untouched, on any failure, also when the view has no pixels. failure,
// when given, gets the system's reason (an error code as GetLastError
// gives it), 0 when there was nothing to write.
bool SaveImage(const DibView& dib, ImageFormat format, const char* path,
               DWORD* failure = nullptr);
