// The native pixnab on X: the window list and the whole-desktop capture,
// with openbox and without a window manager, and a run without a display.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixnab_version.h"
#include "x11_checks.h"

namespace x11e2e {
namespace {

TEST_P(OnDesk, ListShowsTheWindowsInStackingOrderAndMarksTheActiveOne) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {
      WindowLayout("X11 List Low", {20, 40, 120, 80}, 0x204060),
      WindowLayout("", {200, 40, 120, 80}, 0x406080),
      WindowLayout("X11 List High", {400, 40, 120, 80}, 0x6080A0),
  })) << windows.error();
  Look look(display_);
  ASSERT_TRUE(look.Activate(windows.Id(2)));

  RunResult run = Pixnab(display_, {"-l"});
  std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_GE(lines.size(), 7u) << run.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"", "List of all available windows:", "",
                                      " WinID\t\t\tWindowname", std::string(60, '-')}));
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"", "(*) screenshot is only possible with WinID"}));
  // Later windows are higher; the untitled one has no row.
  EXPECT_EQ(RowsOf(ListRows(run.out), {windows.Id(0), windows.Id(1), windows.Id(2)}),
            (std::vector<std::string>{Id(windows.Id(2)) + "\tX11 List High (*)",
                                      Id(windows.Id(0)) + "\tX11 List Low"}));
}

TEST_P(OnDesk, DesktopCaptureHoldsTheScreenPixels) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {
      WindowLayout("X11 Desk Red", {100, 100, 200, 150}, 0xC02010),
      WindowLayout("X11 Desk Green", {600, 300, 160, 120}, 0x20B040),
  })) << windows.error();
  Pixnab(display_, {});
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/screen.bmp")) << bmp.error;
  EXPECT_EQ(bmp.Width(), 1024);
  EXPECT_EQ(bmp.Height(), 768);
  EXPECT_EQ(bmp.BitCount(), 24);
  EXPECT_EQ(bmp.Pixel(200, 175), 0xC02010u);
  EXPECT_EQ(bmp.Pixel(680, 360), 0x20B040u);
  Look look(display_);
  for (auto [x, y] : {std::pair{0, 0}, {1023, 767}, {50, 700}, {899, 20}}) {
    EXPECT_EQ(bmp.Pixel(x, y), look.ScreenPixel(x, y)) << x << "," << y;
  }
  EXPECT_EQ(FilesIn(WorkDir()), std::vector<std::string>{"screen.bmp"});
}

// An area that reaches past the screen: the part on it is copied to its
// place, the rest is black. With and without shared memory.
using Edge = OnDesk;

TEST_P(Edge, AreaPastTheScreenEdgeIsBlackBeyondIt) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {WindowLayout("X11 Corner", {560, 400, 80, 80}, 0x2080F0)}))
      << windows.error();
  Look look(display_);
  const int right = GetParam() == Desk::kNoShm ? 640 : 1024;
  const int bottom = GetParam() == Desk::kNoShm ? 480 : 768;
  Pixnab(display_, {"-o", "edge", std::to_string(right - 50), std::to_string(bottom - 40),
                    std::to_string(right + 30), std::to_string(bottom + 60)});
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/edge.bmp")) << bmp.error;
  EXPECT_EQ(bmp.Width(), 80);
  EXPECT_EQ(bmp.Height(), 100);
  for (auto [x, y] : {std::pair{0, 0}, {49, 39}, {10, 20}}) {
    EXPECT_EQ(bmp.Pixel(x, y), look.ScreenPixel(right - 50 + x, bottom - 40 + y)) << x << "," << y;
  }
  for (auto [x, y] : {std::pair{50, 0}, {79, 99}, {0, 40}, {60, 50}}) {
    EXPECT_EQ(bmp.Pixel(x, y), 0u) << x << "," << y;
  }
}


// Without a window manager the keyboard may follow the pointer: the window
// under it is the active one.
TEST(NoWindowManager, TheWindowUnderThePointerIsActiveWhenTheFocusFollowsIt) {
  std::string display = DisplayOf(Desk::kBare);
  ASSERT_FALSE(display.empty());
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display, {
      WindowLayout("X11 Under Pointer", {300, 300, 200, 150}, 0x335577),
      WindowLayout("X11 Beside Pointer", {600, 300, 200, 150}, 0x775533),
  })) << windows.error();
  Look look(display);
  ASSERT_TRUE(look.FocusFollowsPointerAt(400, 375));
  EXPECT_EQ(RowsOf(ListRows(Pixnab(display, {"-l", "x11 "}).out), {windows.Id(0), windows.Id(1)}),
            (std::vector<std::string>{Id(windows.Id(1)) + "\tX11 Beside Pointer",
                                      Id(windows.Id(0)) + "\tX11 Under Pointer (*)"}));
  // "pointer" matches both; the active one does not count.
  ASSERT_TRUE(look.FocusFollowsPointerAt(700, 375));
  EXPECT_EQ(Pixnab(display, {"-o", "under", "pointer"}).out, "");
  BmpFile under;
  ASSERT_TRUE(under.Load(WorkDir() + "/under.bmp")) << under.error;
  EXPECT_EQ(under.Width(), 200);
  EXPECT_EQ(under.Pixel(100, 75), 0x335577u);
  // Over the bare root nothing is active: both count.
  ASSERT_TRUE(look.FocusFollowsPointerAt(5, 5));
  EXPECT_EQ(Pixnab(display, {"pointer"}).out, "\nCan't find unique window matches with 'pointer'\n");
  EXPECT_EQ(FilesIn(WorkDir()), std::vector<std::string>{"under.bmp"});
}

// The capture without MIT-SHM (as on a remote display), and in a container
// that shares the X socket but not the IPC namespace: there a System V
// segment's number would name another program's segment to the server (the
// 0x5A one in the server's namespace), and the picture would stay black
// while that program's memory is written. The memory goes to the server as
// a file descriptor instead (MIT-SHM 1.2, which Xvfb has).
TEST(SharedMemory, TheDesktopCaptureHoldsTheScreenPixelsWithoutItAndAcrossIpcNamespaces) {
  struct Case {
    Desk desk;
    std::vector<std::string> wrapper;
  } cases[] = {{Desk::kNoShm, {}}, {Desk::kOwnIpc, {"unshare", "--ipc"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(DeskName(c.desk));
    std::string display = DisplayOf(c.desk);
    ASSERT_FALSE(display.empty());
    TestWindows windows;
    ASSERT_TRUE(windows.Start(display, {WindowLayout("X11 Plain", {100, 100, 200, 150}, 0xA0C040)}))
        << windows.error();
    RunOptions options;
    options.wrapper = c.wrapper;
    Pixnab(display, {"-o", "plain.bmp"}, options);
    BmpFile bmp;
    ASSERT_TRUE(bmp.Load(WorkDir() + "/plain.bmp")) << bmp.error;
    EXPECT_EQ(bmp.Width(), 640);
    EXPECT_EQ(bmp.Height(), 480);
    EXPECT_EQ(bmp.Pixel(200, 175), 0xA0C040u);
    EXPECT_EQ(bmp.Pixel(0, 0), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(X11, OnDesk, ::testing::Values(Desk::kOpenbox, Desk::kBare), DeskParamName);
INSTANTIATE_TEST_SUITE_P(X11, Edge, ::testing::Values(Desk::kOpenbox, Desk::kBare, Desk::kNoShm),
                         DeskParamName);

// Files as Windows treats them: a picture goes through a symbolic link into
// the file it points to, as a plain write would, and a file without write
// permission (the read-only attribute) is neither written nor replaced, not
// even for root; standard error then says why.
TEST(Files, ThroughALinkIntoItsFileAndNeverOverAReadOnlyOne) {
  std::string display = DisplayOf(Desk::kBare);
  ASSERT_FALSE(display.empty());
  const std::string dir = WorkDir();
  auto put = [](const std::string& path, const std::string& text) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs(text.c_str(), file);
    fclose(file);
  };
  put(dir + "/real.bmp", "old");
  ASSERT_EQ(symlink("real.bmp", (dir + "/link.bmp").c_str()), 0);
  put(dir + "/kept.bmp", "kept");
  ASSERT_EQ(chmod((dir + "/kept.bmp").c_str(), 0444), 0);

  RunResult linked = Pixnab(display, {"-o", "link.bmp"});
  EXPECT_EQ(linked.errors, "");
  struct stat info;
  ASSERT_EQ(lstat((dir + "/link.bmp").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced by a file";
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(dir + "/real.bmp")) << bmp.error;
  EXPECT_EQ(bmp.Width(), 1024);

  RunResult refused = RunPixnab(display, {"-o", "kept.bmp"});
  EXPECT_EQ(refused.exitCode, 0);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.errors, "pixnab: can't write 'kept.bmp': " + std::string(strerror(EACCES)) + "\n");
  EXPECT_EQ(ReadFile(dir + "/kept.bmp"), "kept");
  EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"kept.bmp", "link.bmp", "real.bmp"}));
}

TEST(NoDisplay, OneLineNoFileExitCodeZero) {
  struct Case {
    std::string display;
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", {}, "Pixnab v" PIXNAB_VERSION "\nUse '-?' for more info\n\nCan't open display: DISPLAY is not set\n"},
      {"", {"-l"}, "\nCan't open display: DISPLAY is not set\n"},
      {":239", {"-o", "x.jpg"}, "\nCan't open display ':239'\n"},
      {":239", {"-t", "1", "xterm"}, "\nCan't open display ':239'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("DISPLAY=" + c.display);
    RunResult run = Pixnab(c.display, c.args);
    EXPECT_EQ(run.out, c.expected);
    EXPECT_EQ(FilesIn(WorkDir()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace x11e2e
