// Every platform call of the program, made to fail at each place a whole run
// makes it, in runs of each kind: the run prints only what it may print,
// leaves no device context, bitmap or file handle behind, keeps the files
// already written, and leaves only complete images and no temporary file.
//
// bmp_output_test.cpp has the exact outcome of each failing call of one
// picture; this table is about whole runs and every call site.
#include <unistd.h>

#include <map>
#include <set>

#include "cli/entry.h"
#include "support/output_rules.h"
#include "test_support.h"

namespace {

#define PIXNAB_CALL_NAME(ret, name, params) #name,
const std::vector<std::string> kCalls = {PIXNAB_WIN32_CALLS(PIXNAB_CALL_NAME)};
#undef PIXNAB_CALL_NAME

// The calls whose failure the capture reports with "Error n ...", those
// that make a title search find nothing, and those that lose the target's
// rectangle.
const std::set<std::string> kCaptureCalls = {"CreateDCA", "CreateCompatibleDC",
                                             "CreateCompatibleBitmap", "SelectObject",
                                             "BitBlt", "PatBlt"};
const std::set<std::string> kSearchCalls = {"GetDesktopWindow", "GetWindow", "IsWindowVisible",
                                            "SendMessageTimeoutA"};
const std::set<std::string> kRectangleCalls = {"GetDesktopWindow", "GetWindowRect"};
// The calls whose failure costs a picture, which standard error then names.
const std::set<std::string> kWriteCalls = {"CreateFileA", "WriteFile", "CloseHandle",
                                           "MoveFileExA", "GetFileType"};

// The rules of a real Windows desktop a scenario adds to the fake's.
enum class Rules {
  kNone,
  kForegroundLock,  // the console's process has locked the foreground
  kHungTarget,      // the target, window 70000, has stopped responding
};

struct Scenario {
  const char* name;
  std::vector<std::string> args;
  int stopAtPause;  // a timer run is stopped there, as by Ctrl+C; 0: none
  rules::Outcome outcome;
  bool writes;  // whether the run writes files at all
  uint64_t diskSpace = UINT64_MAX;
  const char* oldFile = nullptr;  // there before the run, as an earlier picture
  Rules rules = Rules::kNone;
};

void PrintTo(const Scenario& scenario, std::ostream* os) { *os << scenario.name; }

const std::vector<Scenario> kScenarios = {
    {"Desktop", {}, 0, rules::Outcome::kCapture, true},
    {"MaximisedWindowByName", {"-m", "editor"}, 0, rules::Outcome::kCapture, true},
    {"TimerOfThreeCycles", {"-t", "1"}, 6, rules::Outcome::kCapture, true},
    {"JpegArea", {"-o", "shot.jpg", "2", "2", "12", "9"}, 0, rules::Outcome::kCapture, true},
    {"FullDisk", {}, 0, rules::Outcome::kCapture, true, 100},
    {"OverAnEarlierPicture", {}, 0, rules::Outcome::kCapture, true, UINT64_MAX, "screen.bmp"},
    {"List", {"-l"}, 0, rules::Outcome::kList, false},
    {"Info", {"-i", "editor"}, 0, rules::Outcome::kReport, false},
    // "-s" prints nothing, which reads as a capture that went well.
    {"ShowMinimisedMaximised", {"-m", "-s", "mail"}, 0, rules::Outcome::kCapture, false},
    {"LockedForeground", {"editor"}, 0, rules::Outcome::kCapture, true, UINT64_MAX, nullptr,
     Rules::kForegroundLock},
    {"HungMinimisedMaximised", {"-m", "70000"}, 0, rules::Outcome::kCapture, true, UINT64_MAX, nullptr,
     Rules::kHungTarget},
};

// A console in front, a window to capture (which the window manager leaves
// below the console until it is raised), a minimised and a hidden one.
void SetUpDesktop(const Scenario& scenario) {
  fake::Reset();
  fake::SetDisplay(32, 24, 32);
  fake::FillScreen([](int x, int y) { return static_cast<uint32_t>(x * 0x0A0B0C + y * 0x030201); });
  fake::AddWindow("C:\\Windows\\system32\\cmd.exe - pixnab").Rect(0, 0, 32, 24).Foreground().IsConsole();
  fake::AddWindow("Editor - notes").Rect(2, 2, 22, 14).Activates(fake::Activation::kStaysUnder);
  fake::AddWindow("Mail").Rect(1, 1, 9, 9).Minimized();
  fake::AddWindow("Tool").Rect(0, 0, 4, 4).Hidden();
  fake::AddWindow("Clock").Rect(24, 0, 32, 8).Hung();
  fake::LimitDiskSpace(scenario.diskSpace);
  // The clean run's picture stands for it in the runs after it.
  if (scenario.oldFile != nullptr && access(scenario.oldFile, F_OK) != 0) {
    ASSERT_TRUE(support::WriteFile(scenario.oldFile, "old"));
  }
  if (scenario.rules == Rules::kForegroundLock) fake::EnforceForegroundLock({true, 200000});
  if (scenario.rules == Rules::kHungTarget) {
    fake::AddWindow("Frozen", reinterpret_cast<HWND>(intptr_t{70000})).Rect(3, 3, 13, 13).Minimized().Hung();
  }
}

struct RunResult {
  std::string out;
  std::string errors;  // standard error
  bool interrupted = false;
  int exitCode = -1;
  std::map<std::string, std::string> files;  // name -> bytes
};

std::map<std::string, std::string> FolderFiles() {
  std::map<std::string, std::string> files;
  for (const std::string& name : test::ListFolder()) files[name] = test::ReadFile(name);
  return files;
}

RunResult RunWhole(const Scenario& scenario) {
  test::Args args(scenario.args);
  RunResult run;
  run.errors = test::ErrorOutput([&] {
    run.out = test::Output([&] {
      run.interrupted = fake::RunUntilInterrupted(
          [&] { run.exitCode = RunPixnab(args.argc(), args.argv()); },
          scenario.stopAtPause != 0 ? scenario.stopAtPause : 1000000);
    });
  });
  run.files = FolderFiles();
  return run;
}

void EmptyFolder() {
  for (const std::string& name : test::ListFolder()) unlink(name.c_str());
}

class FailureInjection : public test::DesktopTest,
                         public ::testing::WithParamInterface<Scenario> {
 protected:
  void SetUp() override {
    test::DesktopTest::SetUp();
    help_ = test::Golden("help.txt");
    examples_ = test::Golden("examples.txt");
  }

  // What the run printed is the scenario's outcome, or one that the failing
  // call explains.
  void CheckOutput(const std::string& call, const RunResult& run) {
    const Scenario& scenario = GetParam();
    rules::Printed printed = rules::Classify(run.out, help_, examples_);
    if (printed.outcome == rules::Outcome::kMessage) {
      // A walk that fails finds no window by name, nor the window of an ID.
      EXPECT_TRUE(printed.message == "Can't find unique window matches with " ||
                  printed.message == "No valid ID...")
          << printed.message;
      EXPECT_TRUE(kSearchCalls.count(call)) << "the search failed without a failing search call";
      return;
    }
    if (printed.outcome == rules::Outcome::kCapture && printed.windowGone) {
      EXPECT_TRUE(kRectangleCalls.count(call)) << "the target went away by itself";
      return;
    }
    ASSERT_EQ(printed.outcome, scenario.outcome) << "output: " << run.out;
    if (printed.errors != 0) { EXPECT_TRUE(kCaptureCalls.count(call)) << run.out; }
    EXPECT_EQ(printed.timer, scenario.stopAtPause != 0);
  }

  // Standard error has whole "pixnab: " lines, none twice: at most the one
  // for a picture that could not be written, and that only when a write
  // call failed or the disk is full; the others tell of a fallback.
  void CheckErrors(const std::string& call, const RunResult& run) {
    std::set<std::string> seen;
    size_t at = 0;
    while (at < run.errors.size()) {
      size_t end = run.errors.find('\n', at);
      ASSERT_NE(end, std::string::npos) << run.errors;
      std::string line = run.errors.substr(at, end - at);
      at = end + 1;
      EXPECT_TRUE(seen.insert(line).second) << run.errors;
      EXPECT_EQ(line.rfind("pixnab: ", 0), 0u) << run.errors;
      if (line.rfind("pixnab: can't write '", 0) != 0) continue;
      EXPECT_TRUE(kWriteCalls.count(call) || GetParam().diskSpace != UINT64_MAX) << run.errors;
      EXPECT_NE(line.find("': "), std::string::npos) << run.errors;
    }
  }

  // Only what the failing call explains stays, and a failing release does
  // keep its object.
  void CheckLedger(const std::string& call) {
    const rules::Ledger left = {fake::LiveDeviceContexts(), fake::LiveBitmaps(), fake::OpenFiles()};
    EXPECT_EQ(rules::LedgerProblem(left, call, false), "");
    if (call == "DeleteDC" || call == "ReleaseDC") { EXPECT_EQ(left.deviceContexts, 1); }
    if (call == "DeleteObject") { EXPECT_EQ(left.bitmaps, 1); }
  }

  // The files of the clean run were there before: each is still there,
  // whole, and every file is a complete image. Only a failing removal of
  // the temporary file may leave it.
  void CheckFiles(const std::string& call, const RunResult& before, const RunResult& run) {
    for (const auto& file : before.files) EXPECT_TRUE(run.files.count(file.first)) << file.first;
    for (const auto& file : run.files) {
      if (call == "DeleteFileA" && rules::EndsWith(file.first, ".tmp")) continue;
      EXPECT_EQ(rules::ImageFileProblem(file.first, file.second), "") << file.first;
    }
    if (!GetParam().writes) { EXPECT_EQ(run.files, before.files); }
  }

  std::string help_;
  std::string examples_;
};

TEST_P(FailureInjection, EveryCallFailingAtEachPlace) {
  const Scenario& scenario = GetParam();
  SetUpDesktop(scenario);
  const RunResult clean = RunWhole(scenario);
  ASSERT_EQ(rules::Classify(clean.out, help_, examples_).outcome, scenario.outcome) << clean.out;
  std::map<std::string, int> counts;
  for (const std::string& call : kCalls) counts[call] = fake::CallCount(call);

  int cases = 0;
  for (const std::string& call : kCalls) {
    for (int nth = 1; nth <= counts[call]; ++nth) {
      SCOPED_TRACE(call + " failing at its call " + std::to_string(nth) + " of " +
                   std::to_string(counts[call]));
      EmptyFolder();
      for (const auto& file : clean.files) ASSERT_TRUE(support::WriteFile(file.first, file.second));
      SetUpDesktop(scenario);
      fake::FailCall(call, nth);
      const RunResult run = RunWhole(scenario);
      if (scenario.stopAtPause == 0) { EXPECT_FALSE(run.interrupted); }
      if (!run.interrupted) { EXPECT_EQ(run.exitCode, 0); }
      CheckOutput(call, run);
      CheckErrors(call, run);
      CheckLedger(call);
      CheckFiles(call, clean, run);
      ++cases;
    }
  }
  EXPECT_GT(cases, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FailureInjection, ::testing::ValuesIn(kScenarios),
    [](const ::testing::TestParamInfo<Scenario>& param) { return param.param.name; });

// The table reaches every call of the platform layer: a call added to it
// later without a run that makes it shows up here.
using FailureInjectionTable = test::DesktopTest;

TEST_F(FailureInjectionTable, EveryCallIsMadeByOneOfTheRuns) {
  std::set<std::string> made;
  for (const Scenario& scenario : kScenarios) {
    SetUpDesktop(scenario);
    RunWhole(scenario);
    EmptyFolder();
    for (const std::string& call : kCalls) {
      if (fake::CallCount(call) > 0) made.insert(call);
    }
  }
  for (const std::string& call : kCalls) {
    EXPECT_TRUE(made.count(call)) << call << " is made by none of the runs";
  }
}

// A display driver out of memory gives no bitmap for a large area: the run
// says so with its error pieces, writes nothing and leaks nothing, and an
// area that still fits is captured as usual.
TEST_F(FailureInjectionTable, BitmapTheDriverCannotMakeWritesNothing) {
  fake::SetDisplay(64, 48, 32);
  fake::LimitBitmapPixels(100);
  for (const char* right : {"11", "10"}) {  // 11 x 10 and 10 x 10 pixels
    test::Args args{"0", "0", right, "10"};
    std::string printed = test::Output([&] { RunPixnab(args.argc(), args.argv()); });
    EXPECT_EQ(fake::LiveDeviceContexts(), 0);
    EXPECT_EQ(fake::LiveBitmaps(), 0);
    if (std::string(right) == "11") {
      EXPECT_EQ(printed, "Error 1 ...Error 2 ...");
      EXPECT_TRUE(test::ListFolder().empty());
    } else {
      EXPECT_EQ(printed, "");
      EXPECT_EQ(rules::ImageFileProblem("screen.bmp", test::ReadFile("screen.bmp")), "");
    }
  }
}

}  // namespace
