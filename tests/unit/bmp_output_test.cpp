// The picture path from the screen to the BMP file: layout at every display
// depth, pixels, the rectangle rules, failing platform calls and saving.
#include <cstring>

#include "capture/bmp.h"
#include "capture/capture.h"
#include "capture/image.h"
#include "capture/screen_capture.h"
#include "capture/save.h"
#include "cli/capture_run.h"
#include "test_support.h"

namespace {

using test::Le16;
using test::Le32;

uint32_t Pattern(int x, int y) {
  return static_cast<uint32_t>((x * 37 + y * 11) & 0xFF) << 16 |
         static_cast<uint32_t>((x * 5 + y * 91) & 0xFF) << 8 |
         static_cast<uint32_t>((x ^ y) * 13 & 0xFF);
}

// Captures the desktop area (x1, y1)-(x2, y2) to screen.bmp and returns the
// file, or "" when none was written; `printed` receives the output.
std::string CaptureArea(int x1, int y1, int x2, int y2, std::string* printed = nullptr) {
  RunSettings settings;
  settings.coords[0] = x1;
  settings.coords[1] = y1;
  settings.coords[2] = x2;
  settings.coords[3] = y2;
  settings.coordCount = 4;
  test::Args args{};
  std::string out = test::Output([&] { CaptureRun(args.argv(), settings); });
  if (printed) *printed = out;
  return test::FileExists("screen.bmp") ? test::ReadFile("screen.bmp") : "";
}

struct LayoutCase {
  int displayBits;
  int width, height;
  uint32_t fileBits, rowSize, entries, offBits, fileSize;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.displayBits << "-bit display, " << c.width << "x" << c.height;
}

class BmpLayout : public test::DesktopTest,
                  public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(BmpLayout, HeaderColourTableAndPixelsAreExact) {
  const LayoutCase& c = GetParam();
  fake::SetDisplay(1200, 800, c.displayBits);
  fake::FillScreen(Pattern);
  std::string file = CaptureArea(3, 5, 3 + c.width, 5 + c.height);
  ASSERT_EQ(file.size(), c.fileSize);
  EXPECT_EQ(file.substr(0, 2), "BM");
  EXPECT_EQ(Le32(file, 2), c.fileSize);
  EXPECT_EQ(Le32(file, 6), 0u);  // both reserved words
  EXPECT_EQ(Le32(file, 10), c.offBits);
  EXPECT_EQ(Le32(file, 14), 40u);
  EXPECT_EQ(static_cast<int32_t>(Le32(file, 18)), c.width);
  EXPECT_EQ(static_cast<int32_t>(Le32(file, 22)), c.height);
  EXPECT_EQ(Le16(file, 26), 1u);
  EXPECT_EQ(Le16(file, 28), c.fileBits);
  EXPECT_EQ(Le32(file, 30), 0u);
  EXPECT_EQ(Le32(file, 34), c.rowSize * c.height);
  EXPECT_EQ(Le32(file, 38), 3780u);
  EXPECT_EQ(Le32(file, 42), 3780u);
  EXPECT_EQ(Le32(file, 46), c.entries);
  EXPECT_EQ(Le32(file, 50), 0u);
  if (c.entries != 0) {
    const std::vector<RGBQUAD>& palette = fake::Palette(c.fileBits);
    ASSERT_EQ(palette.size(), c.entries);
    EXPECT_EQ(file.compare(54, 4 * c.entries,
                           std::string(reinterpret_cast<const char*>(palette.data()),
                                       4 * c.entries)),
              0);
  }
  // Top row last in the file, bottom row first: checked at every pixel.
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      ASSERT_EQ(support::BmpPixel(file, x, y), fake::DisplayColor(Pattern(3 + x, 5 + y)))
          << "pixel " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, BmpLayout,
    ::testing::Values(
        // A 32-bit display gives a 24-bit file without a colour table.
        LayoutCase{32, 1024, 768, 24, 3072, 0, 54, 2359350},
        LayoutCase{32, 1, 1, 24, 4, 0, 54, 58},
        LayoutCase{24, 1001, 3, 24, 3004, 0, 54, 54 + 3004 * 3},
        LayoutCase{16, 1001, 3, 24, 3004, 0, 54, 54 + 3004 * 3},
        LayoutCase{8, 1001, 3, 8, 1004, 256, 1078, 1078 + 1004 * 3},
        LayoutCase{4, 1001, 3, 4, 504, 16, 118, 118 + 504 * 3},
        LayoutCase{1, 1001, 3, 1, 128, 2, 62, 62 + 128 * 3}), test::ShortName());

using CaptureTest = test::DesktopTest;

TEST_F(CaptureTest, AreaPartlyOffScreenKeepsItsOnScreenPixels) {
  fake::SetDisplay(100, 80, 32);
  fake::FillScreen(Pattern);
  RECT area = {-10, 70, 20, 90};  // 10 columns left of and 10 rows below the screen
  std::string printed = test::Output(
      [&] { EXPECT_TRUE(CaptureAreaToFile(area, "part.bmp", ImageFormat::kBmp)); });
  EXPECT_EQ(printed, "");
  std::string file = test::ReadFile("part.bmp");
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) {
      bool onScreen = x >= 10 && y < 10;
      uint32_t expected = onScreen ? Pattern(x - 10, 70 + y) : 0;
      ASSERT_EQ(support::BmpPixel(file, x, y), expected) << x << "," << y;
    }
  }
}

// The screen's copy is freed before the file is written, so that it and the
// encoder's buffers are never held at once.
TEST_F(CaptureTest, BitmapIsFreedBeforeTheFileIsWritten) {
  for (ImageFormat format : {ImageFormat::kBmp, ImageFormat::kJpeg}) {
    SCOPED_TRACE(format == ImageFormat::kBmp ? "BMP" : "JPEG");
    fake::Reset();
    fake::SetDisplay(64, 48, 32);
    fake::FillScreen(Pattern);
    RECT area = {0, 0, 64, 48};
    ASSERT_TRUE(CaptureAreaToFile(area, "shot", format));
    std::vector<std::string> calls = fake::JournalOf({"DeleteObject", "CreateFileA"});
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("DeleteObject ", 0), 0u) << calls[0];
    for (size_t n = 1; n < calls.size(); ++n) {
      EXPECT_EQ(calls[n].rfind("CreateFileA ", 0), 0u) << calls[n];
    }
    EXPECT_EQ(fake::LiveBitmaps(), 0);
  }
}

// A picture whose screen copy would pass 64 MiB is taken in bands of rows,
// each bitmap freed before the next is made: the screen's copy and the
// image are never both held whole. The bands join without a seam, and each
// error is said once for the picture. A band that can't be made stays
// black; without a first band there is no file.
TEST_F(CaptureTest, LargePictureIsTakenInBandsWithoutASeam) {
  constexpr int kWidth = 16384;                 // 64 KiB a row at 4 bytes a pixel
  constexpr int kBand = (64 << 20) / (kWidth * 4);  // 1024 rows
  constexpr int kHeight = kBand + 76;
  struct Case {
    const char* situation;
    int failingBitmap;  // the CreateCompatibleBitmap call made to fail, 0 none, -1 all
    const char* printed;
    bool written;
  } cases[] = {
      {"whole", 0, "", true},
      {"second band missing", 2, "Error 1 ...Error 2 ...", true},
      {"no band at all", -1, "Error 1 ...Error 2 ...", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    fake::Reset();
    remove("screen.bmp");
    fake::SetDisplay(kWidth, kHeight, 32);
    fake::FillScreen(Pattern);
    if (c.failingBitmap != 0) {
      fake::FailCall("CreateCompatibleBitmap", c.failingBitmap > 0 ? c.failingBitmap : 0);
    }
    std::string printed;
    std::string file = CaptureArea(0, 0, kWidth, kHeight, &printed);
    EXPECT_EQ(printed, c.printed);
    EXPECT_EQ(fake::CallCount("CreateCompatibleBitmap"), c.failingBitmap < 0 ? 1 : 2);
    EXPECT_LE(fake::PeakBitmapPixels(), int64_t{kWidth} * kBand);
    EXPECT_EQ(fake::LiveBitmaps(), 0);
    ASSERT_EQ(!file.empty(), c.written);
    if (!c.written) continue;
    ASSERT_EQ(file.size(), 54u + size_t{kWidth} * 3 * kHeight);
    for (int y : {0, kBand - 1, kBand, kHeight - 1}) {
      for (int x : {0, 777, kWidth - 1}) {
        const bool black = c.failingBitmap == 2 && y >= kBand;
        ASSERT_EQ(support::BmpPixel(file, x, y), black ? 0u : Pattern(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(CaptureTest, AreaWhollyOffScreenIsBlack) {
  fake::SetDisplay(100, 80, 32);
  fake::PaintRect({0, 0, 100, 80}, 0xFFFFFF);
  std::string file = CaptureArea(200, 200, 210, 205);
  ASSERT_EQ(file.size(), 54u + 32 * 5);
  EXPECT_EQ(file.substr(54), std::string(32 * 5, '\0'));
}

TEST_F(CaptureTest, EmptyOrInvertedAreaWritesNothing) {
  for (auto area : {RECT{10, 10, 10, 30}, RECT{50, 10, 20, 30}, RECT{10, 40, 30, 20}}) {
    SCOPED_TRACE("area " + std::to_string(area.left) + "," + std::to_string(area.top) + " to " +
                 std::to_string(area.right) + "," + std::to_string(area.bottom));
    fake::Reset();
    std::string printed;
    std::string file = CaptureArea(area.left, area.top, area.right, area.bottom, &printed);
    EXPECT_EQ(printed, "Error 1 ...Error 2 ...");
    EXPECT_EQ(file, "");
    EXPECT_EQ(fake::CallCount("CreateCompatibleBitmap"), 0);
    EXPECT_EQ(fake::LiveDeviceContexts(), 0);
  }
}

TEST_F(CaptureTest, SizingRefusesBlocksBeyond32Bits) {
  DibImage image;
  // 24 bits: 65536 x 21845 rows of 196608 bytes is 4,294,901,760 bytes of
  // pixels; with the headers the file would pass 4 GiB.
  EXPECT_FALSE(image.Size(65536, 21846, 24));
  EXPECT_EQ(image.View().pixels, nullptr);
  EXPECT_FALSE(image.Size(0, 10, 24));
  EXPECT_FALSE(image.Size(10, 0, 24));
  ASSERT_TRUE(image.Size(3, 2, 32));
  const DibView view = image.View();
  EXPECT_EQ(view.header.biBitCount, 24);
  EXPECT_EQ(view.header.biClrUsed, 0u);
  EXPECT_EQ(view.rowSize, 12u);
  EXPECT_EQ(view.header.biSizeImage, 12u * 2);
  // Sizing leaves black pixels behind, not leftover memory.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(view.pixels), 24), std::string(24, '\0'));
}

// The image keeps its block as a whole BMP file: the encoder hands out that
// memory, byte for byte what it would have copied together.
TEST_F(CaptureTest, ImageIsItsOwnBmpFileWithoutACopy) {
  for (int depth : {8, 32}) {
    SCOPED_TRACE(std::to_string(depth) + "-bit display");
    fake::Reset();
    fake::SetDisplay(40, 30, depth);
    fake::FillScreen(Pattern);
    HBITMAP bitmap = CaptureScreenArea(RECT{3, 4, 40, 30});
    DibImage image;
    ASSERT_TRUE(image.Fill(bitmap));
    DeleteObject(bitmap);
    const DibView view = image.View();
    ASSERT_NE(view.file, nullptr);
    EncodedFile borrowed;
    ASSERT_TRUE(EncodeBmp(view, borrowed));
    EXPECT_EQ(borrowed.bytes, view.file);
    EXPECT_EQ(borrowed.release, nullptr);
    DibView parts = view;
    parts.file = nullptr;
    EncodedFile copied;
    ASSERT_TRUE(EncodeBmp(parts, copied));
    EXPECT_NE(copied.bytes, view.file);
    ASSERT_EQ(borrowed.size, copied.size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(borrowed.bytes), borrowed.size),
              std::string(reinterpret_cast<const char*>(copied.bytes), copied.size));
    FreeEncoded(borrowed);
    FreeEncoded(copied);
  }
}

TEST_F(CaptureTest, SavingReplacesAnExistingFileWhole) {
  fake::SetDisplay(64, 48, 32);
  fake::PaintRect({0, 0, 64, 48}, 0x102030);
  {
    FILE* old = fopen("screen.bmp", "wb");
    std::string junk(100000, 'x');
    fwrite(junk.data(), 1, junk.size(), old);
    fclose(old);
  }
  std::string file = CaptureArea(0, 0, 2, 2);
  EXPECT_EQ(file.size(), 54u + 8 * 2);
  EXPECT_EQ(support::BmpPixel(file, 1, 1), 0x102030u);
  EXPECT_EQ(test::ListFolder(), std::vector<std::string>{"screen.bmp"});
}

// Each failing call of a picture: what is printed, whether a file is
// written and what it holds; nothing stays open and no temporary file stays.
struct FailureCase {
  const char* call;
  const char* printed;
  enum { kNoFile, kBlackFile, kUnpaintedFile, kOldFileKept } outcome;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.call << " failing"; }

class FailingCall : public test::DesktopTest,
                    public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingCall, PrintsItsMessagesAndLeaksNothing) {
  const FailureCase& c = GetParam();
  fake::SetDisplay(64, 48, 32);
  fake::PaintRect({0, 0, 64, 48}, 0xFFFFFF);
  {
    FILE* old = fopen("screen.bmp", "wb");
    fputs("old", old);
    fclose(old);
  }
  fake::FailCall(c.call);
  std::string printed;
  std::string file = CaptureArea(0, 0, 4, 2, &printed);
  EXPECT_EQ(printed, c.printed);
  switch (c.outcome) {
    case FailureCase::kNoFile:
      EXPECT_EQ(file, "old");
      EXPECT_EQ(fake::CallCount("CreateFileA"), 0) << "no picture, so no file is begun";
      break;
    case FailureCase::kOldFileKept:
      EXPECT_EQ(file, "old");
      EXPECT_EQ(fake::CallCount("CreateFileA"), 1) << "the picture was written, then lost";
      break;
    case FailureCase::kBlackFile:
      ASSERT_EQ(file.size(), 54u + 12 * 2);
      EXPECT_EQ(file.substr(54), std::string(24, '\0'));
      break;
    case FailureCase::kUnpaintedFile:
      // The bitmap as it was made: nothing was drawn into it.
      ASSERT_EQ(file.size(), 54u + 12 * 2);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(support::BmpPixel(file, x, y), fake::UnpaintedColor());
      }
      break;
  }
  EXPECT_EQ(test::ListFolder(), std::vector<std::string>{"screen.bmp"});
  EXPECT_EQ(fake::LiveDeviceContexts(), 0);
  EXPECT_EQ(fake::LiveBitmaps(), 0);
  EXPECT_EQ(fake::OpenFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FailingCall,
    ::testing::Values(
        FailureCase{"CreateDCA", "Error 1 ...Error 2 ...Error 3 ...", FailureCase::kNoFile},
        FailureCase{"CreateCompatibleDC", "Error 2 ...Error 3 ...", FailureCase::kUnpaintedFile},
        FailureCase{"CreateCompatibleBitmap", "Error 1 ...Error 2 ...", FailureCase::kNoFile},
        FailureCase{"SelectObject", "Error 2 ...", FailureCase::kUnpaintedFile},
        FailureCase{"BitBlt", "Error 3 ...", FailureCase::kUnpaintedFile},
        FailureCase{"GetObjectA", "", FailureCase::kNoFile},
        FailureCase{"GetDC", "", FailureCase::kBlackFile},
        FailureCase{"GetDIBits", "", FailureCase::kBlackFile},
        FailureCase{"CreateFileA", "", FailureCase::kOldFileKept},
        FailureCase{"WriteFile", "", FailureCase::kOldFileKept},
        FailureCase{"CloseHandle", "", FailureCase::kOldFileKept},
        FailureCase{"GetFileType", "", FailureCase::kOldFileKept}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return param.param.call; });

TEST_F(CaptureTest, FullDiskLeavesTheOldFileAndNoTemporaryFile) {
  {
    FILE* old = fopen("screen.bmp", "wb");
    fputs("old", old);
    fclose(old);
  }
  fake::LimitDiskSpace(1000);
  std::string file = CaptureArea(0, 0, 100, 100);
  EXPECT_EQ(file, "old");
  EXPECT_EQ(test::ListFolder(), std::vector<std::string>{"screen.bmp"});
}

// The names of the files made new (CREATE_NEW), the temporary ones.
std::vector<std::string> CreatedNew() {
  std::vector<std::string> created;
  for (const std::string& call : fake::JournalOf("CreateFileA")) {
    const std::string name = call.substr(strlen("CreateFileA "), call.find(' ', 12) - 12);
    if (call.find(" " + std::to_string(CREATE_NEW) + " ") != std::string::npos) {
      created.push_back(name);
    }
  }
  return created;
}

TEST_F(CaptureTest, TemporaryFileIsNamedAfterItsTargetWhileThePathLimitAllows) {
  DibImage image;
  ASSERT_TRUE(image.Size(2, 2, 24));
  std::string shortName = "shot.bmp";
  // plus ".4242.<16 digits>.tmp" is past 259
  std::string longName = std::string(250, 'n') + ".bmp";
  fake::QueueRandom({0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u});
  ASSERT_TRUE(SaveImage(image.View(), ImageFormat::kBmp, shortName.c_str()));
  ASSERT_TRUE(SaveImage(image.View(), ImageFormat::kBmp, longName.c_str()));
  EXPECT_EQ(CreatedNew(), (std::vector<std::string>{"shot.bmp.4242.0123456789abcdef.tmp",
                                                    "~pxfedcba9876543210.tmp"}));
  EXPECT_EQ(test::ListFolder(), (std::vector<std::string>{longName, shortName}));
}

// Without the system's random numbers (the first or the second of the two a
// name takes) the name is made of the clock instead, and the picture is
// still written through a new file.
TEST_F(CaptureTest, TemporaryNameWithoutRandomNumbersIsMadeOfTheClock) {
  DibImage image;
  ASSERT_TRUE(image.Size(2, 2, 24));
  const std::vector<std::pair<std::string, int>> failingCall = {{"first.bmp", 1},
                                                                {"second.bmp", 2}};
  for (const auto& [target, nth] : failingCall) {
    fake::QueueRandom({0xaaaaaaaau, 0xbbbbbbbbu});
    fake::FailCall("rand_s", nth);
    EXPECT_TRUE(SaveImage(image.View(), ImageFormat::kBmp, target.c_str())) << target;
  }
  EXPECT_EQ(CreatedNew(), (std::vector<std::string>{"first.bmp.4242.0000000000000000.tmp",
                                                    "second.bmp.4242.0000000000000000.tmp"}));
  EXPECT_EQ(test::ListFolder(), (std::vector<std::string>{"first.bmp", "second.bmp"}));
}

// Standard output stays empty, as scripts expect; the reason goes to
// standard error.
TEST_F(CaptureTest, FolderThatDoesNotExistWritesNothingAndSaysWhyOnStandardError) {
  RunSettings settings;
  strcpy(settings.outputName, "missing/shot");
  test::Args args{};
  std::string printed;
  std::string errors = test::ErrorOutput(
      [&] { printed = test::Output([&] { CaptureRun(args.argv(), settings); }); });
  EXPECT_EQ(printed, "");
  EXPECT_EQ(errors,
            "pixnab: can't write 'missing/shot.bmp': The system cannot find the path specified.\n");
  EXPECT_TRUE(test::ListFolder().empty());
}

}  // namespace
