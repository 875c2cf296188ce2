// Coverage-guided fuzzing of the whole program on the fake desktop.
//
// An input is an argument list and, optionally, a scene:
//
//   ARGS [ '\0' SCENE ]
//
// ARGS holds the arguments, each ended by '\n' (the text after the last
// '\n' is one more argument when it is not empty), so "" is no arguments
// and "\n" is one empty argument. SCENE bytes (missing ones read as 0):
//
//   0  display depth, one of 32, 24, 16, 8, 4, 1 bits (byte % 6)
//   1  display size: 16 - (b & 7) wide, 12 - (b >> 3 & 7) high
//   2  flags: 1 no foreground window, 2 console at the bottom of the
//      Z order, 4 a full disk (byte 3 times 8 bytes free), 8 the virtual
//      screen's origin at (-4, -2)
//   3  free disk space / 8, with flag 4
//   4  low four bits: the pause at which a window closes (0: none); high
//      four bits: which window (15: all of them)
//   5  the pause at which the run is stopped like Ctrl+C: 4 + b % 12
//   6  a platform call made to fail: 0 none, else the (b - 1) % count-th
//      call of platform/win32_api.h
//   7  which call of it fails: 1 + b % 8, or every call for b % 9 == 8
//   8  window titles from here on, separated by '\n', replacing those of
//      the windows below the console in Z order
//
// After every input it checks: no crash and no sanitizer report (the
// sanitizers abort); the exit code is 0 unless the run was stopped; the
// output is exactly one message, one action's text or one capture run's
// lines (tests/support/output_rules.h); a message, the help, the examples, the
// list or the report leave no file; a single capture leaves at most one;
// every file is a complete image and no temporary file is left; no device
// context, bitmap or file handle stays open. A failed check prints what it
// found to standard error and aborts, which libFuzzer reports as a crash.
//
// Paths stay inside the run's folder: a leading '/' and every ".."
// component of an argument are changed to '_'; the folder has one
// subfolder, "d", so that paths into a folder also succeed.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/entry.h"
#include "cli/help.h"
#include "cli/messages.h"
#include "platform/fake/fake_desktop.h"
#include "support/files.h"
#include "support/output_rules.h"

namespace {

#define PIXNAB_CALL_NAME(ret, name, params) #name,
const char* const kCalls[] = {PIXNAB_WIN32_CALLS(PIXNAB_CALL_NAME)};
#undef PIXNAB_CALL_NAME
constexpr size_t kCallCount = sizeof kCalls / sizeof kCalls[0];

// Big enough for every window and desktop of the scene; a larger capture
// area gets no bitmap, as on a driver out of memory, so no input makes the
// run slow or huge.
constexpr int64_t kBitmapPixelLimit = 1 << 14;

struct Input {
  std::vector<std::string> args;
  std::string scene;
  uint8_t Byte(size_t index) const {
    return index < scene.size() ? static_cast<uint8_t>(scene[index]) : 0;
  }
};

Input ParseInput(const uint8_t* data, size_t size) {
  Input input;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t nul = bytes.find('\0');
  if (nul != std::string::npos) {
    input.scene = bytes.substr(nul + 1);
    bytes.resize(nul);
  }
  size_t start = 0;
  for (size_t end; (end = bytes.find('\n', start)) != std::string::npos; start = end + 1) {
    input.args.push_back(bytes.substr(start, end - start));
  }
  if (start < bytes.size()) input.args.push_back(bytes.substr(start));
  return input;
}

void KeepInsideFolder(std::string& arg) {
  if (!arg.empty() && arg[0] == '/') arg[0] = '_';
  size_t start = 0;
  while (start <= arg.size()) {
    size_t end = arg.find('/', start);
    if (end == std::string::npos) end = arg.size();
    if (end - start == 2 && arg.compare(start, 2, "..") == 0) arg[start + 1] = '_';
    start = end + 1;
  }
}

// ---- The scene -------------------------------------------------------------

struct SceneWindow {
  const char* title;
  RECT rect;
  enum { kPlain, kMinimized, kHidden, kHung, kTitleFails } kind;
};

// Below the console, in Z order; handles 131076, 131078, ... in this order
// (the console is 131074, the child window of the first one 131092).
const SceneWindow kWindows[] = {
    {"Homepage - Browser", {2, 2, 10, 8}, SceneWindow::kPlain},
    {"HTML Editor", {-3, -3, 20, 5}, SceneWindow::kPlain},
    {"Notepad", {1, 1, 5, 5}, SceneWindow::kMinimized},
    {"Hidden Tool", {0, 0, 4, 4}, SceneWindow::kHidden},
    {"Hung Viewer", {4, 4, 9, 9}, SceneWindow::kHung},
    {"Caf\xE9 M\xFCller", {0, 6, 8, 12}, SceneWindow::kPlain},
    {"Broken Title", {0, 0, 2, 2}, SceneWindow::kTitleFails},
    {"Mail - Inbox", {8, 0, 16, 12}, SceneWindow::kPlain},
};
constexpr size_t kWindowCount = sizeof kWindows / sizeof kWindows[0];

std::vector<std::string> SceneTitles(const Input& input) {
  std::vector<std::string> titles;
  for (const SceneWindow& window : kWindows) titles.push_back(window.title);
  if (input.scene.size() <= 8) return titles;
  std::string given = input.scene.substr(8);
  size_t start = 0;
  for (size_t i = 0; i < kWindowCount && start <= given.size(); ++i) {
    size_t end = given.find('\n', start);
    if (end == std::string::npos) end = given.size();
    titles[i] = given.substr(start, end - start);
    start = end + 1;
  }
  return titles;
}

void AddSceneWindow(const SceneWindow& window, const std::string& title) {
  fake::WindowBuilder added = fake::AddWindow(title);
  added.Rect(window.rect.left, window.rect.top, window.rect.right, window.rect.bottom);
  switch (window.kind) {
    case SceneWindow::kMinimized: added.Minimized(); break;
    case SceneWindow::kHidden: added.Hidden(); break;
    case SceneWindow::kHung: added.Hung(); break;
    case SceneWindow::kTitleFails: added.TitleFails(); break;
    case SceneWindow::kPlain: break;
  }
}

std::vector<HWND> SetUpScene(const Input& input) {
  static const int kDepths[] = {32, 24, 16, 8, 4, 1};
  const uint8_t size = input.Byte(1);
  const uint8_t flags = input.Byte(2);
  const bool shifted = (flags & 8) != 0;
  fake::SetDisplay(16 - (size & 7), 12 - (size >> 3 & 7), kDepths[input.Byte(0) % 6],
                   shifted ? -4 : 0, shifted ? -2 : 0);
  fake::FillScreen([](int x, int y) {
    return static_cast<uint32_t>(x * 0x101F + y * 0x3B0700) & 0xFFFFFF;
  });
  fake::LimitBitmapPixels(kBitmapPixelLimit);
  const bool consoleLast = (flags & 2) != 0;
  std::vector<HWND> windows;
  HWND console = nullptr;
  if (!consoleLast) console = fake::AddWindow("C:\\Windows\\system32\\cmd.exe - pixnab");
  const std::vector<std::string> titles = SceneTitles(input);
  for (size_t i = 0; i < kWindowCount; ++i) {
    AddSceneWindow(kWindows[i], titles[i]);
    windows.push_back(fake::ZOrder().back());
  }
  fake::AddChildWindow(windows[0], "Address bar");
  if (consoleLast) console = fake::AddWindow("C:\\Windows\\system32\\cmd.exe - pixnab");
  fake::WindowBuilder(console).Rect(0, 0, 16, 12);
  if ((flags & 1) == 0) fake::SetForeground(console);
  windows.insert(windows.begin(), console);
  if ((flags & 4) != 0) fake::LimitDiskSpace(uint64_t{input.Byte(3)} * 8);
  return windows;
}

// A window closes at a chosen pause, as when the user closes it during a
// timer run.
void RemoveWindowAtPause(const Input& input, const std::vector<HWND>& windows) {
  const int pause = input.Byte(4) & 0x0F;
  const int which = input.Byte(4) >> 4;
  if (pause == 0) return;
  fake::OnSleep([pause, which, windows](int pauseNumber) {
    if (pauseNumber != pause) return;
    if (which == 15) {
      for (HWND window : windows) fake::RemoveWindow(window);
    } else {
      fake::RemoveWindow(windows[static_cast<size_t>(which) % windows.size()]);
    }
  });
}

// Returns the call made to fail, or "", and which call of it (0: all).
std::string FailChosenCall(const Input& input, int& nthFailing) {
  const uint8_t call = input.Byte(6);
  if (call == 0) return "";
  const std::string name = kCalls[(call - 1) % kCallCount];
  int nth = input.Byte(7) % 9 == 8 ? 0 : 1 + input.Byte(7) % 8;
  // Sleep cannot fail on Windows; failing every one would only make a
  // timer run that never reaches its stopping pause.
  if (name == "Sleep" && nth == 0) nth = 1;
  fake::FailCall(name, nth);
  nthFailing = nth;
  return name;
}

// ---- Output and folder -----------------------------------------------------

std::string g_folder;
std::string g_help;
std::string g_examples;

void StartOutput() {
  fflush(stdout);
  if (ftruncate(STDOUT_FILENO, 0) != 0 || lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) abort();
}

std::string TakeOutput() {
  fflush(stdout);
  struct stat info;
  if (fstat(STDOUT_FILENO, &info) != 0) abort();
  std::string out(static_cast<size_t>(info.st_size), '\0');
  if (!out.empty() && pread(STDOUT_FILENO, &out[0], out.size(), 0) !=
                          static_cast<ssize_t>(out.size())) {
    abort();
  }
  return out;
}

// The files the run left: in the folder and in its subfolder d.
std::vector<std::string> RunFiles() {
  std::vector<std::string> files;
  for (const std::string& name : support::ListFolder(".")) {
    if (name != "d") files.push_back(name);
  }
  for (const std::string& name : support::ListFolder("d")) files.push_back("d/" + name);
  return files;
}

void RemoveFolder() {
  if (!g_folder.empty() && chdir("/") == 0) support::RemoveTree(g_folder);
}

std::string CaptureText(void (*print)(const char*)) {
  StartOutput();
  print(kBanner);
  return TakeOutput();
}

// Standard output goes to an in-memory file that each run's checks read
// back; standard input is empty, for the pause of "-e".
void SetUpProcess() {
  int out = memfd_create("pixnab-stdout", 0);
  int in = open("/dev/null", O_RDONLY);
  if (out < 0 || in < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(in, STDIN_FILENO) < 0) abort();
  close(out);
  close(in);
  g_folder = support::MakeTempFolder("pixnab-fuzz-");
  if (g_folder.empty() || chdir(g_folder.c_str()) != 0 || mkdir("d", 0777) != 0) abort();
  atexit(RemoveFolder);
  g_help = CaptureText(PrintUsage);
  g_examples = CaptureText(PrintExamples);
}

// ---- Checks ----------------------------------------------------------------

std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F || c == '\\') {
      char hex[8];
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct Run {
  std::vector<std::string> args;
  std::string failedCall;
  int nthFailing = 0;
  bool interrupted = false;
  int exitCode = -1;
  std::string out;
};

[[noreturn]] void Fail(const Run& run, const std::string& problem) {
  fprintf(stderr, "\n==== pixnab fuzz check failed: %s\n", problem.c_str());
  fprintf(stderr, "arguments (%zu):", run.args.size());
  for (const std::string& arg : run.args) fprintf(stderr, " '%s'", Escaped(arg).c_str());
  fprintf(stderr, "\nfailing call: %s (%d)\ninterrupted: %d\noutput: '%s'\n",
          run.failedCall.empty() ? "none" : run.failedCall.c_str(), run.nthFailing,
          run.interrupted ? 1 : 0, Escaped(run.out).c_str());
  RemoveFolder();  // abort skips atexit; the saved input replays the run
  abort();
}

void CheckLedger(const Run& run) {
  const rules::Ledger left = {fake::LiveDeviceContexts(), fake::LiveBitmaps(), fake::OpenFiles()};
  const std::string problem = rules::LedgerProblem(left, run.failedCall, run.nthFailing == 0);
  if (!problem.empty()) Fail(run, problem);
}

void CheckFiles(const Run& run, const rules::Printed& printed) {
  const std::vector<std::string> files = RunFiles();
  const bool action = printed.outcome != rules::Outcome::kCapture;
  if (action && !files.empty()) Fail(run, "a file after a message or an action: " + files[0]);
  if (!printed.timer && files.size() > 1) Fail(run, "more than one file without a timer");
  if (!printed.timer && printed.windowGone && !files.empty()) {
    Fail(run, "a file although the target had gone");
  }
  for (const std::string& name : files) {
    // A temporary file stays only when its removal itself failed.
    if (rules::EndsWith(name, ".tmp") && run.failedCall == "DeleteFileA") continue;
    std::string problem = rules::ImageFileProblem(name, support::ReadFile(name));
    if (!problem.empty()) Fail(run, name + ": " + problem);
  }
}

void CheckRun(const Run& run) {
  if (!run.interrupted && run.exitCode != 0) Fail(run, "exit code " + std::to_string(run.exitCode));
  rules::Printed printed = rules::Classify(run.out, g_help, g_examples);
  if (printed.outcome == rules::Outcome::kUnknown) Fail(run, "output is not one known outcome");
  // The banner comes first in a run without arguments, and only there.
  if (printed.banner != run.args.empty()) Fail(run, "banner missing or out of place");
  CheckLedger(run);
  CheckFiles(run, printed);
}

void CleanFolder() {
  for (const std::string& name : RunFiles()) unlink(name.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetUpProcess();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  Input input = ParseInput(data, size);
  fake::Reset();
  fake::SetJournaling(false);
  std::vector<HWND> windows = SetUpScene(input);
  RemoveWindowAtPause(input, windows);

  Run run;
  run.args = input.args;
  std::vector<std::vector<char>> texts;
  std::vector<char*> argv;
  texts.push_back({'p', 'i', 'x', 'n', 'a', 'b', '.', 'e', 'x', 'e', '\0'});
  for (std::string arg : input.args) {
    KeepInsideFolder(arg);
    texts.emplace_back(arg.begin(), arg.end());
    texts.back().push_back('\0');
  }
  for (std::vector<char>& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());

  run.failedCall = FailChosenCall(input, run.nthFailing);
  StartOutput();
  run.interrupted = fake::RunUntilInterrupted(
      [&] { run.exitCode = RunPixnab(argc, argv.data()); }, 4 + input.Byte(5) % 12);
  run.out = TakeOutput();
  CheckRun(run);
  CleanFolder();
  fake::Reset();
  return 0;
}
