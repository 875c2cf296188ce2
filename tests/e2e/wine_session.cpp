// The Wine side of the end-to-end tests: the display, the prefix, the
// persistent wineserver, and running programs under Wine.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "e2e_support.h"
#include "support/xvfb.h"
#include "wine_session.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Debian's wine64 package keeps its loader and server in /usr/lib/wine and
// only the "wine" package puts wrappers on PATH.
std::string FindTool(const std::vector<std::string>& candidates) {
  for (const std::string& name : candidates) {
    if (name.find('/') != std::string::npos) {
      if (IsExecutable(name)) return name;
      continue;
    }
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = dirs.substr(start, end - start) + "/" + name;
      if (end > start && IsExecutable(candidate)) return candidate;
      start = end + 1;
    }
  }
  return "";
}

struct ChildSetup {
  std::string workDir;
  int stdinFd = -1;   // -1: /dev/null
  int stdoutFd = -1;  // -1: /dev/null
  int stderrFd = -1;  // -1: the driver's own standard error
  std::vector<std::pair<std::string, std::string>> extraEnv;
};

// Set while --session=start sets up a session that outlives its driver.
bool g_outlive = false;
bool g_attached = false;  // the session is another driver's (--session=start)

// Forks and executes argv. The child dies with the driver, so a crashed or
// killed test run leaves no Wine process or X server behind (but for the
// servers of a session started with --session=start).
pid_t Spawn(const std::vector<std::string>& argv, const ChildSetup& setup) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (!g_outlive) prctl(PR_SET_PDEATHSIG, SIGKILL);
  int devNull = open("/dev/null", O_RDWR);
  dup2(setup.stdinFd >= 0 ? setup.stdinFd : devNull, 0);
  dup2(setup.stdoutFd >= 0 ? setup.stdoutFd : devNull, 1);
  if (setup.stderrFd >= 0) {
    dup2(setup.stderrFd, 2);
  } else if (g_attached) {
    // A Wine service that a case starts outlives it; with the driver's
    // standard error it would keep CTest waiting for the case's end.
    int log = open((StateDir() + "/session-errors.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) dup2(log, 2);
  }
  for (int fd = 3; fd < 256; ++fd) close(fd);
  for (const auto& [name, value] : setup.extraEnv) setenv(name.c_str(), value.c_str(), 1);
  if (!setup.workDir.empty() && chdir(setup.workDir.c_str()) != 0) _exit(126);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// Waits for the child until the deadline; its exit code, or -1.
int WaitUntil(pid_t pid, double deadline, bool& timedOut) {
  int status = 0;
  timedOut = false;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Now() > deadline) {
      timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(2000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ReadSome(int fd, std::string& into) {
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n > 0) into.append(buffer, static_cast<size_t>(n));
  return n > 0;
}

// Collects the child's standard output and error until it has exited and
// the pipes hold nothing more. Processes that the child started may keep
// the pipes open, so the end of the child is what counts, not the end of
// the pipes.
RunResult Collect(pid_t pid, int out, int err, double timeoutSeconds) {
  RunResult result;
  double start = Now(), deadline = start + timeoutSeconds;
  bool exited = false;
  int status = 0;
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* into[2] = {&result.raw, &result.errors};
  while (true) {
    bool got = false;
    if (poll(fds, 2, exited ? 0 : 20) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        if (ReadSome(fds[i].fd, *into[i])) got = true;
        else fds[i].fd = -1;  // the end of this pipe
      }
    }
    if (exited && !got) break;
    if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    if (!exited && Now() > deadline) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      exited = true;
    }
  }
  close(out);
  close(err);
  result.exitCode = !result.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.seconds = Now() - start;
  for (size_t i = 0; i < result.raw.size(); ++i) {
    if (result.raw[i] == '\r' && i + 1 < result.raw.size() && result.raw[i + 1] == '\n') continue;
    result.text += result.raw[i];
  }
  return result;
}

// Runs a command to its end with its output collected.
RunResult RunCommand(const std::vector<std::string>& argv, const RunOptions& options,
                     const std::vector<std::pair<std::string, std::string>>& extraEnv = {}) {
  int out[2], err[2], in[2] = {-1, -1};
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  bool pipedInput = !options.inputFromDevNull;
  if (pipedInput && pipe(in) != 0) return {};
  ChildSetup setup;
  setup.workDir = options.workDir;
  setup.stdinFd = pipedInput ? in[0] : -1;
  setup.stdoutFd = out[1];
  setup.stderrFd = err[1];
  setup.extraEnv = extraEnv;
  pid_t pid = Spawn(argv, setup);
  close(out[1]);
  close(err[1]);
  if (pipedInput) {
    close(in[0]);
    // Small inputs only: they fit the pipe, so this never blocks. A child
    // that ends without reading is no error.
    ssize_t written = write(in[1], options.input.data(), options.input.size());
    (void)written;
    close(in[1]);
  }
  return Collect(pid, out[0], err[0], options.timeoutSeconds);
}

// For the set-up commands: their output goes to a log file, since the
// servers they start keep any pipe open for seconds.
int RunLogged(const std::vector<std::string>& argv, const std::string& log,
              const std::vector<std::pair<std::string, std::string>>& extraEnv = {},
              double timeoutSeconds = 120) {
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  ChildSetup setup;
  setup.stdoutFd = fd;
  setup.stderrFd = fd;
  setup.extraEnv = extraEnv;
  pid_t pid = Spawn(argv, setup);
  close(fd);
  bool timedOut = false;
  return WaitUntil(pid, Now() + timeoutSeconds, timedOut);
}

std::string g_wine, g_wineserver;
pid_t g_xvfb = -1, g_nested = -1, g_windowManager = -1;
Desktop g_desktop = Desktop::kVirtual;

// Also for a process of another driver, which only kill(pid, 0) can watch.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) {
    waitpid(pid, nullptr, WNOHANG);
    usleep(50000);
  }
  if (kill(pid, 0) == 0) kill(pid, SIGKILL);
  waitpid(pid, nullptr, WNOHANG);
  pid = -1;
}

void KillServer() {
  if (!g_wineserver.empty()) {
    RunLogged({g_wineserver, "-k"}, StateDir() + "/wine-setup.log", {}, 20);
  }
}

void OnFatalSignal(int signal) {
  if (g_attached) _exit(128 + signal);
  KillServer();
  for (pid_t pid : {g_windowManager, g_nested, g_xvfb}) {
    if (pid > 0) kill(pid, SIGTERM);
  }
  _exit(128 + signal);
}

// Starts an X server and waits until it answers; its display name, empty
// when it could not be started. The server (Xvfb, Xephyr) picks a free
// display number itself and writes it to its standard output once it
// accepts connections (-displayfd): no scan for a free number, no race
// with another server starting meanwhile.
std::string StartServer(const std::vector<std::string>& command, pid_t& pid,
                        const std::vector<std::pair<std::string, std::string>>& env = {}) {
  int number[2];
  if (pipe(number) != 0) return "";
  std::vector<std::string> argv = {command[0], "-displayfd", "1"};
  argv.insert(argv.end(), command.begin() + 1, command.end());
  ChildSetup setup;
  setup.stdoutFd = number[1];
  setup.stderrFd = open((StateDir() + "/xserver.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  setup.extraEnv = env;
  pid = Spawn(argv, setup);
  close(setup.stderrFd);
  close(number[1]);
  const std::string display = support::ReadDisplayNumber(number[0], 20);
  close(number[0]);
  if (display.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return "";
  }
  return ":" + display;
}

}  // namespace

Process::~Process() {
  if (pid_ > 0) {
    Signal(SIGKILL);
    Wait(5);
  }
  if (out_ >= 0) close(out_);
  if (in_ >= 0) close(in_);
}

bool Process::Start(const std::string& exe, const std::vector<std::string>& args,
                    const std::string& workDir, bool withErrors) {
  int out[2], in[2];
  if (pipe(out) != 0 || pipe(in) != 0) return false;
  std::vector<std::string> argv = {g_wine, exe};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildSetup setup;
  setup.workDir = workDir;
  setup.stdinFd = in[0];
  setup.stdoutFd = out[1];
  if (withErrors) setup.stderrFd = out[1];
  pid_ = Spawn(argv, setup);
  close(out[1]);
  close(in[0]);
  out_ = out[0];
  in_ = in[1];
  return pid_ > 0;
}

bool Process::ReadLine(std::string& line, double timeoutSeconds) {
  double deadline = Now() + timeoutSeconds;
  while (true) {
    size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      line = buffered_.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      buffered_.erase(0, end + 1);
      return true;
    }
    double left = deadline - Now();
    if (left <= 0) return false;
    pollfd fd = {out_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left * 1000) + 1) <= 0) return false;
    if (!ReadSome(out_, buffered_)) return false;
  }
}

void Process::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

int Process::Wait(double timeoutSeconds) {
  if (pid_ <= 0) return -1;
  bool timedOut = false;
  int code = WaitUntil(pid_, Now() + timeoutSeconds, timedOut);
  pid_ = -1;
  return code;
}

RunResult RunExe(const std::string& exe, const std::vector<std::string>& args,
                 const RunOptions& options) {
  std::vector<std::string> argv = {g_wine, exe};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions withDir = options;
  if (withDir.workDir.empty()) withDir.workDir = WorkDir();
  return RunCommand(argv, withDir);
}

namespace {

const char* DesktopName() {
  switch (g_desktop) {
    case Desktop::kVirtual: return "virtual";
    case Desktop::kOpenbox: return "openbox";
    case Desktop::kMonitors: return "monitors";
  }
  return "?";
}

// The session of --session=start: its display and the servers to stop.
std::string SessionFile() { return StateDir() + "/session-" + DesktopName() + ".txt"; }

bool ReadSession(std::string& display) {
  std::ifstream in(SessionFile());
  return static_cast<bool>(in >> display >> g_xvfb >> g_nested >> g_windowManager);
}

// What a driver needs before it runs Wine: the tools, the session's
// environment; "" when all is there, else what is missing.
std::string FindTools() {
  g_wine = FindTool({"/usr/lib/wine/wine64", "wine64", "wine"});
  g_wineserver = FindTool({"/usr/lib/wine/wineserver", "wineserver"});
  if (g_wine.empty()) return "wine64 not found (apt-get install wine64)";
  if (g_wineserver.empty()) return "wineserver not found";
  if (FindTool({"Xvfb"}).empty()) return "Xvfb not found (apt-get install xvfb)";
  if (g_desktop == Desktop::kOpenbox && FindTool({"openbox"}).empty()) {
    return "openbox not found (apt-get install openbox)";
  }
  if (g_desktop == Desktop::kMonitors && FindTool({"Xephyr"}).empty()) {
    return "Xephyr not found (apt-get install xserver-xephyr)";
  }
  return "";
}

void SetWineEnvironment() {
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEPREFIX", WineSession::Prefix().c_str(), 1);
  // Wine reads the Unix arguments in the locale's character set; with UTF-8
  // an "é" reaches pixnab (code page UTF-8) as its two UTF-8 bytes, and a
  // helper (code page 1252) as the byte 0xE9.
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("WINEDLLOVERRIDES");
}

}  // namespace

// A session of its own, or the one that --session=start left running.
std::string WineSession::Begin() {
  std::string problem = FindTools();
  if (!problem.empty()) return problem;
  fs::create_directories(StateDir());
  signal(SIGINT, OnFatalSignal);
  signal(SIGTERM, OnFatalSignal);
  signal(SIGHUP, OnFatalSignal);
  signal(SIGPIPE, SIG_IGN);  // a child may end before it reads its input
  std::string display;
  if (!g_outlive && ReadSession(display)) {
    g_attached = true;
    setenv("DISPLAY", display.c_str(), 1);
    SetWineEnvironment();
    return "";
  }
  g_xvfb = g_nested = g_windowManager = -1;
  if (!StartDisplay()) return "no Xvfb display could be started";
  SetWineEnvironment();
  // A wineserver left over by a run that was killed.
  KillServer();
  if (!PreparePrefix()) return "Wine prefix set-up failed; see " + StateDir() + "/wine-setup.log";
  if (RunLogged({g_wineserver, "-p"}, StateDir() + "/wine-setup.log", {}, 30) != 0) {
    return "wineserver -p failed";
  }
  return "";
}

void WineSession::SetUp() { ASSERT_EQ(Begin(), ""); }

int WineSession::RunSession(const std::string& command) {
  if (command == "start") {
    // A session left by a run that was killed goes first.
    RunSession("stop");
    g_outlive = true;
    const std::string problem = Begin();
    if (!problem.empty()) {
      fprintf(stderr, "e2e_tests: %s\n", problem.c_str());
      return 1;
    }
    std::ofstream(SessionFile()) << getenv("DISPLAY") << " " << g_xvfb << " " << g_nested << " "
                                 << g_windowManager << "\n";
    return FileExists(SessionFile()) ? 0 : 1;
  }
  if (command == "stop") {
    std::string display;
    if (!ReadSession(display)) return 0;
    FindTools();
    SetWineEnvironment();
    KillServer();
    Stop(g_windowManager);
    Stop(g_nested);
    Stop(g_xvfb);
    fs::remove(SessionFile());
    return 0;
  }
  fprintf(stderr, "e2e_tests: --session= takes start or stop\n");
  return 2;
}

void WineSession::TearDown() {
  if (g_attached) return;
  KillServer();
  Stop(g_windowManager);
  Stop(g_nested);
  Stop(g_xvfb);
}

// One prefix per desktop: the sessions of two desktops may be up at the
// same time, and a prefix has one wineserver and one display.
std::string WineSession::Prefix() {
  return StateDir() + (g_desktop == Desktop::kVirtual ? "/wineprefix"
                                                      : std::string("/wineprefix-") + DesktopName());
}

bool WineSession::ChooseDesktop(int& argc, char** argv) {
  const std::string option = "--desktop=";
  int kept = 1;
  bool known = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind(option, 0) != 0) {
      argv[kept++] = argv[i];
      continue;
    }
    std::string name = arg.substr(option.size());
    if (name == "virtual") g_desktop = Desktop::kVirtual;
    else if (name == "openbox") g_desktop = Desktop::kOpenbox;
    else if (name == "monitors") g_desktop = Desktop::kMonitors;
    else known = false;
  }
  argc = kept;
  return known;
}

bool WineSession::StartDisplay() {
  std::string xvfb = FindTool({"Xvfb"});
  const char* size = g_desktop == Desktop::kMonitors ? "1600x600x24" : "1024x768x24";
  std::string display =
      StartServer({xvfb, "-screen", "0", size, "-nolisten", "tcp", "-noreset"}, g_xvfb);
  if (display.empty()) return false;
  if (g_desktop == Desktop::kMonitors) {
    // Xinerama's two screens are the two monitors; without RANDR Wine takes
    // its monitors from Xinerama.
    display = StartServer({FindTool({"Xephyr"}), "+xinerama", "-extension", "RANDR", "-screen",
                           "800x600", "-screen", "800x600", "-nolisten", "tcp", "-noreset"},
                          g_nested, {{"DISPLAY", display}});
    if (display.empty()) return false;
  }
  setenv("DISPLAY", display.c_str(), 1);
  return g_desktop != Desktop::kOpenbox || StartOpenbox();
}

// Waits until openbox has announced itself on the root window.
bool WineSession::StartOpenbox() {
  ChildSetup setup;
  setup.stdoutFd = open((StateDir() + "/openbox.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  setup.stderrFd = setup.stdoutFd;
  g_windowManager = Spawn({FindTool({"openbox"}), "--sm-disable"}, setup);
  close(setup.stdoutFd);
  std::string xprop = FindTool({"xprop"});
  for (int poll = 0; poll < 100; ++poll) {
    std::string log = StateDir() + "/xprop.txt";
    unlink(log.c_str());
    RunLogged({xprop, "-root", "_NET_SUPPORTING_WM_CHECK"}, log, {}, 5);
    if (ReadFile(log).find("window id") != std::string::npos) return true;
    usleep(50000);
  }
  return false;
}

// The virtual desktop behaves most like Windows: raising, maximising and
// activating windows of another process work there.
static bool TurnOnVirtualDesktop(const std::string& log) {
  return RunLogged({g_wine, "reg", "add", "HKCU\\Software\\Wine\\Explorer", "/v", "Desktop",
                    "/d", "Default", "/f"}, log) == 0 &&
         RunLogged({g_wine, "reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v",
                    "Default", "/d", "1024x768", "/f"}, log) == 0;
}

// Made once per build folder (about 10 s) and kept: the marker file is
// written only after the virtual desktop is configured.
bool WineSession::PreparePrefix() {
  std::string marker = Prefix() + "/.pixnab-e2e-ready";
  if (FileExists(marker)) return true;
  std::string log = StateDir() + "/wine-setup.log";
  fs::remove_all(Prefix());
  // No .NET or Gecko: their installers would ask questions.
  if (RunLogged({g_wine, "wineboot", "-i"}, log, {{"WINEDLLOVERRIDES", "mscoree,mshtml="}}) != 0) {
    return false;
  }
  if (g_desktop == Desktop::kVirtual && !TurnOnVirtualDesktop(log)) return false;
  RunLogged({g_wineserver, "-w"}, log);
  std::ofstream(marker) << "ok\n";
  return FileExists(marker);
}

}  // namespace e2e
