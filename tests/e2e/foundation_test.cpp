// pixnab.exe as built: what it links against, its manifest, and a run with
// no arguments that captures the whole desktop.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>

#include "e2e_support.h"
#include "pixnab_version.h"

namespace e2e {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The names in a PE file's import table, read from the file's bytes: the
// data directory's import entry, mapped through the section table.
std::vector<std::string> ImportedDlls(const std::string& pe) {
  std::vector<std::string> dlls;
  if (pe.size() < 0x40 || pe.compare(0, 2, "MZ") != 0) return dlls;
  const size_t header = support::Le32(pe, 0x3C);
  const size_t optional = header + 24, sections = optional + support::Le16(pe, header + 20);
  if (pe.compare(header, 4, std::string("PE\0\0", 4)) != 0 || support::Le16(pe, optional) != 0x20B) {
    return dlls;  // not a 64-bit PE image
  }
  auto offset = [&](uint32_t rva) -> size_t {
    for (size_t s = 0; s < support::Le16(pe, header + 6); ++s) {
      size_t entry = sections + s * 40;
      uint32_t start = support::Le32(pe, entry + 12), size = support::Le32(pe, entry + 8);
      if (rva >= start && rva < start + size) return rva - start + support::Le32(pe, entry + 20);
    }
    return 0;
  };
  const uint32_t imports = support::Le32(pe, optional + 112 + 8);  // directory 1
  for (size_t at = offset(imports); at != 0 && support::Le32(pe, at + 12) != 0; at += 20) {
    dlls.push_back(pe.c_str() + offset(support::Le32(pe, at + 12)));
  }
  return dlls;
}

TEST(Executable, ImportsOnlyWindowsSystemDlls) {
  std::vector<std::string> dlls = ImportedDlls(ReadFile(PixnabExe()));
  ASSERT_FALSE(dlls.empty()) << "no import table read from " << PixnabExe();
  std::set<std::string> lower;
  for (const std::string& dll : dlls) lower.insert(Lower(dll));
  EXPECT_TRUE(lower.count("kernel32.dll"));
  // The C runtime is msvcrt.dll, or with a UCRT toolchain the api-ms-win-crt
  // sets (and MSVC's vcruntime when it is not linked in), which then take
  // msvcrt's place.
  bool ucrt = !lower.count("msvcrt.dll");
  // The system's random numbers (temporary file names) come from the C
  // runtime's rand_s: no DLL of their own, which Wine would load as well.
  const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
  for (const std::string& dll : lower) {
    bool crtSet = ucrt && dll.rfind("api-ms-win-crt-", 0) == 0;
    EXPECT_TRUE(allowed.count(dll) || crtSet) << "pixnab.exe imports " << dll;
  }
}

// The manifest as Windows itself finds it: resource type 24, ID 1.
TEST(Executable, EmbedsThePerMonitorV2Manifest) {
  HMODULE image = LoadLibraryExW(Wide(PixnabExe()).c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr) << PixnabExe() << ": error " << GetLastError();
  HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  HGLOBAL loaded = found ? LoadResource(image, found) : nullptr;
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  std::string manifest = bytes ? std::string(bytes, SizeofResource(image, found)) : "";
  FreeLibrary(image);
  ASSERT_FALSE(manifest.empty()) << "pixnab.exe has no manifest resource";
  EXPECT_NE(manifest.find("<assembly"), std::string::npos);
  EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
}

struct SolidWindow {
  Box box;
  uint32_t rgb;
};

std::string Layout(const char* title, const SolidWindow& window) {
  return WindowLayout(title, window.box, window.rgb);
}

// Every pixel of the window's rectangle; reports the first few that differ.
void ExpectSolid(const BmpFile& bmp, const SolidWindow& window) {
  int wrong = 0;
  const Box& b = window.box;
  for (int y = b.y; y < b.y + b.h; ++y) {
    for (int x = b.x; x < b.x + b.w; ++x) {
      uint32_t got = bmp.Pixel(x, y);
      if (got != window.rgb && ++wrong <= 5) {
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << got << ", not "
                      << window.rgb;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(NoArguments, PrintsTheBannerAndWritesTheDesktopToScreenBmp) {
  const SolidWindow red = {{10, 20, 200, 100}, 0xff0000}, green = {{300, 40, 150, 90}, 0x00ff00},
                    blue = {{40, 500, 120, 200}, 0x0000ff}, grey = {{800, 600, 224, 168}, 0x808080},
                    odd = {{613, 317, 37, 23}, 0x13579b};
  TestWindows windows;
  ASSERT_TRUE(windows.Start({Layout("E2E Red", red), Layout("E2E Green", green), Layout("E2E Blue", blue),
                             Layout("E2E Grey", grey), Layout("E2E Odd", odd)}))
      << windows.error();

  const Box screen = VirtualScreen();
  RunResult run = RunPixnab({});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.text, "Pixnab v" PIXNAB_VERSION "\nUse '-?' for more info\n");
  EXPECT_EQ(run.raw, "Pixnab v" PIXNAB_VERSION "\r\nUse '-?' for more info\r\n");

  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/screen.bmp")) << bmp.error;
  const uint32_t rowSize = (static_cast<uint32_t>(screen.w) * 3 + 3) / 4 * 4;
  const uint32_t pixelBytes = rowSize * static_cast<uint32_t>(screen.h);
  EXPECT_EQ(bmp.bytes.size(), 54 + pixelBytes);
  EXPECT_EQ(bmp.U16(0), 19778);  // "BM"
  EXPECT_EQ(bmp.U32(2), 54 + pixelBytes);
  EXPECT_EQ(bmp.U32(6), 0u);     // both reserved words
  EXPECT_EQ(bmp.U32(10), 54u);
  EXPECT_EQ(bmp.U32(14), 40u);
  EXPECT_EQ(bmp.Width(), screen.w);
  EXPECT_EQ(bmp.Height(), screen.h);
  EXPECT_EQ(bmp.U16(26), 1);
  EXPECT_EQ(bmp.BitCount(), 24);
  EXPECT_EQ(bmp.U32(30), 0u);
  EXPECT_EQ(bmp.U32(34), pixelBytes);
  EXPECT_EQ(bmp.U32(38), 3780u);
  EXPECT_EQ(bmp.U32(42), 3780u);
  EXPECT_EQ(bmp.U32(46), 0u);
  EXPECT_EQ(bmp.U32(50), 0u);
  for (const SolidWindow& window : {red, green, blue, grey, odd}) ExpectSolid(bmp, window);
  // Just outside a window is the desktop, not the window's colour.
  EXPECT_NE(bmp.Pixel(red.box.x + red.box.w, red.box.y), red.rgb);
  EXPECT_NE(bmp.Pixel(red.box.x, red.box.y + red.box.h), red.rgb);
}

}  // namespace
}  // namespace e2e
