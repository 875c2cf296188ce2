// What the program says on standard error when it does something other than
// asked: one "pixnab: " line per reason and run, while standard output and
// the exit code stay what scripts read.
#include <functional>

#include "cli/entry.h"
#include "windows/window_lookup.h"
#include "test_support.h"

namespace {

using NoticeTest = test::DesktopTest;

constexpr const char* kDesktopReport = "\nLeft-Top Coordinates: 0, 0\nWidth : 1024\nHeight: 768\n";
// ShowWindow's SW_HIDE and SW_MINIMIZE, which the program never uses.
constexpr int kHide = 0;
constexpr int kMinimize = 6;
constexpr const char* kTimerLine = "\nHit <Ctrl>+C or <Strg>+C to stop...\n";

struct WholeRun {
  std::string out;
  std::string errors;
  std::vector<std::string> files;
};

// The whole program; a timer run is stopped, as by Ctrl+C, at its
// `pauses`-th pause (0: it ends by itself).
WholeRun RunWhole(const std::vector<std::string>& arguments, int pauses) {
  test::Args args(arguments);
  WholeRun run;
  run.errors = test::ErrorOutput([&] {
    run.out = test::Output([&] {
      // A run that ends by itself is never stopped.
      fake::RunUntilInterrupted([&] { EXPECT_EQ(RunPixnab(args.argc(), args.argv()), 0); },
                                pauses != 0 ? pauses : 1000000);
    });
  });
  run.files = test::ListFolder();
  return run;
}

// The editor behind the console, which has the input.
HWND EditorBehindConsole() {
  fake::AddWindow("Console").Rect(0, 0, 300, 200).Foreground();
  return fake::AddWindow("Report - Editor").Rect(100, 100, 400, 300);
}

// The editor hides itself (SW_HIDE) or minimises itself (SW_MINIMIZE) while
// the program pauses after bringing it up.
void HidesWhenBroughtUp(int showCommand) {
  HWND editor = EditorBehindConsole();
  fake::OnCall("Sleep", [editor, showCommand](int) { ShowWindow(editor, showCommand); });
}

// In a timer run on display :7, the editor goes away, or the display's
// connection breaks, at the fifth pause.
void GoesAwayInATimerRun(bool display) {
  fake::SetEnvironment("DISPLAY", ":7");
  HWND editor = EditorBehindConsole();
  fake::OnCall("Sleep", [editor, display](int call) {
    if (call != 5) return;
    if (display) {
      fake::LoseDisplay();
    } else {
      fake::RemoveWindow(editor);
    }
  });
}

TEST_F(NoticeTest, EachFallbackSaysSoOnceOnStandardError) {
  struct Case {
    const char* situation;
    std::function<void()> setUp;
    std::vector<std::string> args;
    int pauses;
    std::string out;
    std::string errors;
    std::vector<std::string> files;
  } cases[] = {
      {"-i with no single match", [] { EditorBehindConsole(); }, {"-i", "nothing"}, 0,
       kDesktopReport, "pixnab: no single window matches 'nothing'; the desktop is reported\n", {}},
      {"-s with no single match", [] { EditorBehindConsole(); }, {"-s", "Nothing"}, 0, "",
       "pixnab: no single window matches 'nothing'; no window was shown\n", {}},
      {"-s with a match", [] { EditorBehindConsole(); }, {"-s", "editor"}, 0, "", "", {}},
      {"a name with coordinates", [] { EditorBehindConsole(); }, {"nothing", "1", "2", "30", "40"},
       0, "", "pixnab: no single window matches 'nothing'; the area is taken from the desktop\n",
       {"screen.bmp"}},
      {"a window that hid itself", [] { HidesWhenBroughtUp(kHide); }, {"editor"}, 0, "",
       "pixnab: 'Report - Editor' hid or minimised itself; the picture shows what lies behind it\n",
       {"screen.bmp"}},
      {"a window that minimised itself", [] { HidesWhenBroughtUp(kMinimize); }, {"editor"}, 0,
       "",
       "pixnab: 'Report - Editor' hid or minimised itself; the picture shows what lies behind it\n",
       {"screen.bmp"}},
      {"a window the foreground lock keeps behind",
       [] { fake::WindowBuilder(EditorBehindConsole()).Activates(fake::Activation::kRefused); },
       {"editor"}, 0, "",
       "pixnab: 'Report - Editor' did not come to the front; the picture shows what covers it\n",
       {"screen.bmp"}},
      {"the same in a timer run",
       [] { fake::WindowBuilder(EditorBehindConsole()).Activates(fake::Activation::kRefused); },
       {"editor", "-t", "1"}, 400, kTimerLine,
       "pixnab: 'Report - Editor' did not come to the front; the picture shows what covers it\n",
       {}},
      {"a title with control characters, shown as text",
       [] {
         fake::AddWindow("Console").Rect(0, 0, 300, 200).Foreground();
         fake::AddWindow("Report\x1b[31m\r\n - Editor")
             .Rect(100, 100, 400, 300)
             .Activates(fake::Activation::kRefused);
       },
       {"editor"}, 0, "",
       "pixnab: 'Report?[31m?? - Editor' did not come to the front; the picture shows what "
       "covers it\n",
       {"screen.bmp"}},
      {"a display whose connection broke", [] { GoesAwayInATimerRun(true); },
       {"-t", "1", "editor"}, 0, std::string(kTimerLine) + "\nWindow no longer exists...\n",
       "pixnab: lost the connection to display ':7'\n", {"screen_0001.bmp", "screen_0002.bmp"}},
      {"a window that went away", [] { GoesAwayInATimerRun(false); }, {"-t", "1", "editor"}, 0,
       std::string(kTimerLine) + "\nWindow no longer exists...\n", "", {"screen_0001.bmp", "screen_0002.bmp"}},
      {"an editor that comes to the front", [] { EditorBehindConsole(); }, {"editor"}, 0, "", "",
       {"screen.bmp"}},
      {"an inverted area", [] {}, {"30", "40", "10", "20"}, 0, "Error 1 ...Error 2 ...",
       "pixnab: the area to capture is empty or inverted\n", {}},
      {"an empty area in a timer run", [] {}, {"-t", "1", "10", "20", "10", "40"}, 6,
       std::string(kTimerLine) + "Error 1 ...Error 2 ...Error 1 ...Error 2 ...Error 1 ...Error 2 ...",
       "pixnab: the area to capture is empty or inverted\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    fake::Reset();
    c.setUp();
    for (const std::string& file : test::ListFolder()) remove(file.c_str());
    WholeRun run = RunWhole(c.args, c.pauses);
    fake::OnCall("Sleep", nullptr);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.out, c.out);
    // A timer run's pictures are the timer's tests.
    if (c.pauses == 0) { EXPECT_EQ(run.files, c.files); }
  }
}

// Once per run: a second run in the same process says it again.
TEST_F(NoticeTest, EveryRunSaysItsOwn) {
  fake::AddWindow("Console").Foreground();
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(RunWhole({"-i", "nothing"}, 0).errors,
              "pixnab: no single window matches 'nothing'; the desktop is reported\n");
  }
}

// What the desktop keeps from programs (a Wayland compositor, XWayland) is
// said once, and a picture it would give as black is not written.
TEST_F(NoticeTest, WhatTheDesktopHidesIsSaidAndGivesNoBlackPicture) {
  const std::string xwayland =
      "pixnab: this is a Wayland session; through XWayland only X programs can be seen, and the "
      "desktop can't be captured\n";
  const std::string noCapture = "pixnab: this compositor lets no program capture the screen\n";
  const std::string noList = "pixnab: this compositor tells programs nothing about other windows\n";
  const std::string noPlaces =
      "pixnab: this compositor tells programs nothing about where windows are\n";
  const std::string refusedLine = "pixnab: the screenshot portal gave no picture\n";
  const std::string noPicture = "pixnab: the compositor gave no picture\n";
  const std::string noFront =
      "pixnab: this compositor lets no program bring windows to the front or maximise them\n";
  DesktopLimits xwaylandOnly, screenless, listless, placeless, pictured, refused, pictureless;
  // A list only (ext-foreign-toplevel-list), with the windows' own pictures
  // or without.
  DesktopLimits listOnly, listPictured;
  listOnly.noRectangles = listOnly.noWindowPictures = listOnly.noActivation = true;
  listPictured.noRectangles = listPictured.noActivation = true;
  refused.screenRefused = true;
  pictureless.noPicture = true;
  xwaylandOnly.xwaylandOnly = true;
  screenless.noCapture = true;
  listless.noWindowList = listless.noRectangles = listless.noWindowPictures = true;
  placeless.noRectangles = placeless.noWindowPictures = true;
  // Windows without places whose own pictures the compositor gives.
  pictured.noRectangles = true;
  struct Case {
    const char* situation;
    DesktopLimits limits;
    std::vector<std::string> args;
    std::string errors;
    std::vector<std::string> files;
  } cases[] = {
      {"the desktop through XWayland", xwaylandOnly, {}, xwayland, {}},
      {"an area of it", xwaylandOnly, {"0", "0", "100", "100"}, xwayland, {}},
      {"a timer run of it", xwaylandOnly, {"-t", "1"}, xwayland, {}},
      {"an X window through XWayland", xwaylandOnly, {"editor"}, "", {"screen.bmp"}},
      {"the list through XWayland", xwaylandOnly, {"-l"}, xwayland, {}},
      {"the window's place through XWayland", xwaylandOnly, {"-i", "editor"}, "", {}},
      {"the desktop without screen capture", screenless, {}, noCapture, {}},
      {"a window without screen capture", screenless, {"editor"}, noCapture, {}},
      {"the list without a window list", listless, {"-l"}, noList, {}},
      {"a window shown without a window list", listless, {"-s", "editor"}, noList, {}},
      {"the desktop without a window list", listless, {}, "", {"screen.bmp"}},
      {"a window ID without a window list", listless, {"999999"}, noList, {}},
      {"a window ID shown without a window list", listless, {"-s", "999999"}, noList, {}},
      {"an unknown window ID where windows are listed", placeless, {"999999"}, "", {}},
      {"a window without places", placeless, {"editor"}, noPlaces, {}},
      {"a window's place without places", placeless, {"-i", "editor"}, noPlaces, {}},
      {"a timer run of a window without places", placeless, {"editor", "-t", "1"}, noPlaces,
       {}},
      {"a window pictured on its own", pictured, {"editor"}, "", {"screen.bmp"}},
      {"an area of it", pictured, {"editor", "0", "0", "9", "9"}, "", {"screen.bmp"}},
      {"its place", pictured, {"-i", "editor"}, noPlaces, {}},
      {"a window shown from a list only", listOnly, {"-s", "editor"}, noFront, {}},
      {"a window maximised from a list only", listOnly, {"-m", "-s", "editor"}, noFront, {}},
      {"no window shown from a list only", listOnly, {"-s", "nothing"},
       "pixnab: no single window matches 'nothing'; no window was shown\n", {}},
      {"a window captured from a list only", listOnly, {"-m", "editor"}, noPlaces, {}},
      {"the list from a list only", listOnly, {"-l"}, "", {}},
      {"the desktop from a list only", listOnly, {}, "", {"screen.bmp"}},
      {"a window pictured from a list only", listPictured, {"editor"}, "", {"screen.bmp"}},
      {"a window maximised and pictured from a list only", listPictured, {"-m", "editor"},
       noFront, {"screen.bmp"}},
      {"the desktop maximised from a list only", listPictured, {"-m"}, "", {"screen.bmp"}},
      {"the desktop whose portal gave no picture", refused, {}, refusedLine, {}},
      {"a timer run of it", refused, {"-t", "1"}, refusedLine, {}},
      {"an area of a window whose portal gave no picture", refused, {"editor", "0", "0", "9", "9"},
       refusedLine, {}},
      {"the desktop whose compositor gave no picture", pictureless, {}, noPicture, {}},
      {"a window of it", pictureless, {"editor"}, noPicture, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    fake::Reset();
    EditorBehindConsole();
    for (const std::string& file : test::ListFolder()) remove(file.c_str());
    WholeRun unlimited = RunWhole({"-l"}, 0);
    fake::SetDesktopLimits(c.limits);
    WholeRun run = RunWhole(c.args, 0);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.files, c.files);
    // What the program prints on standard output does not change.
    if (c.args == std::vector<std::string>{"-l"}) { EXPECT_EQ(run.out, unlimited.out); }
  }
}

// Where the desktop gives some windows' own pictures and not others' (a
// window with no single twin on a second list), one without is neither
// brought up nor captured, with the line about places; in a timer run a
// window that loses its picture for a while misses those pictures only.
TEST_F(NoticeTest, AWindowWithoutItsOwnPictureIsNeitherBroughtUpNorCaptured) {
  const std::string noPlaces =
      "pixnab: this compositor tells programs nothing about where windows are\n";
  DesktopLimits pictured, unpictured;
  pictured.noRectangles = true;
  unpictured.noRectangles = unpictured.noWindowPictures = true;
  struct Case {
    std::vector<std::string> args;
    int losesAt, regainsAt;  // the pauses where the editor loses and regains its picture
    int pauses;
    std::string errors;
    std::vector<std::string> files;
    bool broughtUp;
  } cases[] = {
      {{"editor"}, 0, 0, 0, noPlaces, {}, false},
      {{"notes"}, 0, 0, 0, "", {"screen.bmp"}, true},
      {{"editor", "-t", "1"}, 0, 0, 0, noPlaces, {}, false},
      // The first cycle pauses three times (the closing pause, a poll for
      // the front, the timer's), each later one twice.
      {{"notes", "-t", "1"}, 0, 0, 8, "", {"screen_0001.bmp", "screen_0002.bmp", "screen_0003.bmp"},
       true},
      {{"notes", "-t", "1"}, 6, 8, 10, noPlaces,
       {"screen_0001.bmp", "screen_0002.bmp", "screen_0004.bmp"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.args.front() << " " << c.args.size() << " " << c.losesAt);
    fake::Reset();
    HWND editor = EditorBehindConsole();
    HWND notes = fake::AddWindow("Notes").Rect(50, 50, 250, 150);
    for (const std::string& file : test::ListFolder()) remove(file.c_str());
    fake::SetDesktopLimits(pictured);
    fake::SetWindowLimits(editor, unpictured);
    fake::OnCall("Sleep", [&](int call) {
      if (call == c.losesAt) fake::SetWindowLimits(notes, unpictured);
      if (call == c.regainsAt) fake::SetWindowLimits(notes, pictured);
    });
    WholeRun run = RunWhole(c.args, c.pauses);
    fake::OnCall("Sleep", nullptr);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.files, c.files);
    EXPECT_EQ(fake::CallCount("SetForegroundWindow") != 0, c.broughtUp);
  }
}

// A window captured from its own picture that stays behind shows itself
// all the same: the line that the picture shows what covers it would be
// false there. Shown with -s, it did not come to the front all the same.
TEST_F(NoticeTest, AWindowsOwnPictureShowsItWhereItStaysBehind) {
  const std::string behind =
      "pixnab: 'Report - Editor' did not come to the front; the picture shows what covers it\n";
  DesktopLimits own, screen;
  own.noRectangles = own.ownPicture = true;
  struct Case {
    std::vector<std::string> args;
    DesktopLimits limits;
    std::string errors;
    std::vector<std::string> files;
  } cases[] = {
      {{"editor"}, own, "", {"screen.bmp"}},
      {{"editor", "-t", "1"}, own, "", {}},
      {{"-s", "editor"}, own, behind, {}},
      {{"editor"}, screen, behind, {"screen.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.args.front() << " " << c.args.size() << " "
                                    << c.limits.ownPicture);
    fake::Reset();
    HWND editor = EditorBehindConsole();
    fake::WindowBuilder(editor).Activates(fake::Activation::kRefused);
    for (const std::string& file : test::ListFolder()) remove(file.c_str());
    fake::SetWindowLimits(editor, c.limits);
    WholeRun run = RunWhole(c.args, c.args.size() == 3 ? 400 : 0);
    EXPECT_EQ(run.errors, c.errors);
    if (c.args.size() != 3) { EXPECT_EQ(run.files, c.files); }
  }
}

// Where the desktop does not tell where windows are, -i reports no
// made-up place for a window, named by title or by ID; the desktop's own
// place it still reports.
TEST_F(NoticeTest, NoPlaceIsMadeUpWhereTheDesktopTellsNone) {
  const std::string noPlaces =
      "pixnab: this compositor tells programs nothing about where windows are\n";
  constexpr int32_t kEditorId = 70001;
  struct Case {
    std::vector<std::string> args;
    std::string out, errors;
  } cases[] = {
      {{"-i", "editor"}, "", noPlaces},
      {{"-i", std::to_string(kEditorId)}, "", noPlaces},
      {{"-i"}, kDesktopReport, ""},
      {{"-i", "nothing"}, kDesktopReport,
       "pixnab: no single window matches 'nothing'; the desktop is reported\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    fake::Reset();
    fake::AddWindow("Console").Rect(0, 0, 300, 200).Foreground();
    fake::AddWindow("Report - Editor", WindowFromId(kEditorId)).Rect(100, 100, 400, 300);
    DesktopLimits placeless;
    placeless.noRectangles = true;
    fake::SetDesktopLimits(placeless);
    WholeRun run = RunWhole(c.args, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.errors, c.errors);
  }
}

}  // namespace
