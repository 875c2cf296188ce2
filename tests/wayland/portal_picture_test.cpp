// The portal's picture: its URI, its PNG decoded against libpng's own
// encoder, the checks before its file is read and removed, and its place
// on the desktop.
#include "platform/wayland/portal_picture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/files.h"

namespace wayland::portal {
namespace {

TEST(PortalUri, LocalFilesOnly) {
  struct Case {
    const char* uri;
    const char* path;  // nullptr: refused
  } cases[] = {
      {"file:///home/me/Pictures/Screenshot.png", "/home/me/Pictures/Screenshot.png"},
      {"file://localhost/tmp/out.png", "/tmp/out.png"},
      {"file:///home/me/Pictures/Screenshot%20from%202026-12-18%2022-10-00.png",
       "/home/me/Pictures/Screenshot from 2026-12-18 22-10-00.png"},
      {"file:///tmp/%C3%A9t%c3%a9.png", "/tmp/\xC3\xA9t\xC3\xA9.png"},
      {"file://otherhost/tmp/out.png", nullptr},
      {"http://example.org/out.png", nullptr},
      {"file:/tmp/out.png", nullptr},
      {"file://", nullptr},
      {"FILE:///tmp/out.png", nullptr},
      {"file:///tmp/a%00b.png", nullptr},
      {"file:///tmp/a%2", nullptr},
      {"file:///tmp/a%zz.png", nullptr},
      {"file:///tmp/out.png?x=1", nullptr},
      {"file:///tmp/out.png#top", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    std::string path = "unchanged";
    bool local = PathOfFileUri(c.uri, path);
    EXPECT_EQ(local, c.path != nullptr);
    if (c.path != nullptr) { EXPECT_EQ(path, c.path); }
  }
}

// A PNG from libpng's encoder: `format` samples of width x height.
std::vector<uint8_t> EncodePng(int width, int height, png_uint_32 format,
                               const std::vector<uint8_t>& samples) {
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  png_alloc_size_t size = 0;
  EXPECT_NE(png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, nullptr), 0);
  std::vector<uint8_t> bytes(size);
  EXPECT_NE(png_image_write_to_memory(&image, bytes.data(), &size, 0, samples.data(), 0, nullptr),
            0);
  bytes.resize(size);
  return bytes;
}

uint32_t PixelAt(const Picture& p, int x, int y) {
  const uint8_t* at = p.pixels.data() + (static_cast<size_t>(y) * p.width + x) * 4;
  return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

TEST(PortalPng, EveryColourTypeBecomesBlueGreenRedZero) {
  struct Case {
    const char* kind;
    png_uint_32 format;
    std::vector<uint8_t> samples;  // two pixels
    uint32_t first, second;        // 0x00RRGGBB as our bitmaps hold them
  } cases[] = {
      {"RGB", PNG_FORMAT_RGB, {0x12, 0x34, 0x56, 0xFE, 0x00, 0x01}, 0x123456, 0xFE0001},
      {"RGBA, opaque", PNG_FORMAT_RGBA, {1, 2, 3, 255, 200, 100, 50, 255}, 0x010203, 0xC86432},
      {"BGR", PNG_FORMAT_BGR, {0x56, 0x34, 0x12, 0, 0, 0}, 0x123456, 0x000000},
      {"grey", PNG_FORMAT_GRAY, {0x00, 0xFF}, 0x000000, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<uint8_t> png = EncodePng(2, 1, c.format, c.samples);
    Picture picture;
    ASSERT_TRUE(DecodePng(png.data(), png.size(), picture));
    ASSERT_EQ(picture.width, 2);
    ASSERT_EQ(picture.height, 1);
    EXPECT_EQ(PixelAt(picture, 0, 0), c.first);
    EXPECT_EQ(PixelAt(picture, 1, 0), c.second);
  }
}

// PNG's chunk checksum (ISO 3309 CRC-32).
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

TEST(PortalPng, RefusesWhatIsNoPngOrTooLarge) {
  std::vector<uint8_t> good = EncodePng(3, 2, PNG_FORMAT_RGB, std::vector<uint8_t>(18, 7));
  std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
  std::vector<uint8_t> wide =
      EncodePng(kMaxSide + 1, 1, PNG_FORMAT_GRAY, std::vector<uint8_t>(kMaxSide + 1, 0));
  std::vector<uint8_t> widest = EncodePng(kMaxSide, 1, PNG_FORMAT_GRAY,
                                          std::vector<uint8_t>(kMaxSide, 0));
  // A header that claims far more pixels than its bytes can hold: the
  // good one's 3x2 made 32768x32768, with its checksum made anew.
  std::vector<uint8_t> boasting = good;
  for (size_t at : {16u, 20u}) {
    boasting[at] = 0, boasting[at + 1] = 0, boasting[at + 2] = 0x80, boasting[at + 3] = 0;
  }
  uint32_t crc = Crc32(boasting.data() + 12, 17);  // "IHDR" and its 13 bytes
  for (int i = 0; i < 4; ++i) boasting[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  struct Case {
    const char* kind;
    const std::vector<uint8_t>& bytes;
    bool decoded;
  } cases[] = {
      {"a good one", good, true},          {"half of it", truncated, false},
      {"text", text, false},               {"one pixel too wide", wide, false},
      {"as wide as a bitmap", widest, true},
      {"a header claiming 4 GiB", boasting, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Picture picture;
    EXPECT_EQ(DecodePng(c.bytes.data(), c.bytes.size(), picture), c.decoded);
    if (!c.decoded) { EXPECT_TRUE(picture.pixels.empty()); }
  }
  Picture empty;
  EXPECT_FALSE(DecodePng(nullptr, 0, empty));
}

// The portal's file: read and removed only when it is a plain file of ours,
// linked once, and still the one that was read.
TEST(PortalFile, OnlyThePortalsOwnPlainFileIsReadAndRemoved) {
  std::string dir = support::MakeTempFolder("pixnab-portal-file-");
  ASSERT_FALSE(dir.empty());
  const std::string picture = dir + "/shot.png", other = dir + "/other.png";
  struct Case {
    const char* kind;
    void (*make)(const std::string& picture, const std::string& other);
    bool read;
    bool rootOnly;
  } cases[] = {
      {"a plain file", [](const std::string& p, const std::string&) {
         support::WriteFile(p, "picture");
       }, true, false},
      {"a link to one", [](const std::string& p, const std::string& o) {
         support::WriteFile(o, "picture");
         ASSERT_EQ(symlink(o.c_str(), p.c_str()), 0);
       }, false, false},
      {"a file linked twice", [](const std::string& p, const std::string& o) {
         support::WriteFile(o, "picture");
         ASSERT_EQ(link(o.c_str(), p.c_str()), 0);
       }, false, false},
      {"a folder", [](const std::string& p, const std::string&) {
         ASSERT_EQ(mkdir(p.c_str(), 0700), 0);
       }, false, false},
      {"a FIFO", [](const std::string& p, const std::string&) {
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       }, false, false},
      {"another user's file", [](const std::string& p, const std::string&) {
         support::WriteFile(p, "picture");
         ASSERT_EQ(chown(p.c_str(), 65534, 65534), 0);
       }, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    if (c.rootOnly && geteuid() != 0) continue;
    c.make(picture, other);
    std::vector<uint8_t> bytes;
    FileIdentity identity;
    EXPECT_EQ(ReadOwnFile(picture, bytes, identity), c.read);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.read ? "picture" : "");
    if (c.read) { EXPECT_TRUE(RemoveIfSame(picture, identity)); }
    struct stat info;
    EXPECT_EQ(lstat(picture.c_str(), &info) == 0, !c.read);
    remove(picture.c_str());
    remove(other.c_str());
  }
  support::RemoveTree(dir);
}

TEST(PortalFile, AFilePutInItsPlaceAfterTheReadStays) {
  std::string dir = support::MakeTempFolder("pixnab-portal-file-");
  ASSERT_FALSE(dir.empty());
  const std::string picture = dir + "/shot.png", other = dir + "/other.png";
  support::WriteFile(picture, "picture");
  std::vector<uint8_t> bytes;
  FileIdentity identity;
  ASSERT_TRUE(ReadOwnFile(picture, bytes, identity));
  support::WriteFile(other, "someone else's");
  ASSERT_EQ(rename(other.c_str(), picture.c_str()), 0);
  EXPECT_FALSE(RemoveIfSame(picture, identity));
  EXPECT_EQ(support::ReadFile(picture), "someone else's");
  support::RemoveTree(dir);
}

TEST(PortalPng, AHeaderClaimsNoMorePixelsThanItsBytesCanHold) {
  struct Case {
    uint64_t width, height;
    size_t bytes;
    bool plausible;
  } cases[] = {
      {2560, 1440, 4000000, true},     // a screenshot
      {32768, 32768, 131000, true},    // all one colour, packed as tight as deflate packs
      {32768, 32768, 100000, false},   // tighter than deflate can pack
      {32768, 32768, 60, false},       // the bytes of a header and little else
      {32769, 1, 1 << 20, false},      // wider than a bitmap
      {0, 1, 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                 std::to_string(c.bytes));
    EXPECT_EQ(PlausibleSize(c.width, c.height, c.bytes), c.plausible);
  }
}

// A 4x2 picture: pixel (x, y) holds 0x00YYXX + 1.
Picture Numbered(int width, int height) {
  Picture p;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* at = p.pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
      at[0] = static_cast<uint8_t>(x + 1);
      at[1] = static_cast<uint8_t>(y);
    }
  }
  return p;
}

TEST(PortalPlace, AreasOfThePictureBlackWhereItShowsNothing) {
  const Picture picture = Numbered(4, 2);
  const Picture doubled = Numbered(8, 4);
  struct Case {
    const char* kind;
    const Picture& picture;
    Area shown, area;
    std::vector<uint32_t> expected;  // rows of the area, 0x00RRGGBB
  } cases[] = {
      {"all of it", picture, {0, 0, 4, 2}, {0, 0, 4, 2},
       {0x001, 0x002, 0x003, 0x004, 0x101, 0x102, 0x103, 0x104}},
      {"a crop", picture, {0, 0, 4, 2}, {1, 1, 2, 1}, {0x102, 0x103}},
      {"past its right and bottom", picture, {0, 0, 4, 2}, {3, 1, 2, 2}, {0x104, 0, 0, 0}},
      {"left of and above it", picture, {0, 0, 4, 2}, {-1, -1, 2, 2}, {0, 0, 0, 0x001}},
      {"a desktop reaching left", picture, {-2, 0, 4, 2}, {-2, 0, 3, 1}, {0x001, 0x002, 0x003}},
      {"device pixels of a scale 2", doubled, {0, 0, 4, 2}, {1, 0, 3, 2},
       {0x003, 0x005, 0x007, 0x203, 0x205, 0x207}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const size_t stride = static_cast<size_t>(c.area.width) * 4 + 8;
    std::vector<uint8_t> target(stride * static_cast<size_t>(c.area.height), 0xAB);
    PlaceOnDesktop(c.picture, c.shown, c.area, target.data(), stride);
    std::vector<uint32_t> got;
    for (int y = 0; y < c.area.height; ++y) {
      for (int x = 0; x < c.area.width; ++x) {
        const uint8_t* at = target.data() + static_cast<size_t>(y) * stride + x * 4u;
        got.push_back(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                      uint32_t{at[3]} << 24);
      }
      // Nothing lands past the area's row.
      EXPECT_EQ(target[static_cast<size_t>(y) * stride + c.area.width * 4u], 0xAB);
    }
    EXPECT_EQ(got, c.expected);
  }
}

}  // namespace
}  // namespace wayland::portal
