// JPEG output: at every bit depth and at odd sizes our file must decode to
// exactly the pixels that libjpeg-turbo's own `cjpeg -quality 90` gives for
// the BMP of the same image, and it must be a JFIF file.
#include <turbojpeg.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture/image.h"
#include "capture/jpeg.h"
#include "capture/save.h"
#include "test_support.h"

namespace {

struct Decoded {
  int width = 0;
  int height = 0;
  int subsampling = -1;
  std::vector<uint8_t> bgr;  // top row first, no padding
};

// Decodes a JPEG file's bytes with TurboJPEG; false if it isn't one.
bool Decode(const std::string& jpeg, Decoded& out) {
  tjhandle handle = tjInitDecompress();
  const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.data());
  int colourspace = 0;
  bool ok = tjDecompressHeader3(handle, bytes, jpeg.size(), &out.width, &out.height,
                                &out.subsampling, &colourspace) == 0;
  if (ok) {
    out.bgr.assign(static_cast<size_t>(out.width) * out.height * 3, 0);
    ok = tjDecompress2(handle, bytes, jpeg.size(), out.bgr.data(), out.width, 0, out.height,
                       TJPF_BGR, 0) == 0;
  }
  tjDestroy(handle);
  return ok;
}

// A deterministic byte sequence: pixels, pad bytes and colour tables alike.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  uint8_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state_ >> 24);
  }

 private:
  uint32_t state_;
};

// A DIB of noise that the test owns, laid out as sizing lays out an image:
// colour table, pixels and row padding alike come from the noise.
class NoiseDib {
 public:
  NoiseDib(uint32_t bits, int32_t width, int32_t height, uint32_t seed) {
    const uint32_t entries = bits == 24 ? 0 : 1u << bits;
    rowSize_ = (bits * static_cast<uint32_t>(width) + 31) / 32 * 4;
    header_ = {40, width, height, 1, static_cast<WORD>(bits), BI_RGB,
               rowSize_ * static_cast<uint32_t>(height), 3780, 3780, entries, 0};
    Noise noise(seed);
    table_.resize(entries);
    for (RGBQUAD& entry : table_) {
      entry = {noise.Next(), noise.Next(), noise.Next(), noise.Next()};
    }
    pixels_.resize(header_.biSizeImage);
    for (uint8_t& byte : pixels_) byte = noise.Next();
  }
  DibView View() const { return {header_, table_.data(), pixels_.data(), rowSize_}; }

 private:
  BITMAPINFOHEADER header_;
  std::vector<RGBQUAD> table_;
  std::vector<uint8_t> pixels_;
  uint32_t rowSize_;
};

void PutLe(std::string& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
}

std::string FileHeader(uint32_t fileSize, uint32_t offBits) {
  std::string header = "BM";
  PutLe(header, fileSize, 4);
  PutLe(header, 0, 4);
  PutLe(header, offBits, 4);
  return header;
}

// The BMP file of the view, laid out here by hand.
std::string BmpOf(const DibView& dib) {
  const uint32_t table = 4 * dib.header.biClrUsed;
  std::string file = FileHeader(54 + table + dib.header.biSizeImage, 54 + table);
  file.append(reinterpret_cast<const char*>(&dib.header), sizeof dib.header);
  file.append(reinterpret_cast<const char*>(dib.colorTable), table);
  file.append(reinterpret_cast<const char*>(dib.pixels), dib.header.biSizeImage);
  return file;
}

// cjpeg reads no 1- or 4-bit BMP, so those go to it as the same picture at
// 8 bits: the colour table padded to 256 entries, one index a byte.
std::string Bmp8Of(const DibView& dib) {
  const BITMAPINFOHEADER& header = dib.header;
  uint32_t width = static_cast<uint32_t>(header.biWidth);
  uint32_t height = static_cast<uint32_t>(header.biHeight);
  uint32_t bits = header.biBitCount;
  uint32_t rowSize = (width + 3) / 4 * 4;
  std::string file = FileHeader(1078 + rowSize * height, 1078);
  PutLe(file, 40, 4);
  PutLe(file, width, 4);
  PutLe(file, height, 4);
  PutLe(file, 1, 2);
  PutLe(file, 8, 2);
  for (uint32_t value : {0u, rowSize * height, 3780u, 3780u, 256u, 0u}) PutLe(file, value, 4);
  std::string table(reinterpret_cast<const char*>(dib.colorTable), 4 * header.biClrUsed);
  table.resize(1024, '\0');
  file += table;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = dib.pixels + y * dib.rowSize;
    std::string out(rowSize, '\0');
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t bit = x * bits;
      out[x] = static_cast<char>((row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1));
    }
    file += out;
  }
  return file;
}

// What `cjpeg -quality 90` makes of the image's BMP; "" if it fails.
std::string CjpegOf(const DibView& dib) {
  std::string bmp = dib.header.biBitCount < 8 ? Bmp8Of(dib) : BmpOf(dib);
  FILE* file = fopen("reference.bmp", "wb");
  if (file == nullptr) return "";
  fwrite(bmp.data(), 1, bmp.size(), file);
  fclose(file);
  if (std::system("cjpeg -quality 90 -outfile reference.jpg reference.bmp") != 0) return "";
  return test::ReadFile("reference.jpg");
}

std::string Bytes(const EncodedFile& data) {
  return std::string(reinterpret_cast<const char*>(data.bytes), data.size);
}

struct JpegCase {
  uint32_t bits;
  int32_t width;
  int32_t height;
};

void PrintTo(const JpegCase& c, std::ostream* os) {
  *os << c.bits << "-bit " << c.width << "x" << c.height;
}

class JpegMatchesCjpeg : public test::DesktopTest,
                         public ::testing::WithParamInterface<JpegCase> {};

TEST_P(JpegMatchesCjpeg, DecodesToTheSamePixels) {
  const JpegCase& c = GetParam();
  const NoiseDib dib(c.bits, c.width, c.height, c.bits * 7919u + static_cast<uint32_t>(c.width));

  EncodedFile data;
  ASSERT_TRUE(EncodeJpeg(dib.View(), 90, data));
  std::string ours = Bytes(data);
  FreeEncoded(data);
  EXPECT_EQ(data.bytes, nullptr);

  ASSERT_GE(ours.size(), 11u);
  EXPECT_EQ(ours.substr(0, 4), std::string("\xFF\xD8\xFF\xE0", 4));
  EXPECT_EQ(ours.substr(6, 5), std::string("JFIF\0", 5));

  std::string reference = CjpegOf(dib.View());
  ASSERT_FALSE(reference.empty()) << "cjpeg (libjpeg-turbo-progs) did not run";
  Decoded mine;
  Decoded theirs;
  ASSERT_TRUE(Decode(ours, mine));
  ASSERT_TRUE(Decode(reference, theirs));
  EXPECT_EQ(mine.width, c.width);
  EXPECT_EQ(mine.height, c.height);
  EXPECT_EQ(mine.subsampling, TJSAMP_420);
  EXPECT_EQ(theirs.subsampling, TJSAMP_420);
  EXPECT_TRUE(mine.bgr == theirs.bgr) << "decoded pixels differ from cjpeg's";
}

INSTANTIATE_TEST_SUITE_P(
    DepthsAndOddSizes, JpegMatchesCjpeg,
    ::testing::Values(JpegCase{24, 1, 1}, JpegCase{24, 7, 5}, JpegCase{24, 33, 17},
                      JpegCase{24, 1001, 9}, JpegCase{8, 1, 3}, JpegCase{8, 33, 17},
                      JpegCase{8, 1001, 7}, JpegCase{4, 1, 1}, JpegCase{4, 7, 5},
                      JpegCase{4, 1001, 3}, JpegCase{1, 7, 5}, JpegCase{1, 33, 9},
                      JpegCase{1, 1001, 3}),
    [](const ::testing::TestParamInfo<JpegCase>& param) {
      return std::to_string(param.param.bits) + "bit_" + std::to_string(param.param.width) +
             "x" + std::to_string(param.param.height);
    });

// The same picture encoded twice at different qualities: the setting is
// really applied, not fixed inside the encoder.
TEST(Jpeg, QualityIsApplied) {
  const NoiseDib dib(24, 64, 48, 42);
  EncodedFile high;
  EncodedFile low;
  ASSERT_TRUE(EncodeJpeg(dib.View(), 90, high));
  ASSERT_TRUE(EncodeJpeg(dib.View(), 20, low));
  EXPECT_LT(low.size, high.size);
  FreeEncoded(high);
  FreeEncoded(low);
}

TEST(Jpeg, EmptyImageGivesNoBytes) {
  DibImage image;
  EncodedFile data;
  data.size = 123;
  EXPECT_FALSE(EncodeJpeg(image.View(), 90, data));
  EXPECT_EQ(data.bytes, nullptr);
  EXPECT_EQ(data.size, 0u);

  ASSERT_TRUE(image.Size(5, 5, 24));
  EXPECT_FALSE(image.Size(0, 5, 24));  // empties the image
  EXPECT_FALSE(EncodeJpeg(image.View(), 90, data));
  EXPECT_EQ(data.bytes, nullptr);
  FreeEncoded(data);
}

class JpegSave : public test::DesktopTest {};

TEST_F(JpegSave, WritesTheEncodedBytes) {
  const NoiseDib dib(8, 33, 17, 7);
  EncodedFile data;
  ASSERT_TRUE(EncodeJpeg(dib.View(), 90, data));
  std::string expected = Bytes(data);
  FreeEncoded(data);

  ASSERT_TRUE(SaveImage(dib.View(), ImageFormat::kJpeg, "shot.jpg"));
  EXPECT_EQ(test::ReadFile("shot.jpg"), expected);
}

TEST_F(JpegSave, EmptyImageLeavesExistingFileAlone) {
  FILE* file = fopen("shot.jpg", "wb");
  ASSERT_NE(file, nullptr);
  fputs("old", file);
  fclose(file);
  DibImage image;
  EXPECT_FALSE(SaveImage(image.View(), ImageFormat::kJpeg, "shot.jpg"));
  EXPECT_EQ(test::ReadFile("shot.jpg"), "old");
  EXPECT_EQ(test::ListFolder(), std::vector<std::string>{"shot.jpg"});
}

}  // namespace
