#include "e2e_support.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace e2e {

namespace {

std::string ExeFolder() {
  wchar_t path[MAX_PATH];
  DWORD size = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, size);
  return Utf8(folder.substr(0, folder.find_last_of(L"\\/")));
}

std::string Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  DWORD size = GetEnvironmentVariableW(name, value, MAX_PATH);
  return size > 0 && size < MAX_PATH ? Utf8(std::wstring(value, size)) : "";
}

}  // namespace

// A folder copied from the build holds every program beside e2e_cases.exe;
// in the build folder (tests\e2e) the helpers are in helpers\, pixnab.exe
// two levels up and cjpeg.exe in libjpeg-turbo's install folder.
std::string FindProgram(const std::string& fileName) {
  const std::string here = ExeFolder();
  for (const std::string& folder : {here, here + "\\helpers", here + "\\..\\..",
                                    here + "\\..\\..\\libjpeg-turbo\\install\\bin"}) {
    std::string path = folder + "\\" + fileName;
    if (GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES) return path;
  }
  return "";
}

std::string PixnabExe() {
  std::string chosen = Environment(L"PIXNAB_EXE");
  return chosen.empty() ? FindProgram("pixnab.exe") : chosen;
}

std::string HelperExe(const std::string& name) { return FindProgram(name + ".exe"); }

std::string WorkRoot() {
  std::string chosen = Environment(L"PIXNAB_E2E_WORK");
  if (!chosen.empty()) return chosen;
  wchar_t current[MAX_PATH];
  DWORD size = GetCurrentDirectoryW(MAX_PATH, current);
  return Utf8(std::wstring(current, size)) + "\\e2e-work";
}

std::string WineVersion() {
  using Version = const char*(CDECL*)();
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto version = reinterpret_cast<Version>(
      reinterpret_cast<void*>(ntdll ? GetProcAddress(ntdll, "wine_get_version") : nullptr));
  return version ? version() : "";
}

bool UnderWine() { return !WineVersion().empty(); }

Box VirtualScreen() {
  return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
          GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

Box WorkArea() {
  RECT area = {};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

int MonitorCount() { return GetSystemMetrics(SM_CMONITORS); }

RunResult RunPixnab(const std::vector<std::string>& args, const RunOptions& options, bool lock,
                    std::string* frontWindow) {
  std::vector<std::string> frontArgs;
  if (lock) frontArgs.push_back("lock");
  frontArgs.push_back(PixnabExe());
  frontArgs.insert(frontArgs.end(), args.begin(), args.end());
  RunResult run = RunExe(HelperExe("front"), frontArgs, options);
  // The helper's own line comes before anything pixnab writes.
  size_t end = run.errors.find('\n');
  if (run.errors.rfind("front=", 0) == 0 && end != std::string::npos) {
    std::string window = run.errors.substr(6, end - 6);
    if (!window.empty() && window.back() == '\r') window.pop_back();
    if (frontWindow) *frontWindow = window;
    run.errors.erase(0, end + 1);
  }
  return run;
}

RunResult RunInConsole(const std::string& script) {
  RunOptions options;
  options.timeoutSeconds = 60;
  options.creationFlags = CREATE_NEW_CONSOLE;
  options.stragglerSeconds = 10;  // a program that the script started with "start"
  return RunExe("cmd", {"/c", script}, options);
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
  process_.Kill();
  process_.Wait(10);
  // The windows of an ended process go a moment later; the next case must
  // not see them.
  for (int attempt = 0; attempt < 50 && !ids_.empty(); ++attempt) {
    bool gone = true;
    for (int32_t id : ids_) gone = gone && !IsWindow(reinterpret_cast<HWND>(static_cast<INT_PTR>(id)));
    if (gone) break;
    Pause(20);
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
    Pause(100);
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
    if (!reference.Load(WorkDir() + "\\" + name + ".bmp")) return false;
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

bool WaitForFile(const std::string& path, double seconds) {
  for (double end = Now() + seconds; !FileExists(path) && Now() < end;) Pause(20);
  return FileExists(path);
}

// The golden files are resources of e2e_cases.exe, so that a copy of it
// needs no source tree.
std::string Golden(const std::string& goldenName) {
  std::string name = goldenName;  // help.txt is the resource help_txt
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  HRSRC found = FindResourceW(nullptr, Wide(name).c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
  HGLOBAL loaded = found ? LoadResource(nullptr, found) : nullptr;
  const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
  return bytes ? std::string(bytes, SizeofResource(nullptr, found)) : "";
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
  std::string golden = Golden(goldenName);
  if (golden.empty()) return "golden file missing from e2e_cases.exe: " + goldenName;
  if (golden == actual) return "";
  std::string actualPath = WorkDir() + "\\actual-" + goldenName;
  support::WriteFile(actualPath, actual);
  std::ostringstream report;
  report << "output differs from " << goldenName << " (actual output kept in " << actualPath
         << ")\n";
  std::vector<std::string> want = SplitLines(golden), got = SplitLines(actual);
  for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
    std::string w = i < want.size() ? want[i] : "<none>", g = i < got.size() ? got[i] : "<none>";
    if (w == g) continue;
    report << "first difference at line " << i + 1 << ":\n  golden: " << Visible(w)
           << "\n  actual: " << Visible(g) << "\n";
    break;
  }
  return report.str();
}

}  // namespace e2e
