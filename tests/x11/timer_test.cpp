// The native pixnab's timer: numbered pictures until Ctrl+C, a Ctrl+C in the
// middle of writing one, and a display that goes away during the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dodging.h"
#include "x11_checks.h"

namespace x11e2e {
namespace {

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Waits until the folder holds a file whose name ends so; its name, or "".
std::string WaitForFile(const std::string& ending, double seconds, double pollSeconds = 0.005) {
  double deadline = Now() + seconds;
  do {
    for (const std::string& name : FilesIn(WorkDir())) {
      if (name.size() >= ending.size() &&
          name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
        return name;
      }
    }
    usleep(static_cast<useconds_t>(pollSeconds * 1e6));
  } while (Now() < deadline);
  return "";
}

// A timer run of pixnab beside the test, once it has said how to stop it.
bool StartTimerRun(Process& run, const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {BuildDir() + "/pixnab"};
  argv.insert(argv.end(), args.begin(), args.end());
  if (!run.Start(argv, display, WorkDir())) return false;
  std::string line;
  while (run.ReadLine(line, 10)) {
    if (line == "Hit <Ctrl>+C or <Strg>+C to stop...") return true;
  }
  return false;
}

void ExpectWholePictures(const std::vector<std::string>& names, int width, int height) {
  for (const std::string& name : names) {
    BmpFile bmp;
    ASSERT_TRUE(bmp.Load(WorkDir() + "/" + name)) << bmp.error;
    EXPECT_EQ(bmp.Width(), width) << name;
    EXPECT_EQ(bmp.Height(), height) << name;
    EXPECT_EQ(bmp.bytes.size(), 54u + static_cast<size_t>((width * 3 + 3) / 4 * 4) * height) << name;
  }
}

TEST(Timer, NumberedPicturesUntilCtrlC) {
  std::string display = DisplayOf(Desk::kOpenbox);
  ASSERT_FALSE(display.empty());
  Process run;
  ASSERT_TRUE(StartTimerRun(run, display, {"-t", "1", "-o", "shot"}));
  EXPECT_EQ(WaitForFile("shot_0002.bmp", 5), "shot_0002.bmp");
  run.Signal(SIGINT);
  int signal = 0;
  EXPECT_EQ(run.Wait(5, &signal), 0);
  EXPECT_EQ(signal, 0);
  std::vector<std::string> names = FilesIn(WorkDir());
  EXPECT_EQ(names, (std::vector<std::string>{"shot_0001.bmp", "shot_0002.bmp"}));
  ExpectWholePictures(names, 1024, 768);
}

// Ctrl+C while the temporary file is there: the picture is finished and
// renamed, then the run ends. So for every other signal that would end the
// process (a hang-up, a timer, a broken pipe, a user's signal). Several
// runs of Ctrl+C, to meet the write at different points.
TEST(Timer, CtrlCOrAnotherEndingSignalWhileAPictureIsWrittenFinishesIt) {
  std::string display = DisplayOf(Desk::kOpenbox);
  ASSERT_FALSE(display.empty());
  struct Case {
    int signal;
    int runs;
  };
  const Case cases[] = {{SIGINT, 3}, {SIGTERM, 1}, {SIGHUP, 2},  {SIGQUIT, 1},
                        {SIGUSR1, 1}, {SIGALRM, 1}, {SIGPIPE, 1}};
  for (const Case& c : cases) {
    for (int attempt = 0; attempt < c.runs; ++attempt) {
      SCOPED_TRACE(std::string(strsignal(c.signal)) + ", attempt " + std::to_string(attempt));
      for (const std::string& name : FilesIn(WorkDir())) unlink((WorkDir() + "/" + name).c_str());
      Process run;
      ASSERT_TRUE(StartTimerRun(run, display, {"-t", "1", "-o", "mid"}));
      std::string temporary = WaitForFile(".tmp", 5, 0.0002);
      ASSERT_NE(temporary, "") << "the temporary file never showed";
      run.Signal(c.signal);
      int signal = 0;
      EXPECT_EQ(run.Wait(5, &signal), 0);
      EXPECT_EQ(signal, 0);
      // A write is quick, so the poll may first meet a later picture's: the
      // pictures up to that one are there, whole, and no more.
      int caught = 0;
      ASSERT_EQ(sscanf(temporary.c_str(), "mid_%4d.bmp.", &caught), 1) << temporary;
      std::vector<std::string> expected;
      for (int number = 1; number <= caught; ++number) {
        char name[32];
        snprintf(name, sizeof name, "mid_%04d.bmp", number);
        expected.push_back(name);
      }
      std::vector<std::string> names = FilesIn(WorkDir());
      EXPECT_EQ(names, expected);
      ExpectWholePictures(names, 1024, 768);
    }
  }
}

// Started with standard input, output or error closed, a timer run still
// takes its pictures: the X connection does not take a standard
// descriptor's place, so nothing meant for the terminal reaches the server.
TEST(Timer, PicturesWithStandardDescriptorsClosed) {
  std::string display = DisplayOf(Desk::kOpenbox);
  ASSERT_FALSE(display.empty());
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    std::string names;
    for (int fd : closed) names += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + names);
    for (const std::string& name : FilesIn(WorkDir())) unlink((WorkDir() + "/" + name).c_str());
    Process run;
    ASSERT_TRUE(run.Start({BuildDir() + "/pixnab", "-t", "1", "-o", "shut"}, display, WorkDir(),
                          closed));
    EXPECT_EQ(WaitForFile("shut_0002.bmp", 10), "shut_0002.bmp");
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(5), 0);
    std::vector<std::string> pictures = FilesIn(WorkDir());
    ASSERT_GE(pictures.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(pictures.begin(), pictures.begin() + 2),
              (std::vector<std::string>{"shut_0001.bmp", "shut_0002.bmp"}));
    ExpectWholePictures(pictures, 1024, 768);
  }
}

// What /proc says of a process beside the test.
struct ProcView {
  bool runsPixnab = false;  // exec'd
  bool takes = false;       // the signal is caught, neither ignored nor left to its default
  bool connected = false;   // holds a socket: the display's connection
};

// The mask of a /proc status line ("SigCgt:\t0000000000004002").
bool SignalInMask(const std::string& status, const std::string& field, int signal) {
  size_t at = status.find(field + ":\t");
  if (at == std::string::npos) return false;
  unsigned long long mask = strtoull(status.c_str() + at + field.size() + 2, nullptr, 16);
  return (mask >> (signal - 1)) & 1;
}

// The sockets are read before the signal's state: a socket seen with the
// signal not yet taken was opened before the program took it.
ProcView LookAt(pid_t pid, int signal) {
  namespace fs = std::filesystem;
  ProcView view;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  view.runsPixnab = fs::read_symlink(proc + "/exe", error) == fs::path(BuildDir() + "/pixnab");
  if (!view.runsPixnab) return view;
  for (const fs::directory_entry& fd : fs::directory_iterator(proc + "/fd", error)) {
    if (fs::read_symlink(fd.path(), error).string().rfind("socket:", 0) == 0) view.connected = true;
  }
  std::ifstream file(proc + "/status");
  std::string status((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  view.takes = SignalInMask(status, "SigCgt", signal) && !SignalInMask(status, "SigIgn", signal);
  return view;
}

// A Ctrl+C (or SIGTERM) in the first milliseconds of a timer run on a huge
// screen, whose first picture takes a while, ends the run: pixnab takes the
// signal before it connects to the display, also when it was started
// ignoring SIGINT (a script's background job, where a signal before that
// point was lost and the run went on). At each delay after the start the
// run ends with exit code 0, leaving whole pictures and no temporary file.
TEST(HugeScreen, ASignalInTheFirstMillisecondsOfATimerRunEndsIt) {
  std::string display = DisplayOf(Desk::kHuge);
  ASSERT_FALSE(display.empty());
  struct Case {
    double delayMs;  // after the exec
    int signal;
    bool ignoredAtStart;
  };
  const Case cases[] = {{0, SIGINT, true},    {0.5, SIGINT, true}, {1, SIGINT, true},
                        {2, SIGINT, true},    {4, SIGINT, true},   {8, SIGINT, true},
                        {16, SIGINT, true},   {32, SIGINT, true},  {64, SIGINT, true},
                        {128, SIGINT, true},  {256, SIGINT, true}, {0, SIGTERM, false},
                        {3, SIGTERM, false},  {12, SIGINT, false}, {48, SIGTERM, false},
                        {1500, SIGINT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(strsignal(c.signal)) + " after " + std::to_string(c.delayMs) +
                 " ms" + (c.ignoredAtStart ? ", started ignoring SIGINT" : ""));
    for (const std::string& name : FilesIn(WorkDir())) unlink((WorkDir() + "/" + name).c_str());
    Process run;
    ASSERT_TRUE(run.Start({BuildDir() + "/pixnab", "-t", "1", "-o", "early"}, display, WorkDir(),
                          {}, c.ignoredAtStart ? std::vector<int>{SIGINT} : std::vector<int>{}));
    double deadline = Now() + 10;
    while (!LookAt(run.pid(), c.signal).runsPixnab && Now() < deadline) {
    }
    const double started = Now();
    while (Now() < started + c.delayMs / 1000) {
    }
    // Sent once pixnab takes it: before, the system's own handling has it.
    ProcView view;
    bool connectedFirst = false;
    while (!(view = LookAt(run.pid(), c.signal)).takes && Now() < deadline) {
      connectedFirst = connectedFirst || view.connected;
    }
    EXPECT_FALSE(connectedFirst) << "connected to the display before it took the signal";
    ASSERT_TRUE(view.takes) << "never took the signal";
    run.Signal(c.signal);
    int signal = 0;
    EXPECT_EQ(run.Wait(30, &signal), 0) << "the run went on";
    EXPECT_EQ(signal, 0);
    std::vector<std::string> names = FilesIn(WorkDir());
    for (size_t i = 0; i < names.size(); ++i) {
      char name[32];
      snprintf(name, sizeof name, "early_%04zu.bmp", i + 1);
      EXPECT_EQ(names[i], name);
    }
    ExpectWholePictures(names, 5000, 4000);
  }
}

// The process that runs pixnab under a wrapper (its one child).
pid_t ChildOf(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                         "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

// Whether the process still runs: neither gone nor a zombie its parent has
// yet to reap. Read with stdio: a stream throws where the process ends
// while it reads.
bool Runs(pid_t pid) {
  FILE* file = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
  if (file == nullptr) return false;
  char stat[1024];
  size_t length = fread(stat, 1, sizeof stat - 1, file);
  fclose(file);
  stat[length] = '\0';
  const char* end = strrchr(stat, ')');
  return end != nullptr && end[1] == ' ' && end[2] != '\0' && end[2] != 'Z';
}

size_t ThreadsOf(pid_t pid) {
  std::error_code error;
  auto tasks = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error);
  return error ? 0 : static_cast<size_t>(std::distance(tasks, std::filesystem::directory_iterator()));
}

// A write that hangs (a stalled network file: stallfs answers it only when
// the kernel interrupts it, then with EINTR, so a retry hangs again) is
// given up a few seconds after a Ctrl+C or SIGTERM, or at once at a second
// one: the run ends with exit code 0, the pictures before it stay whole,
// neither the hanging picture nor its temporary file is left, and one line
// on standard error names the picture given up.
TEST(HungWrite, ASecondSignalOrAFewSecondsGiveItUpAndRemoveItsFile) {
  if (geteuid() != 0) GTEST_SKIP() << "stallfs mounts a FUSE file system, which needs root";
  std::string display = DisplayOf(Desk::kSpare);
  ASSERT_FALSE(display.empty());
  struct Case {
    int hangsAt;  // the file whose writes hang, counting the files made from 1
    std::vector<int> signals;
  };
  const Case cases[] = {{1, {SIGTERM}},         {1, {SIGINT, SIGINT}}, {2, {SIGINT}},
                        {3, {SIGTERM, SIGINT}}, {2, {SIGHUP, SIGTERM}}};
  namespace fs = std::filesystem;
  const std::string mount = WorkDir() + "/mount", out = WorkDir() + "/out";
  for (const Case& c : cases) {
    std::string signals;
    for (int signal : c.signals) signals += std::string(strsignal(signal)) + " ";
    SCOPED_TRACE("file " + std::to_string(c.hangsAt) + " hangs; " + signals);
    for (const std::string& name : FilesIn(WorkDir())) fs::remove_all(WorkDir() + "/" + name);
    fs::create_directories(mount);
    fs::create_directories(out);
    Process run;
    ASSERT_TRUE(run.Start({BuildDir() + "/tests/x11/stallfs", std::to_string(c.hangsAt), out,
                           mount, BuildDir() + "/pixnab", "-t", "1", "-o", "s"},
                          display, WorkDir()));
    std::string line;
    while (run.ReadLine(line, 20) && line != "stallfs: a write hangs") {
    }
    ASSERT_EQ(line, "stallfs: a write hangs");
    const pid_t pixnab = ChildOf(run.pid());
    ASSERT_GT(pixnab, 0);
    // Each signal once the one before has its thread: two of a kind would
    // otherwise be one. A signal that ends the run at once may take its
    // thread with it before the count is read.
    double last = 0;
    for (int signal : c.signals) {
      const size_t threads = ThreadsOf(pixnab);
      kill(pixnab, signal);
      last = Now();
      while (ThreadsOf(pixnab) <= threads && Runs(pixnab) && Now() < last + 5) {
      }
    }
    const std::string errors = run.ReadErrors(20);
    int signal = 0;
    EXPECT_EQ(run.Wait(20, &signal), 0) << "the run went on";
    EXPECT_EQ(signal, 0);
    // A second signal gives the write up at once, not after the first's wait.
    if (c.signals.size() > 1) {
      EXPECT_LT(Now() - last, 2.0);
    }
    std::vector<std::string> expected;
    char hanging[32];
    for (int number = 1; number <= c.hangsAt; ++number) {
      snprintf(hanging, sizeof hanging, "s_%04d.bmp", number);
      if (number < c.hangsAt) expected.push_back(hanging);
    }
    EXPECT_EQ(errors, "pixnab: can't write '" + std::string(hanging) +
                          "': the write did not finish and was given up\n");
    std::vector<std::string> names = support::ListFolder(out);
    EXPECT_EQ(names, expected);
    for (const std::string& name : names) {
      BmpFile bmp;
      ASSERT_TRUE(bmp.Load(out + "/" + name)) << bmp.error;
      EXPECT_EQ(bmp.Width(), 640) << name;
      EXPECT_EQ(bmp.Height(), 480) << name;
    }
  }
}

TEST(DisplayGone, EndsTheRunLikeAVanishedWindow) {
  std::string display = DisplayOf(Desk::kSpare);
  ASSERT_FALSE(display.empty());
  Process run;
  ASSERT_TRUE(StartTimerRun(run, display, {"-t", "1", "-o", "gone"}));
  ASSERT_EQ(WaitForFile("gone_0001.bmp", 5), "gone_0001.bmp");
  StopDesk(Desk::kSpare);
  std::string line, rest;
  while (run.ReadLine(line, 5)) rest += line + "\n";
  EXPECT_EQ(rest, "\nWindow no longer exists...\n");
  EXPECT_EQ(run.ReadErrors(5), "pixnab: lost the connection to display '" + display + "'\n");
  EXPECT_EQ(run.Wait(5), 0);
  std::vector<std::string> names = FilesIn(WorkDir());
  EXPECT_EQ(names, std::vector<std::string>{"gone_0001.bmp"});
  ExpectWholePictures(names, 640, 480);
}

// Each fallback is said once in a timer run, however many pictures it
// takes: the run goes on to a second picture (or, with an empty area, a
// second try) and is then stopped.
struct OnceCase {
  const char* how;
  std::vector<std::string> args;
  std::string awaited;  // a file, or what standard output comes to hold, once the second is over
  std::string errors;
};

// Standard output after the timer's line: what it said besides the awaited.
void ExpectSaidOnce(const std::string& display, const OnceCase& c) {
  Process run;
  ASSERT_TRUE(StartTimerRun(run, display, c.args));
  bool file = c.awaited.find(".bmp") != std::string::npos;
  if (file) {
    EXPECT_EQ(WaitForFile(c.awaited, 20), c.awaited);
  } else {
    EXPECT_TRUE(run.WaitForOutput(c.awaited, 20)) << c.awaited;
  }
  run.Signal(SIGINT);
  std::string line, rest;
  while (run.ReadLine(line, 5)) rest += line + "\n";
  EXPECT_EQ(run.ReadErrors(5), c.errors);
  EXPECT_EQ(run.Wait(5), 0);
  if (file) { EXPECT_EQ(rest, ""); }
}

using TimerNotices = OnDesk;

TEST_P(TimerNotices, EachFallbackIsSaidOncePerRun) {
  UserTypesInTerminal();
  const std::string twice = "Error 1 ...Error 2 ...Error 1 ...Error 2 ...";
  const std::vector<OnceCase> cases = {
      {"area from the desktop", {"-t", "1", "-o", "area", "NoSuchWindowAnywhere", "390", "290", "500", "400"},
       "area_0002.bmp",
       "pixnab: no single window matches 'nosuchwindowanywhere'; the area is taken from the "
       "desktop\n"},
      {"empty area", {"-t", "1", "-o", "empty", "30", "40", "30", "80"}, twice,
       "pixnab: the area to capture is empty or inverted\n"},
  };
  for (const OnceCase& c : cases) {
    SCOPED_TRACE(c.how);
    for (const std::string& name : FilesIn(WorkDir())) unlink((WorkDir() + "/" + name).c_str());
    ExpectSaidOnce(display_, c);
  }
}

// A target that hides or stays behind (dodging.h) does so at every picture.
TEST_P(TimerNotices, ADodgingTargetIsSaidOncePerRun) {
  ForEachDodge(display_, HasWm(), [&](const DodgeCase& c, const TestWindows&) {
    ExpectSaidOnce(display_, {c.how, {"-t", "1", "-o", "dodge", "dodge target"}, "dodge_0002.bmp",
                              "pixnab: '" + kDodgeTitle + "'" + c.said + "\n"});
  });
}

INSTANTIATE_TEST_SUITE_P(X11, TimerNotices,
                         ::testing::Values(Desk::kOpenbox, Desk::kBare, Desk::kMarco, Desk::kXfwm4),
                         DeskParamName);

}  // namespace
}  // namespace x11e2e
