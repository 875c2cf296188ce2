// The native pixnab on a headless sway whose outputs change while a timer
// run goes on: one turned, one plugged in. A sway of its own, since sway
// 1.7's headless outputs can't be taken away again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>

#include "support/files.h"
#include "wayland_session.h"

namespace wle2e {
namespace {

constexpr int kOutputWidth = 1280, kOutputHeight = 720;

std::string Numbered(const std::string& dir, int number) {
  char name[32];
  snprintf(name, sizeof name, "/tick_%04d.bmp", number);
  return dir + name;
}

// After each change the pictures show the desktop as it is then, as grim
// sees it: the desktop box, the turned output upright, the new output's
// pixels.
TEST(Outputs, TimerRunFollowsOutputsTurnedAndPluggedIn) {
  Sway sway;
  ASSERT_TRUE(sway.Start(StateDir() + "/outputs-sway"));
  const std::string dir = StateDir() + "/outputs";
  support::RemoveTree(dir);
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  Background run;
  ASSERT_TRUE(run.Start({BuildDir() + "/pixnab", "-t", "1", "-o", "tick"}, sway.env(), dir));
  ASSERT_TRUE(WaitForFile(Numbered(dir, 1), 20));
  struct Change {
    std::vector<std::string> command;
    int width, height;
  } changes[] = {
      {{"output", "HEADLESS-2", "transform", "90"}, kOutputWidth + kOutputHeight, kOutputWidth},
      {{"create_output"}, 2 * kOutputWidth + kOutputHeight, kOutputWidth},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.command[0]);
    sway.Message(change.command);
    ASSERT_TRUE(sway.WaitForStillScreen(dir));
    int taken = 1;
    while (support::FileExists(Numbered(dir, taken + 1))) ++taken;
    // The next picture may have begun before the change; the one after it not.
    const std::string after = Numbered(dir, taken + 2);
    ASSERT_TRUE(WaitForFile(after, 20));
    Picture ours, grims;
    ASSERT_TRUE(ReadBmp(after, ours));
    RunResult grim = wle2e::Run({"grim", "-t", "ppm", dir + "/grim.ppm"}, sway.env(), dir);
    ASSERT_TRUE(grim.exitCode == 0 && ReadPpm(dir + "/grim.ppm", grims));
    EXPECT_EQ(ours.width, change.width);
    EXPECT_EQ(ours.height, change.height);
    EXPECT_TRUE(ours.pixels == grims.pixels);
  }
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(10), 0);
  sway.Stop();
}

}  // namespace
}  // namespace wle2e
