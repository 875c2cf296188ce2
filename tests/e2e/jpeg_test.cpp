// JPEG output of the real pixnab.exe: every way of asking for it, each file
// decoded by libjpeg-turbo and compared with a BMP capture of the same
// screen, its JFIF header, 4:2:0 sampling and quality-90 tables checked
// against what `cjpeg -quality 90` (cross-built with libjpeg-turbo) makes of
// that BMP.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

// A decoded picture, R,G,B rows from the top.
struct Decoded {
  int width = 0, height = 0, subsampling = -1;
  std::vector<unsigned char> rgb;
  uint32_t Pixel(int x, int y) const {
    size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    return static_cast<uint32_t>(rgb[at] << 16 | rgb[at + 1] << 8 | rgb[at + 2]);
  }
};

bool Decode(const std::string& bytes, Decoded& out, std::string& error) {
  tjhandle handle = tjInitDecompress();
  auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int colourspace = 0;
  bool ok = tjDecompressHeader3(handle, data, bytes.size(), &out.width, &out.height,
                                &out.subsampling, &colourspace) == 0;
  if (ok) {
    out.rgb.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3, 0);
    ok = tjDecompress2(handle, data, bytes.size(), out.rgb.data(), out.width, 0, out.height,
                       TJPF_RGB, TJFLAG_ACCURATEDCT) == 0;
  }
  if (!ok) error = tjGetErrorStr2(handle);
  tjDestroy(handle);
  return ok;
}

// The marker segments in front of the scan.
struct Segments {
  bool startsWithSoi = false;
  std::string app0;     // the first segment's payload when it is APP0
  std::string dqt;      // every DQT segment, markers included, in file order
  std::string sof;      // the frame header's payload
  int sofMarker = 0;
};

Segments ReadSegments(const std::string& bytes) {
  Segments segments;
  auto byte = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  segments.startsWithSoi = bytes.size() > 2 && byte(0) == 0xFF && byte(1) == 0xD8;
  size_t at = 2;
  bool first = true;
  while (segments.startsWithSoi && at + 4 <= bytes.size() && byte(at) == 0xFF) {
    int marker = byte(at + 1);
    size_t length = static_cast<size_t>(byte(at + 2) << 8 | byte(at + 3));
    if (marker == 0xDA || at + 2 + length > bytes.size()) break;  // the scan
    std::string payload = bytes.substr(at + 4, length - 2);
    if (first && marker == 0xE0) segments.app0 = payload;
    if (marker == 0xDB) segments.dqt += bytes.substr(at, length + 2);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      segments.sofMarker = marker;
      segments.sof = payload;
    }
    first = false;
    at += 2 + length;
  }
  return segments;
}

struct SolidWindow {
  Box box;
  uint32_t rgb;
};

// Colours whose red and blue differ, at places that a picture upside down
// would not match.
const SolidWindow kSolids[] = {
    {{40, 30, 200, 120}, 0xd04020},
    {{300, 60, 160, 100}, 0x2050c0},
    {{60, 560, 240, 150}, 0x30a060},
    {{820, 420, 150, 90}, 0xe0c040},
};
const Box kPattern = {480, 240, 320, 240};

int Channel(uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xFF); }

// The largest of the three channels' mean absolute errors over the box.
double MeanAbsoluteError(const Decoded& jpeg, const BmpFile& bmp, const Box& box) {
  double sums[3] = {0, 0, 0};
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      uint32_t a = jpeg.Pixel(x, y), b = bmp.Pixel(x, y);
      for (int c = 0; c < 3; ++c) sums[c] += std::abs(Channel(a, 16 - 8 * c) - Channel(b, 16 - 8 * c));
    }
  }
  double worst = 0;
  for (double sum : sums) worst = std::max(worst, sum / (box.w * box.h));
  return worst;
}

// Peak signal-to-noise ratios over the box, in dB: of all three channels,
// and of the luma alone (Y as JPEG computes it).
struct Psnr {
  double rgb, luma;
};

double Decibels(double squares, double count) {
  return squares == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * count / squares);
}

double Luma(uint32_t rgb) {
  return 0.299 * Channel(rgb, 16) + 0.587 * Channel(rgb, 8) + 0.114 * Channel(rgb, 0);
}

Psnr PsnrOf(const Decoded& jpeg, const BmpFile& bmp, const Box& box) {
  double squares = 0, lumaSquares = 0;
  for (int y = box.y; y < box.y + box.h; ++y) {
    for (int x = box.x; x < box.x + box.w; ++x) {
      uint32_t a = jpeg.Pixel(x, y), b = bmp.Pixel(x, y);
      for (int shift : {16, 8, 0}) {
        double d = Channel(a, shift) - Channel(b, shift);
        squares += d * d;
      }
      lumaSquares += (Luma(a) - Luma(b)) * (Luma(a) - Luma(b));
    }
  }
  double pixels = static_cast<double>(box.w) * box.h;
  return {Decibels(squares, 3 * pixels), Decibels(lumaSquares, pixels)};
}

// The interior of a window: its edges share 8x8 blocks and chroma samples
// with the desktop, which the codec blurs across.
Box Inside(const Box& box) { return {box.x + 8, box.y + 8, box.w - 16, box.h - 16}; }

class Jpeg : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> layouts;
    for (const SolidWindow& solid : kSolids) {
      layouts.push_back(WindowLayout("E2E Jpeg Solid " + std::to_string(layouts.size()), solid.box, solid.rgb));
    }
    layouts.push_back(WindowLayout("E2E Jpeg Pattern", kPattern, 0, ";pattern"));
    ASSERT_TRUE(windows_.Start(layouts)) << windows_.error();
    // The reference: the same screen as a BMP, and cjpeg's file of it.
    RunResult run = RunPixnab({"-o", "reference.bmp"});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_TRUE(reference_.Load(WorkDir() + "/reference.bmp")) << reference_.error;
    ASSERT_NE(FindProgram("cjpeg.exe"), "") << "no cjpeg.exe beside e2e_cases.exe";
    RunResult cjpeg = RunExe(FindProgram("cjpeg.exe"),
                             {"-quality", "90", "-outfile", "cjpeg.jpg", "reference.bmp"});
    ASSERT_EQ(cjpeg.exitCode, 0) << "cjpeg failed: " << cjpeg.errors;
    cjpegBytes_ = ReadFile(WorkDir() + "/cjpeg.jpg");
    std::string error;
    ASSERT_TRUE(Decode(cjpegBytes_, cjpeg_, error)) << error;
  }

  // Everything a JPEG of this screen must be.
  void ExpectJpegOfTheScreen(const std::string& name) {
    SCOPED_TRACE(name);
    std::string bytes = ReadFile(WorkDir() + "/" + name);
    Segments segments = ReadSegments(bytes);
    ASSERT_TRUE(segments.startsWithSoi) << name << " is no JPEG (" << bytes.size() << " bytes)";
    ASSERT_GE(segments.app0.size(), 5u) << "no APP0 segment first";
    EXPECT_EQ(segments.app0.substr(0, 5), std::string("JFIF\0", 5));
    EXPECT_EQ(segments.sofMarker, 0xC0) << "not baseline";
    EXPECT_EQ(segments.dqt, ReadSegments(cjpegBytes_).dqt) << "not the quality-90 tables";
    // Three components: Y sampled 2x2, Cb and Cr 1x1.
    ASSERT_EQ(segments.sof.size(), 15u);
    EXPECT_EQ(static_cast<unsigned char>(segments.sof[5]), 3);
    EXPECT_EQ(static_cast<unsigned char>(segments.sof[7]), 0x22);
    EXPECT_EQ(static_cast<unsigned char>(segments.sof[10]), 0x11);
    EXPECT_EQ(static_cast<unsigned char>(segments.sof[13]), 0x11);

    Decoded jpeg;
    std::string error;
    ASSERT_TRUE(Decode(bytes, jpeg, error)) << error;
    const Box screen = VirtualScreen();
    ASSERT_EQ(jpeg.width, screen.w);
    ASSERT_EQ(jpeg.height, screen.h);
    EXPECT_EQ(jpeg.subsampling, TJSAMP_420);
    for (const SolidWindow& solid : kSolids) {
      EXPECT_LT(MeanAbsoluteError(jpeg, reference_, Inside(solid.box)), 1.5)
          << "window at " << solid.box.x << "," << solid.box.y;
    }
    EXPECT_LT(MeanAbsoluteError(jpeg, reference_, {0, 0, screen.w, screen.h}), 3.0);
    // The pattern's noise differs from pixel to pixel in each channel, so
    // 4:2:0 sampling alone keeps the colour PSNR near 29 dB; the luma tells
    // the quality: about 37 dB at 90, 35 at 85, 42 at 95.
    Psnr psnr = PsnrOf(jpeg, reference_, kPattern);
    EXPECT_GT(psnr.rgb, 28.0);
    EXPECT_GT(psnr.luma, 36.0);
    EXPECT_LT(psnr.luma, 39.0);
    // The same encoder with the same settings on the same pixels: cjpeg's
    // decoded picture exactly.
    EXPECT_TRUE(jpeg.rgb == cjpeg_.rgb) << "decodes to other pixels than cjpeg -quality 90's file";
  }

  TestWindows windows_;
  BmpFile reference_;
  std::string cjpegBytes_;
  Decoded cjpeg_;
};

struct NameCase {
  std::vector<std::string> args;
  std::string written;
  bool jpeg;
};

TEST_F(Jpeg, EachWayOfAskingWritesTheRightFormatUnderTheRightName) {
  const std::vector<NameCase> cases = {
      {{"-j"}, "screen.jpg", true},
      {{"-jpg", "-o", "plain"}, "plain.jpg", true},
      {{"-o", "named.jpg"}, "named.jpg", true},
      {{"-o", "long.jpeg"}, "long.jpeg", true},
      {{"-o", "Upper.JPG"}, "Upper.jpg", true},
      {{"-j", "-o", "wins.bmp"}, "wins.bmp", false},
  };
  for (const NameCase& c : cases) {
    std::vector<std::string> before = ListFolder(WorkDir());
    RunResult run = RunPixnab(c.args);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.text, "");
    std::vector<std::string> after = ListFolder(WorkDir()), expected = before;
    expected.push_back(c.written);
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(after, expected) << "for" << ::testing::PrintToString(c.args);
    if (c.jpeg) {
      ExpectJpegOfTheScreen(c.written);
    } else {
      EXPECT_TRUE(ReadFile(WorkDir() + "/" + c.written) == reference_.bytes)
          << c.written << " is not the BMP of the screen";
    }
  }
}

TEST_F(Jpeg, ATimerWritesNumberedJpgFilesEvenForAJpegName) {
  Process pixnab;
  ASSERT_TRUE(pixnab.Start(PixnabExe(), {"-o", "tick.jpeg", "-t", "1"}, WorkDir(), true));
  ASSERT_TRUE(WaitForFile(WorkDir() + "/tick_0003.jpg", 15)) << "no third picture after 15 s";
  ASSERT_TRUE(pixnab.CtrlC());
  pixnab.Wait(10);

  std::vector<std::string> files;
  for (const std::string& name : ListFolder(WorkDir())) {
    if (name.rfind("tick", 0) == 0) files.push_back(name);
  }
  ASSERT_GE(files.size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    char expected[32];
    snprintf(expected, sizeof expected, "tick_%04zu.jpg", i + 1);
    EXPECT_EQ(files[i], expected);
    ExpectJpegOfTheScreen(files[i]);
  }
}

}  // namespace
}  // namespace e2e
