// The machinery of the Wayland end-to-end tests: a headless sway of the
// test's own (scripts/lib/sway-session), programs run with its
// environment, its window tree read through swaymsg, grim's pictures.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace wle2e {

using Env = std::map<std::string, std::string>;

struct RunResult {
  std::string out;
  std::string errors;
  int exitCode = -1;  // -1 when it did not exit by itself
  bool timedOut = false;
};

// Runs argv with the variables of `env` added (an empty value unsets one),
// in `workDir`; ends it after `seconds`.
RunResult Run(const std::vector<std::string>& argv, const Env& env, const std::string& workDir,
              double seconds = 20);

// A program left running beside the test, ended by Stop (by its PID).
class Background {
 public:
  ~Background() { Stop(); }
  bool Start(const std::vector<std::string>& argv, const Env& env, const std::string& workDir);
  void Signal(int signal);
  int Wait(double seconds);  // the exit code; -1 after a signal or the time-out
  void Stop();

 private:
  pid_t pid_ = -1;
};

struct View {
  int64_t id = 0;
  std::string title;
  int x = 0, y = 0, width = 0, height = 0;
  bool focused = false;
  bool fullscreen = false;
};

// One headless sway with two outputs of 1280x720 side by side.
class Sway {
 public:
  bool Start(const std::string& dir);
  void Stop();
  const Env& env() const { return env_; }
  // swaymsg with the arguments; its standard output.
  std::string Message(const std::vector<std::string>& args);
  std::vector<View> Views();
  // The window of this title, once sway shows it (false after `seconds`).
  bool WaitForView(const std::string& title, View& view, double seconds = 15);
  // Waits until every window of these titles is there and meets `where`.
  bool WaitForLayout(const std::vector<std::string>& titles,
                     const std::function<bool(const View&)>& where, double seconds = 15);
  // Waits until two pictures of grim's in a row (in `dir`) are the same.
  bool WaitForStillScreen(const std::string& dir, double seconds = 15);
  // Waits until the window of this title has the focus.
  bool WaitForFocus(const std::string& title, double seconds = 5);
  // Every window out of fullscreen and the window of this title focused,
  // as each case begins; false when it did not get the focus.
  bool FocusAlone(const std::string& title);

 private:
  std::string dir_;
  Env env_;
};

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, rows from the top
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};
// A binary PPM (P6, 8 bits a channel), as grim -t ppm and djpeg write it.
bool ReadPpm(const std::string& path, Picture& picture);
// A BMP file of the program's, through the tests' BMP reader.
bool ReadBmp(const std::string& path, Picture& picture);

// Waits until `path` exists (a script's last step, a timer's picture), at
// most `seconds`.
bool WaitForFile(const std::string& path, double seconds);

std::string SourceRoot();
std::string BuildDir();
std::string StateDir();

// A fresh folder in StateDir for the running case: "<case>.<name>".
std::string CaseDir(const std::string& name);
// The names in a folder, sorted.
std::vector<std::string> SortedNames(const std::string& folder);

}  // namespace wle2e
