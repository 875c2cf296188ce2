// Helpers of the end-to-end tests that do not start Wine themselves.
#include "e2e_support.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace e2e {

std::string WinBuildDir() { return PIXNAB_WIN_BUILD_DIR; }
std::string GoldenDir() { return PIXNAB_GOLDEN_DIR; }
std::string StateDir() { return PIXNAB_E2E_STATE_DIR; }
std::string PixnabExe() { return WinBuildDir() + "/pixnab.exe"; }
std::string HelperExe(const std::string& name) {
  return WinBuildDir() + "/tests/e2e/helpers/" + name + ".exe";
}

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + fs::absolute(unixPath).lexically_normal().string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

RunResult RunPixnab(const std::vector<std::string>& args, const RunOptions& options) {
  return RunExe(PixnabExe(), args, options);
}

bool HasCrLfLineEnds(const std::string& raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\n' && (i == 0 || raw[i - 1] != '\r')) return false;
  }
  return true;
}

bool TestWindows::Start(const std::vector<std::string>& layouts) {
  Stop();
  ids_.clear();
  if (!process_.Start(HelperExe("testwin"), layouts, WorkDir())) {
    error_ = "testwin did not start";
    return false;
  }
  running_ = true;
  std::string line;
  while (process_.ReadLine(line, 30)) {
    if (line == "ready") return ids_.size() == layouts.size();
    if (line.rfind("hwnd=", 0) == 0) ids_.push_back(std::stoi(line.substr(5)));
  }
  error_ = "testwin gave no 'ready' line";
  Stop();
  return false;
}

void TestWindows::Stop() {
  if (!running_) return;
  running_ = false;
  process_.Signal(SIGTERM);
  process_.Wait(10);
  // The server removes a dead process's windows a moment later; the next
  // test must not see them.
  for (int attempt = 0; attempt < 50 && !ids_.empty(); ++attempt) {
    ProbeResult probe = Probe();
    bool gone = probe.ok;
    for (int32_t id : ids_) gone = gone && probe.ZIndex(id) < 0;
    if (gone) break;
    usleep(20000);
  }
}

bool RealProgram::Start(const std::string& program, const std::string& titlePart) {
  if (!process_.Start(program, {}, WorkDir())) return false;
  for (int attempt = 0; attempt < 200; ++attempt) {
    for (const ProbedWindow& window : Probe().windows) {
      if (window.title.find(titlePart) != std::string::npos) {
        id_ = window.id;
        return true;
      }
    }
    usleep(100000);
  }
  return false;
}

bool PlaceWindow(int32_t id, const std::vector<std::string>& how) {
  std::vector<std::string> args = {std::to_string(id)};
  args.insert(args.end(), how.begin(), how.end());
  return RunExe(HelperExe("place"), args).exitCode == 0;
}

bool ReferencePicture(int32_t id, const std::string& name, BmpFile& reference) {
  BmpFile previous;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (!PlaceWindow(id)) return false;
    RunPixnab({"-o", name, std::to_string(id)});
    if (!reference.Load(WorkDir() + "/" + name + ".bmp")) return false;
    if (attempt > 0 && reference.DifferingShare(previous) < 0.005) return true;
    previous = reference;
  }
  return false;
}

const ProbedWindow* ProbeResult::Find(int32_t id) const {
  for (const ProbedWindow& window : windows) {
    if (window.id == id) return &window;
  }
  return nullptr;
}

int ProbeResult::ZIndex(int32_t id) const {
  for (size_t i = 0; i < windows.size(); ++i) {
    if (windows[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

ProbeResult Probe() {
  ProbeResult probe;
  RunResult run = RunExe(HelperExe("probe"), {});
  if (run.exitCode != 0) return probe;
  for (const std::string& line : SplitLines(run.text)) {
    if (line.rfind("foreground=", 0) == 0) probe.foreground = std::stoi(line.substr(11));
    if (line.rfind("window=", 0) != 0) continue;
    ProbedWindow window;
    int consumed = 0;
    sscanf(line.c_str(), "window=%d style=%x rect=%d,%d,%d,%d title=%n", &window.id,
           &window.style, &window.left, &window.top, &window.right, &window.bottom, &consumed);
    if (consumed > 0) window.title = line.substr(static_cast<size_t>(consumed));
    probe.windows.push_back(window);
  }
  probe.ok = true;
  return probe;
}

namespace {

// Tabs, CRs and bytes outside printable ASCII made visible.
std::string Visible(const std::string& line) {
  std::string out;
  char hex[8];
  for (unsigned char c : line) {
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20 || c >= 0x7F) {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

std::string GoldenDiff(const std::string& goldenName, const std::string& actual) {
  std::string goldenPath = GoldenDir() + "/" + goldenName;
  if (!FileExists(goldenPath)) return "golden file missing: " + goldenPath;
  std::string golden = ReadFile(goldenPath);
  if (golden == actual) return "";
  std::string actualPath = WorkDir() + "/actual-" + goldenName;
  std::ofstream(actualPath, std::ios::binary) << actual;
  std::ostringstream report;
  report << "output differs from " << goldenPath << " (actual output kept in " << actualPath
         << ")\n";
  std::vector<std::string> want = SplitLines(golden), got = SplitLines(actual);
  for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
    std::string w = i < want.size() ? want[i] : "<none>", g = i < got.size() ? got[i] : "<none>";
    if (w == g) continue;
    report << "first difference at line " << i + 1 << ":\n  golden: " << Visible(w)
           << "\n  actual: " << Visible(g) << "\n";
    break;
  }
  std::string command = "diff -u --label golden --label actual '" + goldenPath + "' '" +
                        actualPath + "' 2>&1";
  if (FILE* diff = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, diff)) > 0) report.write(buffer, static_cast<std::streamsize>(n));
    pclose(diff);
  }
  return report.str();
}

}  // namespace e2e
