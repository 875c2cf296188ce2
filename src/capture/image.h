// CxImage: the one image object of a run. It turns a captured bitmap into a
// device-independent bitmap held in one block with the BMP file's layout from
// offset 14 on, and writes that block as a BMP or JPEG file.
//
// The block sits kFileHeaderRoom bytes into its allocation, so that the
// 14-byte file header can be put right in front of it and the whole file
// goes out in a single write.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

constexpr uint32_t kImageFormatBmp = 1;
constexpr uint32_t kImageFormatJpeg = 3;

class CxImage {
 public:
  // The image type names the format an image came from; pixnab's images
  // come from the screen, type 0, and nothing depends on it.
  explicit CxImage(uint32_t imageType = 0);
  ~CxImage();
  CxImage(const CxImage&) = delete;
  CxImage& operator=(const CxImage&) = delete;

  // Sizes the image from the bitmap and converts its pixels; false when the
  // bitmap is null, sizing fails or the conversion fails (the image then
  // stays sized, with black pixels).
  bool CreateFromHBITMAP(HBITMAP bitmap, HPALETTE palette = nullptr);
  // Empties the image and makes a black one of that size. Bits per pixel map
  // to 1, 4, 8 or 24; false (and empty) for a zero size, a block that would
  // not fit 32 bits, or no memory.
  bool Create(int32_t width, int32_t height, uint32_t bitsPerPixel,
              uint32_t imageType = 0);
  bool IsValid() const { return block_ != nullptr; }
  // Writes the image to path as kImageFormatBmp or kImageFormatJpeg. The
  // target is replaced only by a complete file: false, and an existing file
  // untouched, on any failure.
  bool Save(const char* path, uint32_t format);
  void Destroy();

  // The image as sizing set it up.
  const BITMAPINFOHEADER& Header() const { return header_; }
  uint32_t ColorEntries() const { return header_.biClrUsed; }
  uint32_t RowSize() const { return rowSize_; }
  // The DIB block: information header, colour table, pixel rows (bottom row
  // first). Null when the image is empty.
  uint8_t* Block() const { return block_; }
  uint32_t BlockSize() const { return blockSize_; }
  const RGBQUAD* ColorTable() const;
  uint8_t* Pixels() const;
  uint32_t JpegQuality() const { return jpegQuality_; }

  static constexpr size_t kFileHeaderRoom = 16;

 private:
  bool SaveBmp(const char* path);
  bool SaveJpeg(const char* path);

  BITMAPINFOHEADER header_;
  uint8_t* allocation_ = nullptr;
  uint8_t* block_ = nullptr;
  uint32_t blockSize_ = 0;
  uint32_t rowSize_ = 0;
  uint32_t jpegQuality_ = 90;
};
