// Two monitors side by side: the whole desktop is both of them, while
// coordinates count from the primary monitor's top-left corner. The places
// come from the monitors this machine has (e2e.monitors.* runs on two
// 800x600 monitors).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

BOOL CALLBACK AddMonitor(HMONITOR, HDC, LPRECT rect, LPARAM into) {
  reinterpret_cast<std::vector<RECT>*>(into)->push_back(*rect);
  return TRUE;
}

// The primary monitor (at 0,0) and one right beside it; false when this
// machine has no such pair.
bool SideBySide(RECT& primary, RECT& right) {
  std::vector<RECT> monitors;
  EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&monitors));
  bool havePrimary = false, haveRight = false;
  for (const RECT& m : monitors) {
    if (m.left == 0 && m.top == 0) primary = m, havePrimary = true;
  }
  for (const RECT& m : monitors) {
    if (havePrimary && m.left == primary.right && m.top == 0) right = m, haveRight = true;
  }
  return havePrimary && haveRight;
}

TEST(TwoMonitors, TheWholeDesktopIsBothMonitors) {
  RECT primary = {}, second = {};
  if (!SideBySide(primary, second)) GTEST_SKIP() << "no second monitor right of the primary one";
  const int edge = primary.right;  // where the second monitor starts
  const Box left = {100, 100, 200, 150}, right = {edge + 200, 300, 300, 200},
            both = {edge - 100, 450, 200, 100};
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("E2E Left Monitor", left, 0xaa2211),
                             WindowLayout("E2E Right Monitor", right, 0x1122aa),
                             WindowLayout("E2E Both Monitors", both, 0x22aa11)}))
      << windows.error();
  const Box screen = VirtualScreen();
  EXPECT_EQ(RunPixnab({"-i"}).text, "\nLeft-Top Coordinates: " + std::to_string(screen.x) + ", " +
                                        std::to_string(screen.y) + "\nWidth : " +
                                        std::to_string(screen.w) + "\nHeight: " +
                                        std::to_string(screen.h) + "\n");
  EXPECT_EQ(screen.w, second.right - primary.left);

  EXPECT_EQ(RunPixnab({"-o", "desktop"}).text, "");
  BmpFile desktop;
  ASSERT_TRUE(desktop.Load(WorkDir() + "/desktop.bmp")) << desktop.error;
  EXPECT_EQ(desktop.Width(), screen.w);
  EXPECT_EQ(desktop.Height(), screen.h);
  EXPECT_EQ(desktop.Pixel(left.x + 50, left.y + 50), 0xaa2211u);
  EXPECT_EQ(desktop.Pixel(right.x + 150, right.y + 100), 0x1122aau);
  EXPECT_EQ(desktop.Pixel(edge - 50, both.y + 50), 0x22aa11u);
  EXPECT_EQ(desktop.Pixel(edge + 50, both.y + 50), 0x22aa11u);

  // Coordinates from the primary monitor's (0,0), across the two.
  EXPECT_EQ(RunPixnab({"-o", "across", std::to_string(edge - 150), "400",
                       std::to_string(edge + 150), "600"}).text, "");
  BmpFile across;
  ASSERT_TRUE(across.Load(WorkDir() + "/across.bmp")) << across.error;
  EXPECT_EQ(across.Width(), 300);
  EXPECT_EQ(across.Height(), 200);
  EXPECT_EQ(across.Pixel(100, 100), 0x22aa11u);  // (edge - 50, 500)
  EXPECT_EQ(across.Pixel(200, 100), 0x22aa11u);  // (edge + 50, 500)

  // A window on the second monitor is captured as on the first.
  EXPECT_EQ(RunPixnab({"-o", "right", "right monitor"}).text, "");
  BmpFile captured;
  ASSERT_TRUE(captured.Load(WorkDir() + "/right.bmp")) << captured.error;
  EXPECT_EQ(captured.Width(), right.w);
  EXPECT_EQ(captured.Pixel(150, 100), 0x1122aau);
}

}  // namespace
}  // namespace e2e
