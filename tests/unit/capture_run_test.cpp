// The capture run: output name and format, the target, the coordinate rule,
// the timer with its numbered files, and the run's messages.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <algorithm>
#include <iterator>
#include <numeric>
#include <type_traits>

#include "capture/interrupt.h"
#include "cli/capture_run.h"
#include "cli/entry.h"
#include "cli/messages.h"
#include "support/output_rules.h"
#include "test_support.h"

namespace {

using test::Le32;

// The fake ends an interrupted run by jumping out of its pause, as Ctrl+C
// ends the process: nothing on the way may need its destructor. The run's
// settings are the one object alive across the pauses.
static_assert(std::is_trivially_destructible<RunSettings>::value,
              "an interrupted run skips the settings' destructor");

struct RunResult {
  std::string printed;
  std::string errors;  // standard error
  std::vector<std::string> files;
};

// Runs the capture with the given settings; a timer run is stopped, as by
// Ctrl+C, at its `pauses`-th pause.
RunResult CaptureWith(RunSettings& settings, test::Args& args, int pauses = 0) {
  RunResult run;
  run.errors = test::ErrorOutput([&] {
    run.printed = test::Output([&] {
      if (pauses == 0) {
        CaptureRun(args.argv(), settings);
      } else {
        EXPECT_TRUE(fake::RunUntilInterrupted(
            [&] { CaptureRun(args.argv(), settings); }, pauses));
      }
    });
  });
  run.files = test::ListFolder();
  return run;
}

// Settings with the coordinates x1, y1, x2, y2 and a window name at the
// given argument index.
RunSettings WithCoords(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t windowNameArg = 0) {
  RunSettings settings;
  settings.coords[0] = x1;
  settings.coords[1] = y1;
  settings.coords[2] = x2;
  settings.coords[3] = y2;
  settings.windowNameArg = windowNameArg;
  return settings;
}

struct NameCase {
  const char* outputName;
  bool jpegSwitch;
  uint32_t intervalMs;
  const char* printed;
  std::vector<std::string> files;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << "'" << c.outputName << "'" << (c.jpegSwitch ? " -j" : "") << " every "
      << c.intervalMs << " ms";
}

class OutputName : public test::DesktopTest,
                   public ::testing::WithParamInterface<NameCase> {};

TEST_P(OutputName, ExtensionAndFormat) {
  const NameCase& c = GetParam();
  fake::SetDisplay(8, 4, 32);
  RunSettings settings;
  strcpy(settings.outputName, c.outputName);
  settings.jpegOutput = c.jpegSwitch;
  settings.intervalMs = c.intervalMs;
  test::Args args{};
  RunResult run = CaptureWith(settings, args, c.intervalMs ? 4 : 0);  // two cycles
  EXPECT_EQ(run.printed, c.printed);
  EXPECT_EQ(run.files, c.files);
  for (const std::string& name : run.files) {
    SCOPED_TRACE(name);
    std::string bytes = test::ReadFile(name);
    bool jpeg = name.size() > 4 && name.substr(name.size() - 4) != ".bmp";
    if (jpeg) {
      EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF") << name;
    } else {
      EXPECT_EQ(bytes.substr(0, 2), "BM") << name;
    }
  }
}

const char* const kTimerMessage = "\nHit <Ctrl>+C or <Strg>+C to stop...\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputName,
    ::testing::Values(
        NameCase{"screen", false, 0, "", {"screen.bmp"}},
        NameCase{"test", false, 0, "", {"test.bmp"}},
        NameCase{"test", true, 0, "", {"test.jpg"}},
        NameCase{"test.jpg", false, 0, "", {"test.jpg"}},
        NameCase{"test.bmp", true, 0, "", {"test.bmp"}},
        NameCase{"Test.BMP", false, 0, "", {"Test.bmp"}},
        NameCase{"test.jpeg", false, 0, "", {"test.jpeg"}},
        NameCase{"test.JPEG", false, 0, "", {"test.jpeg"}},
        NameCase{"test.jpeg", false, 5000, kTimerMessage, {"test_0001.jpg", "test_0002.jpg"}},
        NameCase{"screen", false, 5000, kTimerMessage, {"screen_0001.bmp", "screen_0002.bmp"}},
        NameCase{"shot_a", true, 5000, kTimerMessage, {"shot_a_0001.jpg", "shot_a_0002.jpg"}},
        NameCase{"test.png", false, 0, "\nFileformat is not supported: '.png'\n", {}},
        NameCase{"TEST.PNG", false, 0, "\nFileformat is not supported: '.png'\n", {}},
        // A '.' in a folder's name is no extension; the fake's files are
        // the host's, where '\\' is part of the name.
        NameCase{"./shot", false, 0, "", {"shot.bmp"}},
        NameCase{"my.folder\\inner", false, 0, "", {"my.folder\\inner.bmp"}},
        NameCase{"..\\t7\\up1", true, 0, "", {"..\\t7\\up1.jpg"}},
        NameCase{"C:\\Users\\john.doe\\shot", false, 0, "", {"C:\\Users\\john.doe\\shot.bmp"}},
        NameCase{"C:shot", false, 0, "", {"C:shot.bmp"}},
        NameCase{"a.b\\shot.JPG", false, 0, "", {"a.b\\shot.jpg"}},
        NameCase{"my.folder\\inner", false, 5000, kTimerMessage,
                 {"my.folder\\inner_0001.bmp", "my.folder\\inner_0002.bmp"}},
        NameCase{"my.folder\\inner.jpeg", false, 5000, kTimerMessage,
                 {"my.folder\\inner_0001.jpg", "my.folder\\inner_0002.jpg"}},
        NameCase{"my.dir\\shot.png", false, 0, "\nFileformat is not supported: '.png'\n", {}},
        NameCase{"my.dir/shot.", false, 0, "\nFileformat is not supported: '.'\n", {}},
        NameCase{"shot.", false, 0, "\nFileformat is not supported: '.'\n", {}}), test::ShortName());

using DeviceName = test::DesktopTest;

// A name Windows keeps for a device (in any folder, with any extension, in
// any case) is refused on standard error before anything is opened: CON
// would be the console. Names that only look like one are files.
TEST_F(DeviceName, IsRefusedBeforeAnythingIsOpened) {
  struct Case {
    const char* name;
    const char* refused;  // the completed name the line quotes; null: written
  } cases[] = {
      {"CON", "CON.bmp"},          {"con.bmp", "con.bmp"},
      {"Nul.JPG", "Nul.jpg"},      {"PRN", "PRN.bmp"},
      {"aux.bmp", "aux.bmp"},      {"COM1", "COM1.bmp"},
      {"com9.jpeg", "com9.jpeg"},  {"LPT1", "LPT1.bmp"},
      {"lpt9", "lpt9.bmp"},        {"CONIN$", "CONIN$.bmp"},
      {"conout$.bmp", "conout$.bmp"}, {"shots\\CON", "shots\\CON.bmp"},
      {"C:con", "C:con.bmp"},      {"NUL .bmp", "NUL .bmp"},
      {"con.tar.bmp", "con.tar.bmp"},
      {"COM10", nullptr},          {"LPT0", nullptr},
      {"console", nullptr},        {"icon", nullptr},
      {"CON\\shot", nullptr},     {"xnul.bmp", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    ForgetNotices();
    fake::SetDisplay(8, 4, 32);
    for (const std::string& file : test::ListFolder()) remove(file.c_str());
    RunSettings settings;
    strcpy(settings.outputName, c.name);
    test::Args args{};
    RunResult run = CaptureWith(settings, args);
    EXPECT_EQ(run.printed, "");
    if (c.refused != nullptr) {
      EXPECT_EQ(run.errors, std::string("pixnab: can't write '") + c.refused +
                                "': the name is a device's, not a file's\n");
      EXPECT_EQ(fake::CallCount("CreateFileA"), 0);
      EXPECT_TRUE(run.files.empty());
    } else {
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(run.files.size(), 1u);
    }
  }
}

using NameLength = test::DesktopTest;

TEST_F(NameLength, NamesThatWouldNotFitAreRefused) {
  struct Case {
    std::string name;
    uint32_t intervalMs;
    bool refused;
  } cases[] = {
      {std::string(255, 'n'), 0, false},        // 255 + ".bmp" + NUL = 260
      {std::string(256, 'n'), 0, true},
      {std::string(255, 'n') + ".bmp", 0, false},
      {std::string(244, 'n'), 1000, false},     // 244 + "_4294967295.bmp" + NUL
      {std::string(245, 'n'), 1000, true},
      {std::string(245, 'n') + ".jpeg", 1000, true},
      // Quoted as typed, the extension's case too.
      {std::string(245, 'N') + ".JPEG", 1000, true},
      {std::string(250, 'n') + ".Bmp", 1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.name.size()) + " characters, every " +
                 std::to_string(c.intervalMs) + " ms");
    RunSettings settings;
    strcpy(settings.outputName, c.name.c_str());
    settings.intervalMs = c.intervalMs;
    std::string printed = test::Output([&] { EXPECT_EQ(SettleOutputName(settings), !c.refused); });
    if (c.refused) {
      EXPECT_EQ(printed, "\nFilename is too long: '" + c.name + "'\n");
    } else {
      EXPECT_EQ(printed, "");
      EXPECT_LT(strlen(settings.outputName), sizeof settings.outputName);
    }
  }
}

using CaptureRunTest = test::DesktopTest;

TEST_F(CaptureRunTest, NoArgumentsPrintsTheBannerAndCapturesTheDesktop) {
  fake::SetDisplay(16, 8, 32);
  fake::PaintRect({0, 0, 16, 8}, 0x336699);
  test::Args args{};
  std::string printed = test::Output([&] { EXPECT_EQ(RunPixnab(args.argc(), args.argv()), 0); });
  EXPECT_EQ(printed, "Pixnab v" PIXNAB_VERSION "\nUse '-?' for more info\n");
  std::string file = test::ReadFile("screen.bmp");
  ASSERT_EQ(file.size(), 54u + 48 * 8);
  EXPECT_EQ(Le32(file, 18), 16u);
  EXPECT_EQ(file.substr(54, 3), "\x99\x66\x33");
  // The desktop is not brought to the front: the user's window keeps the
  // input.
  EXPECT_EQ(fake::JournalOf({"ShowWindow", "SetActiveWindow", "SetForegroundWindow",
                             "SetWindowPos"}),
            std::vector<std::string>{});
}

TEST_F(CaptureRunTest, ExtensionMessageComesBeforeTheWindowSearch) {
  test::Args args{"nomatch"};
  RunSettings settings;
  strcpy(settings.outputName, "x.png");
  settings.windowNameArg = 1;
  RunResult run = CaptureWith(settings, args);
  EXPECT_EQ(run.printed, "\nFileformat is not supported: '.png'\n");
  EXPECT_EQ(fake::CallCount("SendMessageTimeoutA"), 0);
}

TEST_F(CaptureRunTest, WindowNameFindsItsWindowAndCoordinatesCountFromItsCorner) {
  fake::SetDisplay(200, 100, 32);
  fake::FillScreen([](int x, int y) { return static_cast<uint32_t>(x << 8 | y); });
  HWND console = fake::AddWindow("C:\\Windows\\cmd.exe - pixnab Editor").Foreground();
  HWND editor = fake::AddWindow("Report - Editor").Rect(50, 20, 150, 90);
  fake::AddWindow("report.txt").Rect(0, 0, 10, 10);
  (void)console;
  test::Args args{"EDITOR"};
  RunSettings settings = WithCoords(10, 5, 30, 9, 1);
  RunResult run = CaptureWith(settings, args);
  EXPECT_EQ(run.printed, "");
  EXPECT_EQ(settings.targetWindow, editor);
  std::string file = test::ReadFile("screen.bmp");
  EXPECT_EQ(Le32(file, 18), 20u);  // 60..80 across
  EXPECT_EQ(Le32(file, 22), 4u);   // 25..29 down
  // Bottom row first: its first pixel is (60, 28).
  EXPECT_EQ(file.substr(54, 3), std::string("\x1C\x3C\x00", 3));
}

// A window near the end of the 32-bit range: its corner plus the
// coordinates stops at the range's end instead of wrapping round to an
// inverted area that gives no picture.
TEST_F(CaptureRunTest, CoordinatesNearThe32BitEdgeStopAtIt) {
  fake::SetDisplay(40, 30, 32);
  fake::AddWindow("C:\\Windows\\cmd.exe").Foreground();
  fake::AddWindow("far away").Rect(INT32_MAX - 600, INT32_MAX - 300, INT32_MAX, INT32_MAX);
  test::Args args{"far"};
  RunSettings settings = WithCoords(0, 0, 1000, 500, 1);
  RunResult run = CaptureWith(settings, args);
  EXPECT_EQ(run.printed, "");
  std::string file = test::ReadFile("screen.bmp");
  ASSERT_GE(file.size(), 54u);
  EXPECT_EQ(Le32(file, 18), 600u);
  EXPECT_EQ(Le32(file, 22), 300u);
}

TEST_F(CaptureRunTest, CoordinatesWithX2ZeroAreIgnored) {
  fake::SetDisplay(40, 30, 32);
  RunSettings settings = WithCoords(10, 10, 0, 100);
  test::Args args{};
  CaptureWith(settings, args);
  std::string file = test::ReadFile("screen.bmp");
  EXPECT_EQ(Le32(file, 18), 40u);
  EXPECT_EQ(Le32(file, 22), 30u);
}

// Only x1 decides: 0 gives the message, anything else the desktop's area.
TEST_F(CaptureRunTest, UnmatchedNameIsReportedOnlyWhenX1IsZero) {
  fake::SetDisplay(600, 300, 32);
  fake::AddWindow("Report - Editor");
  fake::AddWindow("report.txt");
  struct Case {
    const char* name;
    int32_t x1, y1;
    bool reported;
  } cases[] = {
      {"RePort", 0, 0, true},    // two windows match
      {"nothing", 0, 50, true},  // none matches
      {"nothing", 10, 10, false},
      {"nothing", 10, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.x1) + " " + std::to_string(c.y1));
    test::Args args{c.name};
    RunSettings settings = WithCoords(c.x1, c.y1, 500, 200, 1);
    fake::ClearJournal();
    const size_t pausesBefore = fake::Pauses().size();
    RunResult run = CaptureWith(settings, args);
    if (c.reported) {
      std::string lowered = c.name;
      for (char& ch : lowered) ch = static_cast<char>(tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(run.printed, "\nCan't find unique window matches with '" + lowered + "'\n");
      EXPECT_TRUE(run.files.empty());
      continue;
    }
    // The area is taken from the desktop instead.
    EXPECT_EQ(run.printed, "");
    std::string file = test::ReadFile("screen.bmp");
    EXPECT_EQ(Le32(file, 18), static_cast<uint32_t>(500 - c.x1));
    EXPECT_EQ(Le32(file, 22), static_cast<uint32_t>(200 - c.y1));
    EXPECT_EQ(fake::CallCount("ShowWindow"), 0);
    EXPECT_EQ(fake::Pauses().size(), pausesBefore + 1);  // the 20 ms to bring nothing up
    EXPECT_EQ(fake::Pauses().back(), 20u);
    unlink("screen.bmp");
  }
}

TEST_F(CaptureRunTest, WindowIdIsTheTargetAndIsMaximisedOnRequest) {
  HWND window = fake::AddWindow("Paint").Rect(10, 10, 50, 40).Minimized();
  RunSettings settings;
  settings.targetWindow = window;
  settings.maximize = true;
  test::Args args{};
  CaptureWith(settings, args);
  std::string id = std::to_string(fake::HandleId(window));
  // The window moved, so after the pauses it is left 250 ms to finish moving.
  std::vector<std::string> wait(25, "Sleep 10");
  std::vector<std::string> expected = {test::Restores(id), "SetActiveWindow " + id,
                                       "SetForegroundWindow " + id, test::Maximizes(id),
                                       "Sleep 50", "Sleep 50", "Sleep 20"};
  expected.insert(expected.end(), wait.begin(), wait.end());
  // Brought up: the screen is read again until two reads agree.
  expected.push_back("Sleep 30");
  EXPECT_EQ(fake::JournalOf({"ShowWindow", "SetActiveWindow", "SetForegroundWindow", "Sleep"}),
            expected);
  // The maximised window reaches past the screen by its frame; the file
  // still holds the whole rectangle.
  std::string file = test::ReadFile("screen.bmp");
  EXPECT_EQ(Le32(file, 18), 1024u + 8);
}

TEST_F(CaptureRunTest, TimerNumbersEveryPictureAndPausesAfterEach) {
  RunSettings settings;
  settings.intervalMs = 5000;
  settings.pictureNumber = 9998;
  test::Args args{};
  RunResult run = CaptureWith(settings, args, 6);
  EXPECT_EQ(run.printed, kTimerMessage);
  EXPECT_EQ(run.files,
            (std::vector<std::string>{"screen_10000.bmp", "screen_9998.bmp", "screen_9999.bmp"}));
  EXPECT_EQ(fake::Pauses(), (std::vector<DWORD>{20, 5000, 20, 5000, 20, 5000}));
}

TEST_F(CaptureRunTest, FailedPictureLeavesAGapInTheNumbers) {
  fake::FailCall("CreateCompatibleBitmap", 2);
  RunSettings settings;
  settings.intervalMs = 1000;
  test::Args args{};
  RunResult run = CaptureWith(settings, args, 6);
  EXPECT_EQ(run.printed, std::string(kTimerMessage) + "Error 1 ...Error 2 ...");
  EXPECT_EQ(run.files, (std::vector<std::string>{"screen_0001.bmp", "screen_0003.bmp"}));
}

// A picture that can't be written is said on standard error, with the
// system's reason; standard output stays as scripts read it. A timer run
// says it again only when the reason changes, or after a picture that was
// written.
TEST_F(CaptureRunTest, PictureThatCantBeWrittenIsSaidOnStandardErrorOncePerReason) {
  fake::SetDisplay(8, 4, 32);
  const std::string noFolder = "The system cannot find the path specified.";
  const std::string noRoom = "There is not enough space on the disk.";
  struct Cycle {
    std::function<void()> scene;  // set before the cycle's picture
    std::string reason;           // said for this cycle's picture; "" for none
  } cycles[] = {
      {[] {}, noFolder},
      {[] {}, ""},  // the same reason again
      {[] {
         mkdir("out", 0755);
         fake::LimitDiskSpace(10);
       },
       noRoom},
      {[] {}, ""},
      {[] { fake::LimitDiskSpace(UINT64_MAX); }, ""},  // written
      {[] { fake::LimitDiskSpace(10); }, noRoom},
  };
  const int count = static_cast<int>(std::size(cycles));
  std::string said;
  for (int n = 1; n <= count; ++n) {
    if (cycles[n - 1].reason.empty()) continue;
    char name[32];
    snprintf(name, sizeof name, "out/shot_%04d.bmp", n);
    said += std::string("pixnab: can't write '") + name + "': " + cycles[n - 1].reason + "\n";
  }
  cycles[0].scene();
  fake::OnSleep([&](int pause) {
    if (pause % 2 == 0 && pause / 2 < count) cycles[pause / 2].scene();  // after each interval
  });
  RunSettings settings;
  strcpy(settings.outputName, "out/shot");
  settings.intervalMs = 1000;
  test::Args args{};
  RunResult run = CaptureWith(settings, args, 2 * count);
  EXPECT_EQ(run.printed, kTimerMessage);
  EXPECT_EQ(run.errors, said);
  EXPECT_EQ(test::ListFolder("out"), std::vector<std::string>{"shot_0005.bmp"});
  EXPECT_EQ(fake::OpenFiles(), 0);
}

TEST_F(CaptureRunTest, TargetThatGoesAwayEndsTheRun) {
  HWND window = fake::AddWindow("Viewer").Rect(0, 0, 20, 20);
  fake::OnSleep([&](int pause) {
    if (pause == 2) fake::RemoveWindow(window);  // during the first interval
  });
  RunSettings settings;
  settings.targetWindow = window;
  settings.intervalMs = 1000;
  test::Args args{};
  RunResult run = CaptureWith(settings, args);
  EXPECT_EQ(run.printed, std::string(kTimerMessage) + "\nWindow no longer exists...\n");
  EXPECT_EQ(run.files, std::vector<std::string>{"screen_0001.bmp"});
}

TEST_F(CaptureRunTest, LongTimerRunLeaksNothing) {
  fake::SetDisplay(32, 16, 32);
  RunSettings settings;
  settings.intervalMs = 1000;
  test::Args args{};
  RunResult run = CaptureWith(settings, args, 2 * 3000);
  EXPECT_EQ(run.files.size(), 3000u);
  EXPECT_EQ(run.files.back(), "screen_3000.bmp");
  EXPECT_EQ(fake::LiveDeviceContexts(), 0);
  EXPECT_EQ(fake::LiveBitmaps(), 0);
  EXPECT_EQ(fake::OpenFiles(), 0);
}

// Ctrl+C in a timer run. Pressed while a picture is on its way to the disk,
// it lets that picture be written whole, or its temporary file go, and then
// the run ends by itself; pressed at any other moment it ends the process
// at once with exit code 0. Pressed twice during the write, it gives that
// picture up at once, and standard error says so. No temporary file is
// left either way.
struct CtrlCCase {
  const char* moment;
  const char* call;  // Ctrl+C is pressed when this call is made
  int nth;           // for the nth time
  DWORD event;
  uint64_t diskSpace;
  std::vector<std::string> files;
  bool endedAtOnce;  // by ExitProcess(0) in the handler; else the run returned
  size_t pauses;     // begun before Ctrl+C, the one it lands in not counted
  int presses = 1;
  const char* errors = "";  // standard error
};

void PrintTo(const CtrlCCase& c, std::ostream* os) { *os << c.moment; }

class CtrlC : public test::DesktopTest, public ::testing::WithParamInterface<CtrlCCase> {};

TEST_P(CtrlC, FinishesTheWriteOnItsWayOrEndsAtOnce) {
  const CtrlCCase& c = GetParam();
  fake::SetDisplay(8, 4, 32);  // pictures of 150 bytes
  fake::LimitDiskSpace(c.diskSpace);
  fake::OnCall(c.call, [&](int call) {
    for (int press = 0; call == c.nth && press < c.presses; ++press) fake::PressCtrlC(c.event);
  });
  test::Args args{"-t", "1"};
  int exitCode = -1;
  bool ended = false;
  // A second press gives the write on its way up, ending the process there.
  std::string errors;
  test::RunEndingMidWrite(c.presses > 1, [&] {
    errors = test::ErrorOutput([&] {
      test::Output([&] {
        ended = fake::RunUntilInterrupted([&] { exitCode = RunPixnab(args.argc(), args.argv()); },
                                          1000);
      });
    });
  });
  EXPECT_EQ(ended, c.endedAtOnce);
  EXPECT_EQ(ended ? fake::ExitCode() : exitCode, 0);
  EXPECT_EQ(test::ListFolder(), c.files);
  for (const std::string& name : test::ListFolder()) {
    EXPECT_EQ(rules::ImageFileProblem(name, test::ReadFile(name)), "") << name;
  }
  EXPECT_EQ(fake::Pauses().size(), c.pauses);
  EXPECT_EQ(fake::OpenFiles(), 0);
  EXPECT_EQ(errors, c.errors);
  // A real Ctrl+C that ended the process leaves nothing behind; here the
  // next test runs in the same process, so the interrupt state starts anew.
  InstallInterruptHandler();
}

// A window brought to the front has painted and answered, but the screen
// may show its picture only a little later (under Wine its process sends it
// to the X server later still): the picture waits for two reads that agree.
// A window already in front, the desktop, and a platform whose screen holds
// what was drawn at once are read once, with no pause beyond the 20 ms.
struct SettleCase {
  const char* what;
  bool covered;        // the target lies under the window in front
  bool maximize;       // -m
  bool desktop;        // no target: the whole desktop
  bool screenMayLag;
  int reads;           // screen copies (BitBlt)
  unsigned settlePauses;  // pauses of 30 ms between them
  uint32_t center;     // the picture's pixel in the target's middle row
};

constexpr uint32_t kShownBefore = 0x203040;  // on the screen before the target's picture
constexpr uint32_t kTargetColor = 0xC08010;

TEST_F(CaptureRunTest, ABroughtUpWindowIsReadUntilTheScreenAgrees) {
  const SettleCase cases[] = {
      // Stale at the first read, its own at the second, the same at the third.
      {"covered", true, false, false, true, 3, 2, kTargetColor},
      {"covered, natively", true, false, false, false, 1, 0, kShownBefore},
      {"already in front", false, false, false, true, 1, 0, kShownBefore},
      // Moved by the maximise: after the 250 ms for that, its picture is there.
      {"in front and maximised", false, true, false, true, 2, 1, kTargetColor},
      {"the desktop", false, false, true, true, 1, 0, kShownBefore},
  };
  for (const SettleCase& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    fake::SetDisplay(200, 100, 32);
    fake::SetScreenMayLag(c.screenMayLag);
    fake::PaintRect({0, 0, 200, 100}, kShownBefore);
    HWND cover = fake::AddWindow("Cover").Rect(0, 0, 200, 100);
    HWND target = fake::AddWindow("Target").Rect(50, 20, 150, 80).ShowsLate(kTargetColor, 40);
    if (!c.covered) fake::RemoveWindow(cover);
    fake::SetForeground(c.covered ? cover : target);
    RunSettings settings;
    settings.targetWindow = c.desktop ? nullptr : target;
    settings.maximize = c.maximize;
    test::Args args{};
    fake::ClearJournal();
    EXPECT_EQ(CaptureWith(settings, args).printed, "");
    EXPECT_EQ(fake::CallCount("BitBlt"), c.reads);
    std::vector<DWORD> pauses = fake::Pauses();
    EXPECT_EQ(static_cast<unsigned>(std::count(pauses.begin(), pauses.end(), 30u)),
              c.settlePauses);
    // Besides: 50 and 20, then 25 polls of 10 for the move; else the 20.
    EXPECT_EQ(pauses.size(), (c.maximize ? 2u + 25u : 1u) + c.settlePauses);
    support::BmpFile picture;
    ASSERT_TRUE(picture.Load("screen.bmp")) << picture.error;
    const int32_t x = c.desktop ? 100 : c.maximize ? 104 : 50;
    EXPECT_EQ(picture.Pixel(x, picture.Height() / 2), c.center);
    unlink("screen.bmp");
  }
}

// A screen that never stands still (a video in the area) costs the bound at
// most, about 250 ms, and the picture is the last read.
TEST_F(CaptureRunTest, TheWaitForTheScreenIsBounded) {
  fake::SetDisplay(200, 100, 32);
  fake::AddWindow("Cover").Rect(0, 0, 200, 100).Foreground();
  HWND target = fake::AddWindow("Video").Rect(50, 20, 150, 80);
  fake::OnCall("BitBlt", [](int call) { fake::PaintRect({0, 0, 200, 100}, 0x010101u * call); });
  RunSettings settings;
  settings.targetWindow = target;
  test::Args args{};
  fake::ClearJournal();
  CaptureWith(settings, args);
  std::vector<DWORD> pauses = fake::Pauses();
  const DWORD settled = std::accumulate(pauses.begin(), pauses.end(), DWORD{0}) - 20;
  EXPECT_GT(settled, 200u);
  EXPECT_LE(settled, 250u);
  support::BmpFile picture;
  ASSERT_TRUE(picture.Load("screen.bmp")) << picture.error;
  EXPECT_EQ(picture.Pixel(10, 10), 0x010101u * static_cast<uint32_t>(fake::CallCount("BitBlt")));
}

// Ctrl+C between two reads ends the process at once: no picture is held
// over the pause, and none is written.
TEST_F(CaptureRunTest, CtrlCWhileTheScreenSettlesEndsAtOnceAndLeavesNothing) {
  fake::SetDisplay(200, 100, 32);
  fake::AddWindow("Cover").Rect(0, 0, 200, 100).Foreground();
  HWND target = fake::AddWindow("Target").Rect(50, 20, 150, 80).ShowsLate(kTargetColor, 40);
  RunSettings settings;
  settings.targetWindow = target;
  test::Args args{};
  RunResult run = CaptureWith(settings, args, 2);  // the 20 ms, then the first read's pause
  EXPECT_EQ(fake::Pauses().back(), 30u);
  EXPECT_EQ(run.files, std::vector<std::string>{});
  EXPECT_EQ(fake::ExitCode(), 0);
  EXPECT_EQ(fake::LiveBitmaps(), 0);
  EXPECT_EQ(fake::LiveDeviceContexts(), 0);
  InstallInterruptHandler();
}

const std::vector<std::string> kTwoPictures = {"screen_0001.bmp", "screen_0002.bmp"};
const std::vector<std::string> kOnePicture = {"screen_0001.bmp"};
const char* const kSecondGivenUp =
    "pixnab: can't write 'screen_0002.bmp': the write did not finish and was given up\n";

// Each cycle pauses twice: 20 ms as the target is brought to the front,
// then the interval.
INSTANTIATE_TEST_SUITE_P(
    Moments, CtrlC,
    ::testing::Values(
        // Each picture opens its temporary file and then asks about its target.
        CtrlCCase{"AsTheTemporaryFileIsCreated", "CreateFileA", 3, CTRL_C_EVENT, UINT64_MAX,
                  kTwoPictures, false, 3},
        CtrlCCase{"DuringTheWrite", "WriteFile", 2, CTRL_C_EVENT, UINT64_MAX, kTwoPictures, false,
                  3},
        CtrlCCase{"CtrlBreakDuringTheWrite", "WriteFile", 2, CTRL_BREAK_EVENT, UINT64_MAX,
                  kTwoPictures, false, 3},
        CtrlCCase{"AsTheFileIsClosed", "CloseHandle", 2, CTRL_C_EVENT, UINT64_MAX, kTwoPictures,
                  false, 3},
        CtrlCCase{"AsTheFileIsRenamed", "MoveFileExA", 2, CTRL_C_EVENT, UINT64_MAX, kTwoPictures,
                  false, 3},
        CtrlCCase{"DuringAWriteThatFails", "WriteFile", 2, CTRL_C_EVENT, 150 + 10, kOnePicture,
                  false, 3, 1,
                  "pixnab: can't write 'screen_0002.bmp': There is not enough space on the "
                  "disk.\n"},
        CtrlCCase{"TwiceDuringTheWrite", "WriteFile", 2, CTRL_C_EVENT, UINT64_MAX, kOnePicture,
                  true, 3, 2, kSecondGivenUp},
        CtrlCCase{"CtrlBreakTwiceAsTheFileIsRenamed", "MoveFileExA", 2, CTRL_BREAK_EVENT,
                  UINT64_MAX, kOnePicture, true, 3, 2, kSecondGivenUp},
        CtrlCCase{"TwiceAsTheFileIsClosed", "CloseHandle", 2, CTRL_C_EVENT, UINT64_MAX,
                  kOnePicture, true, 3, 2, kSecondGivenUp},
        CtrlCCase{"InTheInterval", "Sleep", 2, CTRL_C_EVENT, UINT64_MAX, kOnePicture, true, 1},
        CtrlCCase{"AsTheTargetIsBroughtToTheFront", "Sleep", 3, CTRL_C_EVENT, UINT64_MAX,
                  kOnePicture, true, 2}),
    [](const ::testing::TestParamInfo<CtrlCCase>& param) { return param.param.moment; });

}  // namespace
