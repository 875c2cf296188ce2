// The native pixnab on the real desktops of Debian 12, headless: GNOME Shell
// 43 with xdg-desktop-portal-gnome and KWin 5.27 with xdg-desktop-portal-kde,
// behind Debian's xdg-desktop-portal (tests/wayland/desktop-session). The
// pictures against the compositor's own (desktop_oracle.py); the lines for
// what these compositors don't tell; what each portal answers a user's
// first screenshot and a missing Pictures folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "support/files.h"
#include "wayland_session.h"

namespace wle2e {
namespace {

struct Desktop {
  const char* name;
  int width, height;  // the outputs' bounding box
};
// GNOME: 1280x720 and 800x600 side by side; KDE: two of 1280x720.
constexpr Desktop kDesktops[] = {{"gnome", 2080, 720}, {"kde", 2560, 720}};

const std::string kTellsNothing = "pixnab: this compositor tells programs nothing about other windows\n";
const std::string kNoPicture = "pixnab: the screenshot portal gave no picture\n";

// The shell commands beside a headless desktop (tests/wayland/desktop-session).
RunResult OnDesktop(const std::string& desktop, const std::string& dir,
                    const std::string& commands, const Env& env = {}) {
  return Run({SourceRoot() + "/tests/wayland/desktop-session", desktop, dir,
              BuildDir() + "/pixnab", "--", commands},
             env, StateDir(), 150);
}

// How many pixels of `ours` differ from the area of `whole` at (left, top).
size_t Differing(const Picture& ours, const Picture& whole, int left, int top) {
  size_t differing = 0;
  for (int y = 0; y < ours.height; ++y) {
    for (int x = 0; x < ours.width; ++x) differing += ours.At(x, y) != whole.At(left + x, top + y);
  }
  return differing;
}

// The mean difference of the channels, for a JPEG.
double MeanDifference(const Picture& a, const Picture& b) {
  double sum = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      sum += std::abs(static_cast<int>((a.pixels[i] >> shift) & 0xff) -
                      static_cast<int>((b.pixels[i] >> shift) & 0xff));
    }
  }
  return a.pixels.empty() ? 255 : sum / (3.0 * static_cast<double>(a.pixels.size()));
}

// The mean of all channels of all pixels.
double Brightness(const Picture& picture) {
  Picture black = picture;
  std::fill(black.pixels.begin(), black.pixels.end(), 0);
  return MeanDifference(picture, black);
}

// The desktop, an area across the outputs' border and a JPEG, each against
// the compositor's picture of a screen that stood still over the three runs
// (else once more: the clock in GNOME's top bar turns), then a timer run;
// every file of the portal's removed.
TEST(DesktopPortal, PicturesAreTheCompositorsOwn) {
  const std::string commands =
      "for i in 1 2 3; do ./oracle before.ppm && ./pixnab -o desk.bmp && "
      "./pixnab -o area.bmp 1200 100 1400 300 && ./pixnab -o desk.jpg && ./oracle after.ppm "
      "|| exit 1; cmp -s before.ppm after.ppm && break; done; "
      "djpeg -pnm desk.jpg >jpeg.ppm; "
      "./pixnab -o t.bmp -t 1 & p=$!; "
      "for i in $(seq 200); do [ -f t_0002.bmp ] && break; sleep 0.05; done; kill -TERM $p; wait $p";
  for (const Desktop& desktop : kDesktops) {
    SCOPED_TRACE(desktop.name);
    std::string dir = CaseDir(desktop.name);
    RunResult run = OnDesktop(desktop.name, dir, commands);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "\nHit <Ctrl>+C or <Strg>+C to stop...\n");
    EXPECT_EQ(run.errors, "");
    Picture before, after, desk, area, jpeg, timed;
    ASSERT_TRUE(ReadPpm(dir + "/before.ppm", before));
    ASSERT_TRUE(ReadPpm(dir + "/after.ppm", after));
    ASSERT_EQ(before.pixels, after.pixels) << "the screen never stood still";
    ASSERT_TRUE(ReadBmp(dir + "/desk.bmp", desk));
    ASSERT_EQ(desk.width, desktop.width);
    ASSERT_EQ(desk.height, desktop.height);
    ASSERT_EQ(after.width, desktop.width);
    EXPECT_EQ(Differing(desk, after, 0, 0), 0u);
    ASSERT_TRUE(ReadBmp(dir + "/area.bmp", area));
    ASSERT_EQ(area.width, 200);
    ASSERT_EQ(area.height, 200);
    EXPECT_EQ(Differing(area, after, 1200, 100), 0u);
    ASSERT_TRUE(ReadPpm(dir + "/jpeg.ppm", jpeg));
    ASSERT_EQ(jpeg.width, desktop.width);
    EXPECT_LT(MeanDifference(jpeg, after), 2.0);
    ASSERT_TRUE(ReadBmp(dir + "/t_0002.bmp", timed));
    EXPECT_EQ(timed.width, desktop.width);
    EXPECT_EQ(SortedNames(dir + "/desktop/home/Pictures"), std::vector<std::string>{});
  }
}

// Neither GNOME Shell nor KWin tells an ordinary program about windows:
// what a user gets for each window feature.
TEST(DesktopPortal, WindowFeaturesSayTheCompositorTellsNothing) {
  struct Case {
    const char* name;
    const char* args;
    std::string out, errors;  // "INFO": the desktop's position and size
  } cases[] = {
      {"list", "-l",
       "\nList of all available windows:\n\n WinID\t\t\tWindowname\n"
       "------------------------------------------------------------\n\n"
       "(*) screenshot is only possible with WinID\n",
       kTellsNothing},
      {"title", "-o note.bmp desk-note", "\nCan't find unique window matches with 'desk-note'\n",
       kTellsNothing},
      {"id", "-o id.bmp 1000001", "\nNo valid ID...\n", kTellsNothing},
      {"show-id", "-s 1000001", "\nNo valid ID...\n", kTellsNothing},
      {"desktop", "-i", "INFO", ""},
      {"info", "-i desk-note", "INFO",
       kTellsNothing + "pixnab: no single window matches 'desk-note'; the desktop is reported\n"},
      {"show", "-s desk-note", "",
       kTellsNothing + "pixnab: no single window matches 'desk-note'; no window was shown\n"},
  };
  std::string commands;
  for (const Case& c : cases) {
    commands += std::string("./pixnab ") + c.args + " >" + c.name + ".out 2>" + c.name + ".err; ";
  }
  for (const Desktop& desktop : kDesktops) {
    SCOPED_TRACE(desktop.name);
    std::string dir = CaseDir(desktop.name);
    RunResult run = OnDesktop(desktop.name, dir, commands);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    const std::string info = "\nLeft-Top Coordinates: 0, 0\nWidth : " +
                             std::to_string(desktop.width) +
                             "\nHeight: " + std::to_string(desktop.height) + "\n";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args);
      EXPECT_EQ(support::ReadFile(dir + "/" + c.name + ".out"), c.out == "INFO" ? info : c.out);
      EXPECT_EQ(support::ReadFile(dir + "/" + c.name + ".err"), c.errors);
    }
    EXPECT_FALSE(support::FileExists(dir + "/note.bmp"));
    EXPECT_FALSE(support::FileExists(dir + "/id.bmp"));
  }
}

// A user's first screenshot on GNOME: xdg-desktop-portal 1.16 asks "Allow
// Applications to Take Screenshots?" in a dialog on the screen, also for a
// program outside a sandbox, and keeps the answer for every such program.
// The keys a user would press (Tab to "Allow", or Return on "Deny"), typed
// through mutter's remote desktop interface once the shell shows the
// dialog and the screen is still. KDE's
// portal asks nothing, but writes into ~/Pictures and refuses where there
// is none.
TEST(DesktopPortal, WhatThePortalAnswersAFirstScreenshot) {
  const std::string typed =
      "./oracle still.ppm; ./pixnab -o first.bmp >first.out 2>first.err & p=$!; "
      "./keys asked && ./oracle shown.ppm && ./keys type KEYS; wait $p; ./pixnab -o second.bmp >second.out 2>second.err";
  struct Case {
    const char* name;
    const char* desktop;
    std::string commands;
    std::vector<std::string> written;  // of first.bmp and second.bmp
    std::string errors;                // of each run
  } cases[] = {
      {"allow", "gnome", typed, {"first.bmp", "second.bmp"}, ""},
      {"deny", "gnome", typed, {}, kNoPicture},
      {"kde", "kde", "./pixnab -o first.bmp >first.out 2>first.err && "
       "./pixnab -o second.bmp >second.out 2>second.err",
       {"first.bmp", "second.bmp"}, ""},
      {"no-pictures-folder", "kde",
       "rmdir ~/Pictures && ./pixnab -o first.bmp >first.out 2>first.err && "
       "./pixnab -o second.bmp >second.out 2>second.err",
       {}, kNoPicture},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string dir = CaseDir(c.name);
    std::string keys = std::string(c.name) == "allow" ? "0xff09 0xff0d" : "0xff0d";
    size_t at = c.commands.find("KEYS");
    if (at != std::string::npos) c.commands.replace(at, 4, keys);
    RunResult run = OnDesktop(c.desktop, dir, c.commands, {{"SCREENSHOT_PERMISSION", "unset"}});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::vector<std::string> written;
    for (const char* name : {"first.bmp", "second.bmp"}) {
      if (support::FileExists(dir + "/" + name)) written.push_back(name);
    }
    EXPECT_EQ(written, c.written);
    const std::string out = c.written.empty() ? "Error 3 ..." : "";
    for (const char* each : {"first", "second"}) {
      SCOPED_TRACE(each);
      EXPECT_EQ(support::ReadFile(dir + "/" + each + ".out"), out);
      EXPECT_EQ(support::ReadFile(dir + "/" + each + ".err"), c.errors);
    }
    if (std::string(c.desktop) == "gnome") {
      // The dialog was on the screen while pixnab waited: a modal one,
      // which dims all around it.
      Picture still, shown;
      ASSERT_TRUE(ReadPpm(dir + "/still.ppm", still));
      ASSERT_TRUE(ReadPpm(dir + "/shown.ppm", shown));
      EXPECT_LT(Brightness(shown), Brightness(still) * 0.6);
      EXPECT_EQ(SortedNames(dir + "/desktop/home/Pictures"), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace wle2e
