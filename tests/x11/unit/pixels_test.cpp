// The conversion of X image rows into DIB rows, over the depths and byte
// orders an X server can have. The pixels are written out byte by byte as a
// server of that order sends them; the expected rows are blue, green, red
// with each channel widened by repeating its bits (5 bits v: v << 3 | v >> 2).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/x11/x11_pixels.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
  const char* name;
  int bitsPerPixel;
  bool msbFirst;
  uint32_t masks[3];  // red, green, blue; all 0 for a colour map
  Bytes source;
  int targetBytes;
  Bytes expected;
};

// Colour map of the indexed cases: entry 1 and entry 200.
constexpr uint32_t kEntry1 = 0x102030;
constexpr uint32_t kEntry200 = 0xA0B0C0;

const Case kCases[] = {
    // Pure red, then red 16, green 16, blue 1 of 31.
    {"Depth15Lsb", 16, false, {0x7C00, 0x03E0, 0x001F}, {0x00, 0x7C, 0x01, 0x42}, 3,
     {0x00, 0x00, 0xFF, 0x08, 0x84, 0x84}},
    {"Depth15Msb", 16, true, {0x7C00, 0x03E0, 0x001F}, {0x7C, 0x00, 0x42, 0x01}, 3,
     {0x00, 0x00, 0xFF, 0x08, 0x84, 0x84}},
    // Pure green, then red 16 of 31, green 32 of 63, blue 1 of 31.
    {"Depth16Lsb", 16, false, {0xF800, 0x07E0, 0x001F}, {0xE0, 0x07, 0x01, 0x84}, 3,
     {0x00, 0xFF, 0x00, 0x08, 0x82, 0x84}},
    {"Depth16Msb", 16, true, {0xF800, 0x07E0, 0x001F}, {0x07, 0xE0, 0x84, 0x01}, 3,
     {0x00, 0xFF, 0x00, 0x08, 0x82, 0x84}},
    {"Depth16MsbTo32", 16, true, {0xF800, 0x07E0, 0x001F}, {0x07, 0xE0, 0x84, 0x01}, 4,
     {0x00, 0xFF, 0x00, 0x00, 0x08, 0x82, 0x84, 0x00}},
    // 0x123456, then 0xABCDEF, in three bytes a pixel.
    {"Depth24Lsb", 24, false, {0xFF0000, 0xFF00, 0xFF}, {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}, 3,
     {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}},
    {"Depth24Msb", 24, true, {0xFF0000, 0xFF00, 0xFF}, {0x12, 0x34, 0x56, 0xAB, 0xCD, 0xEF}, 3,
     {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}},
    // The same in four bytes a pixel; the unused byte is set and must not show.
    {"Depth32Lsb", 32, false, {0xFF0000, 0xFF00, 0xFF},
     {0x56, 0x34, 0x12, 0xFF, 0xEF, 0xCD, 0xAB, 0x77}, 3, {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}},
    // Three pixels: each one's unused byte lies where the next one's blue
    // goes, and the last one's just before what lies past the row.
    {"Depth32LsbOddWidth", 32, false, {0xFF0000, 0xFF00, 0xFF},
     {0x56, 0x34, 0x12, 0xFF, 0xEF, 0xCD, 0xAB, 0x77, 0x01, 0x02, 0x03, 0xEE}, 3,
     {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x01, 0x02, 0x03}},
    {"Depth32Msb", 32, true, {0xFF0000, 0xFF00, 0xFF},
     {0xFF, 0x12, 0x34, 0x56, 0x77, 0xAB, 0xCD, 0xEF}, 3, {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}},
    {"Depth32LsbTo32", 32, false, {0xFF0000, 0xFF00, 0xFF},
     {0x56, 0x34, 0x12, 0xFF, 0xEF, 0xCD, 0xAB, 0x77}, 4,
     {0x56, 0x34, 0x12, 0x00, 0xEF, 0xCD, 0xAB, 0x00}},
    {"Depth32MsbTo32", 32, true, {0xFF0000, 0xFF00, 0xFF},
     {0xFF, 0x12, 0x34, 0x56, 0x77, 0xAB, 0xCD, 0xEF}, 4,
     {0x56, 0x34, 0x12, 0x00, 0xEF, 0xCD, 0xAB, 0x00}},
    // A visual with red in the low byte: the masks, not the byte places, decide.
    {"Depth32BlueHighLsb", 32, false, {0xFF, 0xFF00, 0xFF0000},
     {0x12, 0x34, 0x56, 0x00, 0xAB, 0xCD, 0xEF, 0x00}, 3, {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}},
    {"Depth32BlueHighMsb", 32, true, {0xFF, 0xFF00, 0xFF0000},
     {0x00, 0x56, 0x34, 0x12, 0x00, 0xEF, 0xCD, 0xAB}, 3, {0x56, 0x34, 0x12, 0xEF, 0xCD, 0xAB}},
    // A colour map: indices 1 and 200.
    {"Depth8Indexed", 8, false, {0, 0, 0}, {1, 200}, 3, {0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0}},
    {"Depth8IndexedMsb", 8, true, {0, 0, 0}, {1, 200}, 3, {0x30, 0x20, 0x10, 0xC0, 0xB0, 0xA0}},
    {"Depth8IndexedTo32", 8, false, {0, 0, 0}, {1, 200}, 4,
     {0x30, 0x20, 0x10, 0x00, 0xC0, 0xB0, 0xA0, 0x00}},
    {"Depth8IndicesAsTheyAre", 8, false, {0, 0, 0}, {1, 200}, 1, {1, 200}},
};

x11::PixelFormat FormatOf(const Case& c) {
  x11::PixelFormat format;
  format.bitsPerPixel = c.bitsPerPixel;
  format.msbFirst = c.msbFirst;
  for (int i = 0; i < 3; ++i) format.masks[i] = c.masks[i];
  format.indexed = c.masks[0] == 0;
  if (format.indexed) {
    format.palette[1] = kEntry1;
    format.palette[200] = kEntry200;
  }
  return format;
}

class PixelsTest : public testing::TestWithParam<Case> {};

TEST_P(PixelsTest, RowBecomesBlueGreenRed) {
  const Case& c = GetParam();
  ASSERT_EQ(c.source.size() * 8 % static_cast<size_t>(c.bitsPerPixel), 0u);
  int width = static_cast<int>(c.source.size() * 8 / static_cast<size_t>(c.bitsPerPixel));
  ASSERT_EQ(c.expected.size(), static_cast<size_t>(width * c.targetBytes));
  // What lies beyond the row's pixels stays as it was.
  constexpr uint8_t kUntouched = 0x5A;
  Bytes target(c.expected.size() + 8, kUntouched);
  x11::ConvertRow(FormatOf(c), c.source.data(), target.data(), width, c.targetBytes);
  Bytes row(target.begin(), target.begin() + static_cast<long>(c.expected.size()));
  EXPECT_EQ(row, c.expected);
  for (size_t i = c.expected.size(); i < target.size(); ++i) EXPECT_EQ(target[i], kUntouched);
}

INSTANTIATE_TEST_SUITE_P(Formats, PixelsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

// Every channel width an X visual can give, against widening by repeated
// bits: the top value becomes 0xFF, zero stays 0, the top bit alone
// becomes 0x80 plus its repeats.
TEST(PixelChannels, EveryWidthSpansTheFullRange) {
  for (int bits = 1; bits <= 8; ++bits) {
    SCOPED_TRACE(bits);
    x11::PixelFormat format;
    format.bitsPerPixel = 16;
    uint32_t mask = (1u << bits) - 1;
    format.masks[0] = mask << 8;  // red above blue
    format.masks[1] = 0;
    format.masks[2] = mask;
    uint16_t top = static_cast<uint16_t>(mask << 8 | mask);
    uint16_t high = static_cast<uint16_t>(1u << (bits - 1));  // blue: top bit only
    uint8_t source[4] = {static_cast<uint8_t>(top), static_cast<uint8_t>(top >> 8),
                         static_cast<uint8_t>(high), static_cast<uint8_t>(high >> 8)};
    uint8_t target[6] = {};
    x11::ConvertRow(format, source, target, 2, 3);
    EXPECT_EQ(target[0], 0xFF);  // blue
    EXPECT_EQ(target[1], 0x00);  // no green bits
    EXPECT_EQ(target[2], 0xFF);  // red
    uint8_t expectedHigh = 0;
    for (int at = 7; at >= 0; at -= bits) expectedHigh |= static_cast<uint8_t>(1u << at);
    EXPECT_EQ(target[3], expectedHigh);
    EXPECT_EQ(target[5], 0x00);  // red of the second pixel
  }
}

}  // namespace

namespace {

// Masks a server may claim: only three separate runs of bits within the
// pixel describe colours the conversion can widen; anything else (a
// missing channel, a split or shared bit, a bit past the pixel) is refused,
// and the capture then says "Error 1 ..." instead of dividing by nothing.
TEST(PixelMasks, OnlyThreeSeparateRunsWithinThePixelAreUsable) {
  struct MaskCase {
    const char* name;
    int bitsPerPixel;
    uint32_t masks[3];
    bool usable;
  } cases[] = {
      {"Depth24", 32, {0xFF0000, 0xFF00, 0xFF}, true},
      {"Depth16", 16, {0xF800, 0x07E0, 0x001F}, true},
      {"RedInTheLowByte", 32, {0xFF, 0xFF00, 0xFF0000}, true},
      {"NoRed", 32, {0, 0xFF00, 0xFF}, false},
      {"NoGreen", 32, {0xFF0000, 0, 0xFF}, false},
      {"NoBlue", 16, {0xF800, 0x07E0, 0}, false},
      {"NoColourAtAll", 32, {0, 0, 0}, false},
      {"SplitRed", 32, {0xF0F000, 0x0F00, 0xFF}, false},
      {"SharedBit", 32, {0xFF8000, 0xFF00, 0xFF}, false},
      {"PastThePixel", 16, {0x1F0000, 0x07E0, 0x001F}, false},
      {"NoPixel", 0, {0xFF0000, 0xFF00, 0xFF}, false},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    x11::PixelFormat format;
    format.bitsPerPixel = c.bitsPerPixel;
    for (int i = 0; i < 3; ++i) format.masks[i] = c.masks[i];
    EXPECT_EQ(x11::HasUsableMasks(format), c.usable);
  }
}

}  // namespace

namespace {

// A screen area past X's 16-bit coordinates is clipped before the request,
// not cut by a cast to int16 (40000 would become -25536).
TEST(Coordinates, AnAreaIsClippedToXsRangeBeforeTheRequest) {
  struct Clip {
    const char* name;
    int x, y, cx, cy, x1, y1;  // the copy asked for
    bool left;                 // whether anything is left
    int wantX, wantCx, wantX1;  // what is left across; down stays as asked
  } cases[] = {
      {"Inside", 0, 0, 100, 50, 10, 20, true, 0, 100, 10},
      {"PastTheEnd", 0, 0, 100, 50, 32700, 0, true, 0, 68, 32700},
      {"WhollyPast", 0, 0, 100, 50, 40000, 0, false, 0, 0, 0},
      {"BeforeTheStart", 0, 0, 100, 50, -30, 0, true, 30, 70, 0},
  };
  for (const Clip& c : cases) {
    SCOPED_TRACE(c.name);
    int x = c.x, y = c.y, cx = c.cx, cy = c.cy, x1 = c.x1, y1 = c.y1;
    ASSERT_EQ(x11::ClipToCoordinates(x, y, cx, cy, x1, y1), c.left);
    if (!c.left) continue;
    EXPECT_EQ(x, c.wantX);
    EXPECT_EQ(cx, c.wantCx);
    EXPECT_EQ(x1, c.wantX1);
    EXPECT_EQ(cy, c.cy);
    EXPECT_EQ(y1, c.y1);
  }
  // Down the same rule holds.
  int x = 0, y = 0, cx = 10, cy = 100, x1 = 0, y1 = 32760;
  ASSERT_TRUE(x11::ClipToCoordinates(x, y, cx, cy, x1, y1));
  EXPECT_EQ(cy, 8);
}

}  // namespace
