// DibImage: the picture of one capture as a device-independent bitmap. It
// owns one block laid out as GetDIBits fills it (information header, colour
// table, pixel rows) and hands it to the encoders as a DibView. Room for the
// BMP file header stands in front of the block, so that the block with its
// file header is a whole BMP file and is written without a copy.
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
  // The same for a picture taken in bands of rows: the first band's bitmap
  // sizes the image to `height` rows (FillFirst), and each band's bitmap is
  // converted into its own rows, `rowsAbove` the top of the picture
  // (FillBand). False as Fill is.
  bool FillFirst(HBITMAP bitmap, int32_t height);
  bool FillBand(HBITMAP bitmap, int32_t rowsAbove);
  // The image as sizing set it up; no pixels when it is empty.
  DibView View() const;

 private:
  void Clear();
  uint8_t* Pixels() const;
  uint8_t* File() const;
  // The block's header and the file header in front of it, from header_.
  void WriteHeads();
  bool Convert(HBITMAP bitmap, int32_t rows, int32_t rowsAbove);

  BITMAPINFOHEADER header_;
  uint8_t* memory_ = nullptr;  // the allocation: padding, file header, block
  uint8_t* block_ = nullptr;
  uint32_t rowSize_ = 0;
  uint32_t fileSize_ = 0;
};
