// DibImage: the picture of one capture as a device-independent bitmap. It
// owns one block laid out as GetDIBits fills it (information header, colour
// table, pixel rows) and hands it to the encoders as a DibView.
#pragma once

#include <cstdint>

#include "dib.h"
#include "platform/platform.h"

class DibImage {
 public:
  DibImage();
  ~DibImage();
  DibImage(const DibImage&) = delete;
  DibImage& operator=(const DibImage&) = delete;

  // Empties the image and makes a black one of that size. Bits per pixel map
  // to 1, 4, 8 or 24; false (and empty) for a zero size, a file that would
  // pass 32-bit sizes, or no memory.
  bool Size(int32_t width, int32_t height, uint32_t bitsPerPixel);
  // Sizes the image from the bitmap and converts its pixels; false when the
  // bitmap is null, sizing fails or the conversion fails (the image then
  // stays sized, with black pixels). The bitmap must be selected nowhere.
  bool Fill(HBITMAP bitmap);
  // The image as sizing set it up; no pixels when it is empty.
  DibView View() const;

 private:
  void Clear();
  uint8_t* Pixels() const;

  BITMAPINFOHEADER header_;
  uint8_t* block_ = nullptr;
  uint32_t rowSize_ = 0;
};
