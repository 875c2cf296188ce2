// BMP encoding: the uncompressed file of a DIB.
#pragma once

#include "dib.h"
#include "encoded.h"

// The file header of a BMP file of fileSize bytes whose rows start offBits
// bytes in: the one builder of it, for the encoder and DibImage's own file.
BITMAPFILEHEADER BmpFileHeader(uint32_t fileSize, uint32_t offBits);

// The file header, then the view's information header, colour table and
// rows as they are: the view's own file where it has one (out then borrows
// it), else a new copy. False (and out empty) when the view has no pixels,
// the file would pass its 32-bit size field, or there is no memory.
bool EncodeBmp(const DibView& dib, EncodedFile& out);
