// Window managers that draw the active window's title bar otherwise than the
// others' do so a little before or after they name it active, and a
// compositing manager shows it a frame later still. The picture of a
// captured window (xterm, a GTK dialog) must show its title bar active: the
// screen's own pixels, read while the window manager says the window is
// active and again while another one is, tell what active and inactive look
// like.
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

// The window's frame where it is once it has held still: a window manager
// places a window that names no place of its own.
bool Placed(Look& look, uint32_t window, Box& frame) {
  Box last = {0, 0, 0, 0};
  for (int still = 0, polls = 0; polls < 500; ++polls) {
    if (!look.TopRect(window, frame)) return false;
    still = frame.x == last.x && frame.y == last.y && frame.w == last.w ? still + 1 : 0;
    if (still >= 10) return true;
    last = frame;
    usleep(10000);
  }
  return false;
}

// The target's title bar as the screen shows it while the window manager
// names the target active and while it names the other window active, and
// the rectangle of the target's picture.
struct Looks {
  Box bar, picture;
  std::vector<uint32_t> active, inactive;
};

void ReadLooks(const std::string& display, Look& look, uint32_t target, uint32_t other,
               Looks& looks) {
  ASSERT_TRUE(look.Activate(target));
  ASSERT_TRUE(TitleBar(look, target, looks.bar));
  ASSERT_TRUE(ReportedRect(display, target, looks.picture));
  // The picture starts at the visible frame; a frame's invisible border
  // above it is none of the title bar.
  Box& bar = looks.bar;
  if (bar.y < looks.picture.y) {
    bar.h -= looks.picture.y - bar.y;
    bar.y = looks.picture.y;
  }
  ASSERT_GT(bar.h, 0);
  looks.active = SettledPixels(look, bar);
  ASSERT_TRUE(look.Activate(other));
  looks.inactive = SettledPixels(look, bar);
  ASSERT_FALSE(looks.active.empty());
  ASSERT_TRUE(looks.active != looks.inactive) << "the window manager draws both title bars alike";
}

class TitleBarActive : public ::testing::TestWithParam<Desk> {};

// Each target is captured while another window is active and covers part of
// it, several times over, by its ID and by its title.
TEST_P(TitleBarActive, InThePictureOfACapturedWindow) {
  const std::string display = DisplayOf(GetParam());
  ASSERT_FALSE(display.empty());
  const std::string title = "X11 Decoration Target";
  const struct {
    const char* what;
    std::vector<std::string> argv;
  } kTargets[] = {
      {"xterm", {"xterm", "-T", title, "-geometry", "60x10+40+40"}},
      {"a GTK dialog",
       {"env", "NO_AT_BRIDGE=1", "GSETTINGS_BACKEND=memory", "zenity", "--info",
        "--title=" + title, "--text=A GTK dialog to capture"}},
  };
  Client other;
  ASSERT_TRUE(other.Start(display,
                          {"xterm", "-T", "X11 Decoration Other", "-geometry", "60x10+240+140"},
                          "X11 Decoration Other"));
  Look look(display);
  ASSERT_TRUE(look.ok());
  for (const auto& each : kTargets) {
    SCOPED_TRACE(each.what);
    Client target;
    ASSERT_TRUE(target.Start(display, each.argv, title));
    const std::string id = std::to_string(target.window());
    RunProgram(display, {"xdotool", "windowmove", id, "40", "40"});
    Box frame;
    ASSERT_TRUE(Placed(look, target.window(), frame));
    Looks looks;
    ASSERT_NO_FATAL_FAILURE(ReadLooks(display, look, target.window(), other.window(), looks));
    for (int round = 0; round < 3; ++round) {
      for (const std::string& name : {id, std::string("Decoration Tar")}) {
        SCOPED_TRACE("capture of '" + name + "', round " + std::to_string(round + 1));
        ASSERT_TRUE(look.Activate(other.window()));
        ASSERT_TRUE(SettledPixels(look, looks.bar) == looks.inactive) << "it still looks active";
        RunResult run = RunPixnab(display, {"-o", "bar.bmp", name});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, "");
        BmpFile shot;
        ASSERT_TRUE(shot.Load(WorkDir() + "/bar.bmp")) << shot.error;
        ASSERT_EQ(shot.Width(), looks.picture.w);
        EXPECT_EQ(DrawnAs(PicturePixels(shot, looks.picture, looks.bar), looks.active,
                          looks.inactive),
                  "active");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(X11, TitleBarActive, ::testing::Values(Desk::kMarco, Desk::kXfwm4),
                         DeskParamName);

}  // namespace
}  // namespace x11e2e
