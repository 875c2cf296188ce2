// JPEG (JFIF) encoding of a DIB through libjpeg-turbo.
#pragma once

#include "dib.h"
#include "encoded.h"

// Encodes the view's pixels at the given quality with 4:2:0 chroma
// subsampling and the accurate integer DCT. False on any failure (out is
// then empty).
bool EncodeJpeg(const DibView& dib, int quality, EncodedFile& out);
