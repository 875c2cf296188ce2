// The end-to-end machinery: one Xvfb display and one Wine prefix with a
// persistent wineserver for the whole test run (WineSession), pixnab.exe and
// the helper programs run under Wine, and readers for what they leave
// behind (BMP files, golden texts).
//
// Every process of a Wine prefix shares one desktop, so the tests run one
// after another in one process; each test gets a fresh working folder.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/bmp.h"
#include "support/files.h"
#include "support/layout.h"

namespace e2e {

using support::BmpFile;
using support::FileExists;
using support::ListFolder;
using support::ReadFile;

// Paths handed in by CMake.
std::string WinBuildDir();  // pixnab.exe and tests/e2e/helpers/*.exe
std::string GoldenDir();
std::string StateDir();     // the cached prefix and the working folders

// What a finished program left: its standard output as raw bytes, the same
// with CR LF turned into LF, its standard error and its exit code.
struct RunResult {
  std::string raw;
  std::string text;
  std::string errors;
  int exitCode = -1;      // -1 when it did not exit by itself
  bool timedOut = false;
  double seconds = 0;
};

struct RunOptions {
  std::string workDir;        // default: the current test's folder
  std::string input;          // written to standard input, which is then closed
  bool inputFromDevNull = false;
  double timeoutSeconds = 20;
};

// A program under Wine that runs beside the test, with its standard output
// read line by line.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();
  // Starts wine64 with the exe and its arguments; ReadLine reads its
  // standard output, and its standard error too when withErrors is on.
  bool Start(const std::string& exe, const std::vector<std::string>& args,
             const std::string& workDir, bool withErrors = false);
  // The next line without its CR LF; false at the end or after the time-out.
  bool ReadLine(std::string& line, double timeoutSeconds);
  void Signal(int signal);
  // Waits for the end; the exit code, or -1 when it ends by a signal or the
  // time-out (after which it is killed).
  int Wait(double timeoutSeconds);
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int in_ = -1;
  std::string buffered_;
};

// Runs exe (a Unix path) under Wine to its end.
RunResult RunExe(const std::string& exe, const std::vector<std::string>& args,
                 const RunOptions& options = {});
RunResult RunPixnab(const std::vector<std::string>& args, const RunOptions& options = {});
std::string PixnabExe();
std::string HelperExe(const std::string& name);  // "testwin" -> .../testwin.exe
// The Windows form of a Unix path (Z: is the Unix root in every prefix).
std::string WindowsPath(const std::string& unixPath);

// True when every LF of the raw output comes right after a CR.
bool HasCrLfLineEnds(const std::string& raw);

// The test helper testwin with its windows. Each layout is one testwin
// argument ("title=A;x=10;y=20;w=200;h=100;color=ff0000").
class TestWindows {
 public:
  // Starts testwin and waits for its "ready" line; false on failure, with
  // the reason in error().
  bool Start(const std::vector<std::string>& layouts);
  void Stop();
  ~TestWindows() { Stop(); }
  // The handle of the window made from the n-th layout.
  int32_t Id(size_t n) const { return ids_.at(n); }
  const std::string& error() const { return error_; }

 private:
  Process process_;
  std::vector<int32_t> ids_;
  std::string error_;
  bool running_ = false;
};

// A real Wine program (notepad, regedit, winefile) with its main window; it
// is ended with the object.
class RealProgram {
 public:
  // Starts the program and waits up to 20 s for a visible window whose title
  // contains titlePart; false on failure.
  bool Start(const std::string& program, const std::string& titlePart);
  int32_t Id() const { return id_; }

 private:
  Process process_;
  int32_t id_ = 0;
};

// Runs the place helper: moves the window to the rectangle (when given) and
// brings it to the front, or minimises it for {"minimize"}; true when it did.
bool PlaceWindow(int32_t id, const std::vector<std::string>& how = {});

// A picture of the window in front, for comparing later captures with: it
// is brought to the front and captured by pixnab into <name>.bmp until two
// captures in a row agree but for a few pixels (a blinking caret), which a
// window manager that is still changing the window's look would not give.
bool ReferencePicture(int32_t id, const std::string& name, BmpFile& reference);

// One visible top-level window as the probe helper sees it.
struct ProbedWindow {
  int32_t id = 0;
  uint32_t style = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  std::string title;
};
struct ProbeResult {
  bool ok = false;
  int32_t foreground = 0;
  std::vector<ProbedWindow> windows;  // highest in the Z order first
  const ProbedWindow* Find(int32_t id) const;
  int ZIndex(int32_t id) const;  // -1 when not visible
};
ProbeResult Probe();

// testwin's arguments (flags such as ";framed"), and output lines.
using support::Box;
using support::SplitLines;
using support::WindowLayout;

// Empty when the text equals the golden file byte for byte, else a
// readable unified diff.
std::string GoldenDiff(const std::string& goldenName, const std::string& actual);

// The current test's working folder (made fresh for every test).
std::string WorkDir();

}  // namespace e2e
