// What the end-to-end cases share: where the programs are (pixnab.exe, the
// helpers, cjpeg.exe: beside e2e_cases.exe, or where the build puts them),
// the machine the cases run on (Windows or Wine, the screen, the work
// area), the helper programs as objects, and the readers for what the
// programs leave behind (BMP files, golden texts).
//
// Every program of a desktop shares its foreground window and Z order, so
// the cases run one after another; each gets a fresh working folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "processes.h"
#include "support/bmp.h"
#include "support/files.h"
#include "support/layout.h"

namespace e2e {

using support::BmpFile;
using support::Box;
using support::FileExists;
using support::ListFolder;
using support::ReadFile;
using support::SplitLines;
using support::WindowLayout;

// The programs: PIXNAB_EXE, when set, names the pixnab.exe to test (a
// build of another compiler); else each is looked for beside e2e_cases.exe
// and where the build folder keeps it. "" when there is none.
std::string PixnabExe();
std::string HelperExe(const std::string& name);  // "testwin" -> ...\testwin.exe
std::string FindProgram(const std::string& fileName);

// The current case's working folder (made fresh for every case), and the
// folder above all of them: PIXNAB_E2E_WORK, or e2e-work in the current
// folder.
std::string WorkDir();
std::string WorkRoot();

// Where the cases run: Wine says so through ntdll's wine_get_version.
bool UnderWine();
std::string WineVersion();
// The whole desktop (every monitor) and the primary monitor's work area,
// as this machine reports them, in physical pixels.
Box VirtualScreen();
Box WorkArea();
int MonitorCount();

// Skips a case that does not apply here, with the reason in the report.
#define E2E_WINE_ONLY(what) \
  if (!::e2e::UnderWine()) GTEST_SKIP() << what << " runs under Wine only"

// pixnab as a user runs it: started from the window in front (the front
// helper; with lock, that window holds the foreground). `errors` is
// pixnab's own standard error; frontWindow, when given, gets the handle of
// the window in front ("0" when it did not come to the front).
RunResult RunPixnab(const std::vector<std::string>& args, const RunOptions& options = {},
                    bool lock = false, std::string* frontWindow = nullptr);

// Runs "cmd /c <script>" in a console window of its own, as a user types
// commands into one, and waits up to a minute for its end.
RunResult RunInConsole(const std::string& script);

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

// A real program (notepad, regedit, winefile) with its main window; it is
// ended with the object.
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

// Empty when the text equals the golden file byte for byte, else the first
// differing line (the actual text is kept in the case's folder).
std::string GoldenDiff(const std::string& goldenName, const std::string& actual);
std::string Golden(const std::string& goldenName);

// Waits until the file exists; false after the time-out.
bool WaitForFile(const std::string& path, double seconds);

}  // namespace e2e
