// pixnab.exe as built: what it links against, its manifest, and a run with
// no arguments that captures the whole desktop.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

#include "e2e_support.h"
#include "pixnab_version.h"

namespace e2e {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

std::string Objdump(const std::string& options) {
  return CommandOutput("x86_64-w64-mingw32-objdump " + options + " '" + PixnabExe() + "' 2>&1");
}

std::vector<std::string> ImportedDlls() {
  std::vector<std::string> dlls;
  for (const std::string& line : SplitLines(Objdump("-p"))) {
    size_t at = line.find("DLL Name: ");
    if (at != std::string::npos) dlls.push_back(line.substr(at + 10));
  }
  return dlls;
}

TEST(Executable, ImportsOnlyWindowsSystemDlls) {
  std::vector<std::string> dlls = ImportedDlls();
  ASSERT_FALSE(dlls.empty()) << "no import table read from " << PixnabExe() << ":\n"
                             << Objdump("-p").substr(0, 2000);
  std::set<std::string> lower;
  for (const std::string& dll : dlls) lower.insert(Lower(dll));
  EXPECT_TRUE(lower.count("kernel32.dll"));
  // The C runtime is msvcrt.dll, or with a UCRT toolchain the api-ms-win-crt
  // sets, which then take msvcrt's place.
  bool ucrt = !lower.count("msvcrt.dll");
  // bcrypt.dll: the system's random numbers, for temporary file names.
  const std::set<std::string> allowed = {"kernel32.dll", "user32.dll", "gdi32.dll", "bcrypt.dll",
                                         "msvcrt.dll"};
  for (const std::string& dll : lower) {
    bool crtSet = ucrt && dll.rfind("api-ms-win-crt-", 0) == 0;
    EXPECT_TRUE(allowed.count(dll) || crtSet) << "pixnab.exe imports " << dll;
  }
}

// The manifest lives in the resource section, where Windows looks for it.
TEST(Executable, EmbedsThePerMonitorV2Manifest) {
  std::istringstream sections(Objdump("-h"));
  std::string line;
  unsigned long size = 0, fileOffset = 0;
  while (std::getline(sections, line)) {
    char name[64], vma[32], lma[32];
    if (sscanf(line.c_str(), " %*d %63s %lx %31s %31s %lx", name, &size, vma, lma, &fileOffset) == 5 &&
        std::string(name) == ".rsrc") {
      break;
    }
    size = 0;
  }
  ASSERT_GT(size, 0u) << "pixnab.exe has no .rsrc section";
  std::string resources = ReadFile(PixnabExe()).substr(fileOffset, size);
  EXPECT_NE(resources.find("<assembly"), std::string::npos);
  EXPECT_NE(resources.find("PerMonitorV2"), std::string::npos);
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

  RunResult run = RunPixnab({});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.text, "Pixnab v" PIXNAB_VERSION "\nUse '-?' for more info\n");
  EXPECT_EQ(run.raw, "Pixnab v" PIXNAB_VERSION "\r\nUse '-?' for more info\r\n");

  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/screen.bmp")) << bmp.error;
  EXPECT_EQ(bmp.bytes.size(), 2359350u);
  EXPECT_EQ(bmp.U16(0), 19778);  // "BM"
  EXPECT_EQ(bmp.U32(2), 2359350u);
  EXPECT_EQ(bmp.U32(6), 0u);     // both reserved words
  EXPECT_EQ(bmp.U32(10), 54u);
  EXPECT_EQ(bmp.U32(14), 40u);
  EXPECT_EQ(bmp.Width(), 1024);
  EXPECT_EQ(bmp.Height(), 768);
  EXPECT_EQ(bmp.U16(26), 1);
  EXPECT_EQ(bmp.BitCount(), 24);
  EXPECT_EQ(bmp.U32(30), 0u);
  EXPECT_EQ(bmp.U32(34), 2359296u);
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
