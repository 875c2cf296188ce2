// Targets that hide or stay behind when they are brought up, for the
// captures of them, alone and in a timer run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "x11_checks.h"

namespace x11e2e {

// A target that hides or stays behind when it is brought up is captured all
// the same, and standard error says what the picture shows instead. Each
// does it as a real client may: by itself when it gets the focus, by
// refusing the focus, or by a window manager's rule.
enum class Shows {
  kBehind,  // the window is gone from the screen
  kCover,   // a window of the same program over part of it
  kItself,  // on top, but without the focus
};

struct DodgeCase {
  const char* how;
  std::string flags;  // the target's (tests/x11/helpers/xtestwin.cpp)
  Shows shows;
  bool needsWm;       // only a window manager minimises, keeps a window below or hands out focus
  std::string said;   // after the quoted title
};

inline constexpr uint32_t kDodgeRgb = 0x2a7fd4;
inline constexpr uint32_t kCoverRgb = 0xd4552a;
inline const std::string kDodgeTitle = "X11 Dodge Target Ωμέγα";

// What the capture said and what its picture shows; the window manager's
// own view (the screen, the window's state) shows the same.
inline void ExpectDodged(const DodgeCase& c, const RunResult& run, const TestWindows& windows,
                         const std::string& display, const std::string& picture) {
  EXPECT_EQ(run.errors, "pixnab: '" + kDodgeTitle + "'" + c.said + "\n");
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/" + picture)) << bmp.error;
  Look look(display);
  if (c.shows == Shows::kCover) {
    EXPECT_EQ(look.ScreenPixel(300, 250), kCoverRgb);
    EXPECT_GT(CountColour(bmp, kCoverRgb), 0);
  } else if (c.shows == Shows::kItself) {
    EXPECT_NE(look.ActiveWindow(), windows.Id(0));
    EXPECT_GE(CountColour(bmp, kDodgeRgb), 300 * 200);
  } else {
    EXPECT_FALSE(look.IsViewable(windows.Id(0)));
    EXPECT_EQ(CountColour(bmp, kDodgeRgb), 0);
  }
}

inline const std::vector<DodgeCase>& DodgeCases() {
  static const std::string hid = " hid or minimised itself; the picture shows what lies behind it";
  static const std::string behind = " did not come to the front; the picture shows what covers it";
  static const std::vector<DodgeCase> cases = {
      {"withdraws itself", ";withdrawonfocus", Shows::kBehind, false, hid},
      {"minimises itself", ";iconifyonfocus", Shows::kBehind, true, hid},
      {"minimised, minimises itself again when restored", ";minimized;iconifyonfocus",
       Shows::kBehind, true, hid},
      {"puts its other window above itself", ";raiseonfocus=1", Shows::kCover, false, behind},
      {"is kept below the others", ";below", Shows::kCover, true, behind},
      // Without a window manager pixnab gives it the focus itself.
      {"refuses the focus", ";refusesfocus", Shows::kItself, true, behind},
  };
  return cases;
}

// The target and its cover, armed once the user's terminal has the focus
// again: a window manager gives each new window the focus.
inline bool StartDodging(TestWindows& windows, const DodgeCase& c, const std::string& display) {
  std::vector<std::string> layouts = {
      WindowLayout(kDodgeTitle, {200, 150, 300, 200}, kDodgeRgb, c.flags)};
  if (c.shows == Shows::kCover) layouts.push_back(WindowLayout("X11 Dodge Cover", {260, 210, 180, 100}, kCoverRgb));
  return windows.Start(display, layouts) && ActivateUserTerminal(display) && windows.Arm();
}

// Each case the desk can show, in an emptied working folder, with its
// windows armed.
inline void ForEachDodge(const std::string& display, bool hasWm,
                         const std::function<void(const DodgeCase&, const TestWindows&)>& run) {
  for (const DodgeCase& c : DodgeCases()) {
    if (c.needsWm && !hasWm) continue;
    SCOPED_TRACE(c.how);
    for (const std::string& file : FilesIn(WorkDir())) remove((WorkDir() + "/" + file).c_str());
    TestWindows windows;
    ASSERT_TRUE(StartDodging(windows, c, display)) << windows.error();
    run(c, windows);
  }
}

}  // namespace x11e2e
