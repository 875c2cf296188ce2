// Window managers that draw the active window's title bar otherwise than the
// others' do so a little before or after they name it active, and a
// compositing manager shows it a frame later still. The picture of a
// captured window must show its title bar active: the screen's own pixels,
// read while the window manager says the window is active and again while
// another one is, tell what active and inactive look like.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "x11_checks.h"
#include "x11_support.h"

namespace x11e2e {
namespace {

// The title bar: the frame's rows above the window, as wide as the window.
bool TitleBar(Look& look, uint32_t window, Box& bar) {
  Box frame, client;
  if (!look.TopRect(window, frame) || !look.WindowRect(window, client)) return false;
  bar = {client.x, frame.y, client.w, client.y - frame.y};
  return bar.h > 0;
}

// The screen's pixels in the area once they have held still for 100 ms: the
// window manager and its compositor are done with them.
std::vector<uint32_t> SettledPixels(Look& look, const Box& area) {
  std::vector<uint32_t> last = look.ScreenArea(area);
  for (int still = 0, polls = 0; still < 10 && polls < 500; ++polls) {
    usleep(10000);
    std::vector<uint32_t> now = look.ScreenArea(area);
    still = now == last ? still + 1 : 0;
    last = now;
  }
  return last;
}

// The area's pixels in a picture whose top-left corner is at `origin` on the
// screen.
std::vector<uint32_t> PicturePixels(const BmpFile& picture, const Box& origin, const Box& area) {
  std::vector<uint32_t> pixels;
  for (int y = area.y; y < area.y + area.h; ++y) {
    for (int x = area.x; x < area.x + area.w; ++x) {
      pixels.push_back(picture.Pixel(x - origin.x, y - origin.y));
    }
  }
  return pixels;
}

// The rectangle pixnab takes as the window's, from its -i report.
bool ReportedRect(const std::string& display, uint32_t window, Box& box) {
  RunResult info = RunPixnab(display, {"-i", std::to_string(window)});
  return sscanf(info.out.c_str(), "\nLeft-Top Coordinates: %d, %d\nWidth : %d\nHeight: %d", &box.x,
                &box.y, &box.w, &box.h) == 4;
}

// How a title bar in a picture is drawn, against the two looks of it.
std::string DrawnAs(const std::vector<uint32_t>& seen, const std::vector<uint32_t>& active,
                    const std::vector<uint32_t>& inactive) {
  return seen == active ? "active" : seen == inactive ? "inactive" : "neither active nor inactive";
}

class TitleBarActive : public ::testing::TestWithParam<Desk> {};

// The target is captured while another window is active and covers part of
// it, several times over, by its ID and by its title.
TEST_P(TitleBarActive, InThePictureOfACapturedWindow) {
  const std::string display = DisplayOf(GetParam());
  ASSERT_FALSE(display.empty());
  Client target, other;
  const std::string title = "X11 Decoration Target";
  ASSERT_TRUE(target.Start(display, {"xterm", "-T", title, "-geometry", "60x10+40+40"}, title));
  ASSERT_TRUE(other.Start(display,
                          {"xterm", "-T", "X11 Decoration Other", "-geometry", "60x10+240+140"},
                          "X11 Decoration Other"));
  Look look(display);
  ASSERT_TRUE(look.ok());
  Box bar, picture;
  ASSERT_TRUE(look.Activate(target.window()));
  ASSERT_TRUE(TitleBar(look, target.window(), bar));
  ASSERT_TRUE(ReportedRect(display, target.window(), picture));
  // The picture starts at the visible frame; a frame's invisible border
  // above it is none of the title bar.
  if (bar.y < picture.y) {
    bar.h -= picture.y - bar.y;
    bar.y = picture.y;
  }
  ASSERT_GT(bar.h, 0);
  const std::vector<uint32_t> active = SettledPixels(look, bar);
  ASSERT_TRUE(look.Activate(other.window()));
  const std::vector<uint32_t> inactive = SettledPixels(look, bar);
  ASSERT_FALSE(active.empty());
  ASSERT_TRUE(active != inactive) << "the window manager draws both title bars alike";

  const struct {
    const char* how;
    std::string name;
  } kWays[] = {{"by its ID", std::to_string(target.window())}, {"by its title", "Decoration Tar"}};
  for (int round = 0; round < 3; ++round) {
    for (const auto& way : kWays) {
      SCOPED_TRACE(std::string(way.how) + ", round " + std::to_string(round + 1));
      ASSERT_TRUE(look.Activate(other.window()));
      ASSERT_TRUE(SettledPixels(look, bar) == inactive) << "the target still looks active";
      RunResult run = RunPixnab(display, {"-o", "bar.bmp", way.name});
      EXPECT_EQ(run.exitCode, 0);
      EXPECT_EQ(run.errors, "");
      BmpFile shot;
      ASSERT_TRUE(shot.Load(WorkDir() + "/bar.bmp")) << shot.error;
      ASSERT_EQ(shot.Width(), picture.w);
      EXPECT_EQ(DrawnAs(PicturePixels(shot, picture, bar), active, inactive), "active");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(X11, TitleBarActive, ::testing::Values(Desk::kMarco, Desk::kXfwm4),
                         DeskParamName);

}  // namespace
}  // namespace x11e2e
