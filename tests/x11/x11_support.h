// The end-to-end machinery of the native pixnab: X servers of their own
// (Xvfb, with openbox or with no window manager), real X clients on them,
// the xtestwin helper for windows of exact colours, runs of pixnab, and a
// few looks at the server that do not go through pixnab.
#pragma once

#include <sys/types.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/bmp.h"
#include "support/files.h"
#include "support/layout.h"

namespace x11e2e {

std::string BuildDir();  // pixnab and tests/x11/xtestwin
std::string GoldenDir();
std::string StateDir();  // working folders and server logs

// One X server of the test run. Started on first use, stopped at the end.
enum class Desk {
  kOpenbox,    // 1024x768x24 with the openbox window manager
  kBare,       // 1024x768x24, no window manager
  kDepth16,    // 800x600x16 with openbox
  kDepth15,    // 800x600x15 with openbox
  kDepth8,     // 800x600x8 (a colour map) with openbox
  kSpare,      // 640x480x24, no window manager: for a test that ends it
  kNoShm,      // 640x480x24, no window manager, no MIT-SHM (as a remote display)
  kHostile,    // 1024x768x24, no window manager: for the hostile client, which sets the root's
               // properties
  kOwnIpc,     // 640x480x24, no window manager, in an IPC namespace of its own whose System V
               // segment 0 is another program's (32 MiB of 0x5A)
  kHuge,       // 5000x4000x24, no window manager: a picture of 60 MB
  kMarco,      // 1024x768x24 with marco and its compositing manager
  kXfwm4,      // 1024x768x24 with xfwm4 and its compositor (and a session bus for its settings)
};
const char* DeskName(Desk desk);
bool DeskFromName(const std::string& name, Desk& desk);
// A CTest fixture's part: "start" starts the desk's server (and window
// manager) and leaves it running for the tests that follow, which find it
// through DisplayOf; "stop" ends it. The exit code for the fixture.
int RunSession(Desk desk, const std::string& command);
std::string DisplayOf(Desk desk);  // ":N"; empty when the server did not start
// Ends the desk's server (and window manager) now; DisplayOf starts a new one.
void StopDesk(Desk desk);

struct RunResult {
  std::string out;
  std::string errors;
  int exitCode = -1;  // -1 when it did not exit by itself
  int signal = 0;     // the signal that ended it, if one did
  bool timedOut = false;
};

struct RunOptions {
  std::string workDir;  // default: the current test's folder
  double timeoutSeconds = 20;
  std::vector<std::string> wrapper;  // a command that runs pixnab, as "unshare --pid --fork"
};

// Runs the native pixnab on the display ("" runs it with DISPLAY unset).
RunResult RunPixnab(const std::string& display, const std::vector<std::string>& args,
                    const RunOptions& options = {});
// Runs a program (argv[0] looked up in PATH) on the display to its end.
RunResult RunProgram(const std::string& display, const std::vector<std::string>& argv,
                     const RunOptions& options = {});

// A program beside the test, its standard output read line by line.
class Process {
 public:
  Process() = default;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process() { Stop(); }
  // The descriptors in `closed` (of 0, 1, 2) are closed in the program; the
  // signals in `ignored` are ignored when it starts, as a script's
  // background job has SIGINT.
  bool Start(const std::vector<std::string>& argv, const std::string& display,
             const std::string& workDir, const std::vector<int>& closed = {},
             const std::vector<int>& ignored = {});
  bool ReadLine(std::string& line, double timeoutSeconds);
  // Whether its standard output, from what ReadLine has not taken yet, comes
  // to hold the text within timeoutSeconds; nothing of it is taken.
  bool WaitForOutput(const std::string& text, double timeoutSeconds);
  // A line to its standard input.
  bool WriteLine(const std::string& line);
  // Standard error, up to its end (the program's), or what came within
  // timeoutSeconds; before Wait, which closes it.
  std::string ReadErrors(double timeoutSeconds);
  void Signal(int signal);
  // The exit code, or -1 after a signal or the time-out (then it is killed).
  int Wait(double timeoutSeconds, int* signal = nullptr);
  void Stop();
  pid_t pid() const { return pid_; }

 private:
  // More of standard output into buffered_; false at its end or the deadline.
  bool ReadMore(double deadline);
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  int in_ = -1;
  std::string buffered_;
};

using support::Box;
using support::SplitLines;
using support::WindowLayout;

// A connection of the test's own to a display, for looking at windows.
class Look {
 public:
  explicit Look(const std::string& display);
  ~Look();
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;
  bool ok() const { return connection_ != nullptr; }
  // The top-level window whose title is exactly this, 0 when none (yet).
  uint32_t FindByTitle(const std::string& title);
  uint32_t WaitForTitle(const std::string& title, double timeoutSeconds = 10);
  bool WaitUntilGone(uint32_t window, double timeoutSeconds = 10);
  // The window manager's state as xdotool and xprop read it: the active
  // window (else the focus window), iconic (WM_STATE), maximised both ways.
  uint32_t ActiveWindow();
  bool IsIconic(uint32_t window);
  bool IsMaximized(uint32_t window);
  bool IsViewable(uint32_t window);
  // Asks the window manager to minimise the window (xdotool), and waits
  // until it is iconic and its frame is gone from the screen.
  bool Minimize(uint32_t window);
  // Gives the window the focus and puts it on top (xdotool: through the
  // window manager where there is one, else directly), and waits until it
  // is active and at the top of the stacking order.
  bool Activate(uint32_t window);
  // The outer rectangle of the root's child that holds the window (the
  // window manager's frame, or the window itself), border included.
  bool TopRect(uint32_t window, Box& box);
  // Lets the keyboard follow the pointer (no window manager), with the
  // pointer moved to (x, y).
  bool FocusFollowsPointerAt(int x, int y);
  // 0xRRGGBB of the screen at (x, y), at 8 bits a channel.
  uint32_t ScreenPixel(int x, int y);
  // 0xRRGGBB of each pixel of the area, row by row (a screen of 24 or 32
  // bits); empty when it can't be read.
  std::vector<uint32_t> ScreenArea(const Box& box);
  // The window's own rectangle on the screen, without its frame.
  bool WindowRect(uint32_t window, Box& box);
  uint32_t MapColour(uint32_t pixel);  // an 8-bit pixel through the colour map
  int Depth();

 private:
  std::string Tool(const std::vector<std::string>& argv);
  bool HasWm();
  // The root's child that holds the window (its frame, or itself); 0 when gone.
  uint32_t TopLevelOf(uint32_t window);
  bool IsOnTop(uint32_t window);
  std::string display_;
  xcb_connection_t* connection_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
};

// Windows of the xtestwin helper. A layout is one xtestwin argument.
class TestWindows {
 public:
  bool Start(const std::string& display, const std::vector<std::string>& layouts);
  void Stop();
  ~TestWindows() { Stop(); }
  uint32_t Id(size_t n) const { return ids_.at(n); }
  // From now on the windows do what their layouts say they do when they get
  // the focus; true once the helper says so.
  bool Arm();
  const std::string& error() const { return error_; }

 private:
  Process process_;
  std::string display_;
  std::vector<uint32_t> ids_;
  std::string error_;
};

// A real X client that no test wrote (xterm, xlogo, xmessage), started and
// waited for until its window with the given title is shown.
class Client {
 public:
  bool Start(const std::string& display, const std::vector<std::string>& argv,
             const std::string& title);
  void Stop();
  ~Client() { Stop(); }
  uint32_t window() const { return window_; }

 private:
  Process process_;
  std::string display_;
  uint32_t window_ = 0;
};

using support::BmpFile;
using support::FileExists;
using support::ReadFile;
// The names in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  return support::ListFolder(folder);
}
std::string WorkDir();

}  // namespace x11e2e
