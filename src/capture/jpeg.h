// JPEG (JFIF) encoding of an image through libjpeg-turbo.
#pragma once

#include <cstddef>

class CxImage;

// A compressed file in memory, owned by the encoder's allocator.
struct JpegData {
  unsigned char* bytes = nullptr;
  unsigned long size = 0;
};

// Encodes the image's pixels at the given quality with 4:2:0 chroma
// subsampling and the accurate integer DCT. False on any failure (out is
// then empty).
bool EncodeJpeg(const CxImage& image, int quality, JpegData& out);
void FreeJpeg(JpegData& data);
