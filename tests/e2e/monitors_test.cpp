// Two 800x600 monitors side by side: the whole desktop is both of them,
// while coordinates count from the primary monitor's top-left corner. Run by
// the e2e_monitors test (--desktop=monitors).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

TEST(TwoMonitors, TheWholeDesktopIsBothMonitors) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("E2E Left Monitor", {100, 100, 200, 150}, 0xaa2211),
                             WindowLayout("E2E Right Monitor", {1000, 300, 300, 200}, 0x1122aa),
                             WindowLayout("E2E Both Monitors", {700, 450, 200, 100}, 0x22aa11)}))
      << windows.error();
  EXPECT_EQ(RunPixnab({"-i"}).text, "\nLeft-Top Coordinates: 0, 0\nWidth : 1600\nHeight: 600\n");

  EXPECT_EQ(RunPixnab({"-o", "desktop"}).text, "");
  BmpFile desktop;
  ASSERT_TRUE(desktop.Load(WorkDir() + "/desktop.bmp")) << desktop.error;
  EXPECT_EQ(desktop.Width(), 1600);
  EXPECT_EQ(desktop.Height(), 600);
  EXPECT_EQ(desktop.Pixel(150, 150), 0xaa2211u);
  EXPECT_EQ(desktop.Pixel(1150, 400), 0x1122aau);
  EXPECT_EQ(desktop.Pixel(750, 500), 0x22aa11u);
  EXPECT_EQ(desktop.Pixel(850, 500), 0x22aa11u);

  // Coordinates from the primary monitor's (0,0), across the two.
  EXPECT_EQ(RunPixnab({"-o", "across", "650", "400", "950", "600"}).text, "");
  BmpFile across;
  ASSERT_TRUE(across.Load(WorkDir() + "/across.bmp")) << across.error;
  EXPECT_EQ(across.Width(), 300);
  EXPECT_EQ(across.Height(), 200);
  EXPECT_EQ(across.Pixel(100, 100), 0x22aa11u);  // (750, 500)
  EXPECT_EQ(across.Pixel(200, 100), 0x22aa11u);  // (850, 500)

  // A window on the second monitor is captured as on the first.
  EXPECT_EQ(RunPixnab({"-o", "right", "right monitor"}).text, "");
  BmpFile right;
  ASSERT_TRUE(right.Load(WorkDir() + "/right.bmp")) << right.error;
  EXPECT_EQ(right.Width(), 300);
  EXPECT_EQ(right.Pixel(150, 100), 0x1122aau);
}

}  // namespace
}  // namespace e2e
