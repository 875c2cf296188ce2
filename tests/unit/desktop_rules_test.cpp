// The rules of a real Windows 10 and 11 desktop that Wine does not enforce:
// the visible frame inside GetWindowRect, cloaked windows, the foreground
// lock, hung windows, the closing console and layered windows. Each case
// runs the program on the fake desktop with the rule on and checks what the
// user gets: the picture, the foreground window, the time the run took, the
// files left and the line on standard error.
#include <unistd.h>

#include <functional>

#include "capture/interrupt.h"
#include "cli/entry.h"
#include "support/output_rules.h"
#include "test_support.h"
#include "windows/window_lookup.h"

namespace {

struct RunResult {
  std::string out;
  std::string errors;
  bool ended = false;  // the process ended before RunPixnab returned
  int exitCode = -1;
  std::vector<std::string> files;
};

// The whole program; a timer run is stopped at its `pauses`-th pause.
RunResult RunProgram(const std::vector<std::string>& arguments, int pauses = 1000000) {
  test::Args args(arguments);
  RunResult run;
  run.errors = test::ErrorOutput([&] {
    run.out = test::Output([&] {
      run.ended = fake::RunUntilInterrupted(
          [&] { run.exitCode = RunPixnab(args.argc(), args.argv()); }, pauses);
    });
  });
  run.files = test::ListFolder();
  return run;
}

constexpr uint32_t kBehind = 0xFF0000;  // what lies behind the target
constexpr uint32_t kDrawn = 0x00FF00;   // what the target draws
constexpr uint32_t kBackground = 0x0000FF;

using DesktopRulesTest = test::DesktopTest;

// A window at (10,10)-(50,40) whose visible frame leaves invisible borders
// of 3 pixels left, right and bottom, as Windows 10 and 11 draw it; they
// show what lies behind it. They stay in the picture, black; its size, its
// corner and the report stay GetWindowRect's. A window manager that can't
// tell (Wine, or no dwmapi.dll) changes nothing.
TEST_F(DesktopRulesTest, InvisibleBordersOfTheWindowAreBlackInItsPicture) {
  struct Pixel {
    int x, y;
    uint32_t rgb;
  };
  struct Case {
    const char* name;
    fake::Dwm dwm;
    std::vector<std::string> args;
    int32_t width;
    std::vector<Pixel> pixels;
  } cases[] = {
      {"Windows",
       fake::Dwm::kWindows,
       {"editor"},
       40,
       {{0, 5, 0}, {2, 29, 0}, {3, 5, kDrawn}, {20, 0, kDrawn}, {36, 26, kDrawn}, {37, 5, 0},
        {20, 27, 0}}},
      {"Wine", fake::Dwm::kWine, {"editor"}, 40, {{0, 5, kBehind}, {20, 27, kBehind}}},
      {"no dwmapi", fake::Dwm::kMissing, {"editor"}, 40, {{0, 5, kBehind}, {3, 5, kDrawn}}},
      // An area beyond the window keeps the screen there.
      {"area past the window",
       fake::Dwm::kWindows,
       {"editor", "0", "0", "60", "10"},
       60,
       {{0, 5, 0}, {3, 5, kDrawn}, {39, 5, 0}, {45, 5, kBackground}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    fake::SetDwm(c.dwm);
    fake::SetDisplay(64, 48, 32);
    fake::PaintRect({0, 0, 64, 48}, kBackground);
    fake::PaintRect({10, 10, 50, 40}, kBehind);
    fake::PaintRect({13, 10, 47, 37}, kDrawn);
    fake::AddWindow("C:\\Windows\\system32\\cmd.exe").Rect(0, 40, 64, 48).Foreground();
    fake::AddWindow("Editor").Rect(10, 10, 50, 40).VisibleFrame(3, 0, 3, 3);
    // First: once captured, the editor is the foreground window, which the
    // title search passes over.
    EXPECT_EQ(RunProgram({"-i", "editor"}).out,
              "\nLeft-Top Coordinates: 10, 10\nWidth : 40\nHeight: 30\n");
    RunResult run = RunProgram(c.args);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors, "");
    support::BmpFile picture;
    ASSERT_TRUE(picture.Load("screen.bmp")) << picture.error;
    EXPECT_EQ(picture.Width(), c.width);
    EXPECT_EQ(picture.Height(), c.width == 40 ? 30 : 10);
    for (const Pixel& p : c.pixels) EXPECT_EQ(picture.Pixel(p.x, p.y), p.rgb) << p.x << "," << p.y;
  }
}

// A cloaked window above the target (on another virtual desktop, or a
// shell window such as the touch keyboard's) shows nothing: the target is in
// front without a raise or its settling time. One that Wine can't tell
// about covers it as before.
TEST_F(DesktopRulesTest, CloakedWindowsNeverCoverTheTarget) {
  struct Case {
    const char* name;
    fake::Dwm dwm;
    bool cloaked;
    uint32_t clock;  // after the activation
    bool raised;
  } cases[] = {
      {"cloaked", fake::Dwm::kWindows, true, 20, false},
      {"shown", fake::Dwm::kWindows, false, 20 + 50, true},
      {"cloaked, Wine can't tell", fake::Dwm::kWine, true, 20 + 50, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    fake::SetDwm(c.dwm);
    fake::AddWindow("C:\\Windows\\system32\\cmd.exe").Rect(0, 700, 1024, 768).Foreground();
    fake::WindowBuilder cover = fake::AddWindow("Windows Input Experience").Rect(0, 0, 1024, 700);
    if (c.cloaked) cover.Cloaked();
    HWND editor = fake::AddWindow("Editor").Rect(10, 10, 500, 400).Activates(
        fake::Activation::kStaysUnder);
    EXPECT_EQ(ActivateWindow(editor, false), ActivationResult::kInFront);
    EXPECT_EQ(fake::Clock(), c.clock);
    EXPECT_EQ(fake::ZOrder().front() == editor, c.raised);
  }
}

// The user last typed in the console, whose process is not pixnab's, so
// Windows refuses SetForegroundWindow and flashes the window instead. The
// ways past the lock bring it to the front; a window that never takes the
// input is captured when the wait is up, and standard error says so once.
TEST_F(DesktopRulesTest, ForegroundLockIsGotPastOrSaidOnce) {
  struct Case {
    const char* name;
    fake::ForegroundLock lock;
    fake::Activation activation;
    std::vector<std::string> args;
    int stopAtPause;
    bool comes;
    const char* errors;
  } cases[] = {
      {"the user typed in the console", {}, fake::Activation::kObeys, {"editor"}, 0, true, ""},
      {"the console's process locked the foreground",
       {true, 200000},
       fake::Activation::kObeys,
       {"editor"},
       0,
       true,
       ""},
      {"a window that never takes the input",
       {},
       fake::Activation::kRefused,
       {"editor"},
       0,
       false,
       "pixnab: 'Editor - notes' did not come to the front; the picture shows what covers it\n"},
      {"the same in a timer run",
       {},
       fake::Activation::kRefused,
       {"-t", "1", "editor"},
       500,
       false,
       "pixnab: 'Editor - notes' did not come to the front; the picture shows what covers it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    fake::AddWindow("C:\\Windows\\system32\\cmd.exe").Rect(0, 0, 1024, 768).Foreground();
    HWND editor = fake::AddWindow("Editor - notes").Rect(10, 10, 500, 400).Activates(c.activation);
    fake::EnforceForegroundLock(c.lock);
    RunResult run = RunProgram(c.args, c.stopAtPause != 0 ? c.stopAtPause : 1000000);
    ForgetInterrupt();  // the timer run ended by Ctrl+C
    EXPECT_EQ(fake::Foreground() == editor, c.comes);
    if (c.comes) {
      EXPECT_EQ(fake::ZOrder().front(), editor);
    }
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_FALSE(run.files.empty());
    EXPECT_EQ(fake::AttachedInputs(), 0);  // the input is left as it was
    if (c.stopAtPause == 0) {
      EXPECT_LE(fake::Clock(), 20u + 1000u + 10u);
    } else {
      EXPECT_GE(run.files.size(), 3u);
    }
  }
}

// A window whose thread has stopped pumping messages: ShowWindow and
// SetWindowPos on it would wait until it pumps again (10 minutes here, 554 s
// seen under Wine). Capturing or showing it costs the usual bounds instead,
// and standard error says it does not respond.
TEST_F(DesktopRulesTest, HungTargetCostsTheUsualBoundsAndIsSaid) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::function<void(fake::WindowBuilder)> make;
    bool captures;
  } cases[] = {
      {"left below the others", {"70000"},
       [](fake::WindowBuilder w) { w.Activates(fake::Activation::kStaysUnder); }, true},
      {"maximised", {"-m", "70000"}, [](fake::WindowBuilder) {}, true},
      {"minimised", {"70000"}, [](fake::WindowBuilder w) { w.Minimized(); }, true},
      {"shown", {"-m", "-s", "70000"}, [](fake::WindowBuilder w) { w.Minimized(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    for (const std::string& name : test::ListFolder()) unlink(name.c_str());
    fake::AddWindow("C:\\Windows\\system32\\cmd.exe").Rect(0, 0, 1024, 768).Foreground();
    fake::WindowBuilder frozen = fake::AddWindow("Frozen", reinterpret_cast<HWND>(intptr_t{70000}));
    frozen.Rect(10, 10, 500, 400).Hung();
    c.make(frozen);
    RunResult run = RunProgram(c.args);
    EXPECT_LT(fake::Clock(), 5000u);
    EXPECT_NE(run.errors.find("' is not responding; the picture shows what covers it\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(run.files.size(), c.captures ? 1u : 0u);
  }
}

// Closing the console window (and logoff and shutdown) ends the process
// soon after the handler returns. During a write the handler waits for it,
// so the picture is whole and no temporary file is left; a write that has
// not finished within the wait is given up and its temporary file removed;
// at any other moment the process ends at once with exit code 0.
TEST_F(DesktopRulesTest, ClosingTheConsoleLetsTheWriteOnItsWayFinish) {
  struct Case {
    const char* moment;
    DWORD event;
    const char* call;
    int nth;
    std::vector<std::string> files;
    bool endedAtOnce;
    uint32_t writeTakesMs = 0;  // the write hangs this long after the event
  } cases[] = {
      {"during the write", CTRL_CLOSE_EVENT, "WriteFile", 2,
       {"screen_0001.bmp", "screen_0002.bmp"}, false},
      {"as the file is renamed, at logoff", CTRL_LOGOFF_EVENT, "MoveFileExA", 2,
       {"screen_0001.bmp", "screen_0002.bmp"}, false},
      {"as the file is closed, at shutdown", CTRL_SHUTDOWN_EVENT, "CloseHandle", 2,
       {"screen_0001.bmp", "screen_0002.bmp"}, false},
      {"in the interval", CTRL_CLOSE_EVENT, "Sleep", 2, {"screen_0001.bmp"}, true},
      // Given up after the wait: its temporary file goes before the system
      // ends the process.
      {"during a write that hangs", CTRL_CLOSE_EVENT, "WriteFile", 2, {"screen_0001.bmp"}, true,
       10000},
      {"during a write that takes a second", CTRL_CLOSE_EVENT, "WriteFile", 2,
       {"screen_0001.bmp", "screen_0002.bmp"}, false, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    fake::Reset();
    fake::SetDisplay(8, 4, 32);
    for (const std::string& name : test::ListFolder()) unlink(name.c_str());
    fake::OnCall(c.call, [&](int call) {
      if (call != c.nth) return;
      fake::CloseConsole(c.event);
      for (uint32_t waited = 0; waited < c.writeTakesMs; waited += 100) Sleep(100);
    });
    RunResult run;
    // A write that outlasts the handler's wait is given up, the process
    // ending in the middle of it.
    test::RunEndingMidWrite(c.writeTakesMs >= 3000, [&] { run = RunProgram({"-t", "1"}); });
    EXPECT_EQ(run.ended, c.endedAtOnce);
    EXPECT_EQ(run.ended ? fake::ExitCode() : run.exitCode, 0);
    EXPECT_EQ(run.files, c.files);
    for (const std::string& name : run.files) {
      EXPECT_EQ(rules::ImageFileProblem(name, test::ReadFile(name)), "") << name;
    }
    EXPECT_LT(fake::CloseHandlerTime(), 5000u);
    EXPECT_EQ(fake::OpenFiles(), 0);
    ForgetInterrupt();  // the next case runs in the same process
  }
}

// A layered window (a tooltip, a menu, many programs' own windows) is in the
// picture of what lies under it.
TEST_F(DesktopRulesTest, LayeredWindowsAreInThePicture) {
  fake::SetDisplay(16, 8, 32);
  fake::PaintRect({0, 0, 16, 8}, kBackground);
  fake::AddWindow("tooltip").Rect(2, 2, 6, 6).Layered(kDrawn);
  RunResult run = RunProgram({"-o", "desk"});
  support::BmpFile picture;
  ASSERT_TRUE(picture.Load("desk.bmp")) << picture.error;
  EXPECT_EQ(picture.Pixel(3, 3), kDrawn);
  EXPECT_EQ(picture.Pixel(8, 3), kBackground);
}

}  // namespace
