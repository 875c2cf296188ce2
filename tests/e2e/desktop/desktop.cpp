// e2e_desktop: the desktops that e2e_cases.exe runs on under Wine, for CTest.
//
//   e2e_desktop --desktop=<d> --session=start   sets the desktop up and
//                                               leaves it running
//   e2e_desktop --desktop=<d> --session=stop    ends it
//   e2e_desktop --desktop=<d> <arguments...>    runs "wine64 e2e_cases.exe
//                                               <arguments...>" on it
//
// A desktop is an Xvfb display (-displayfd) with a Wine prefix of its own
// and a persistent wineserver: "virtual", Wine's virtual desktop of
// 1024x768; "openbox", the openbox window manager without a virtual
// desktop; "monitors", two 800x600 monitors side by side (Xephyr with
// Xinerama inside an Xvfb of 1600x600). As root it also offers two small
// disks (tmpfs of 1 MB and 16 kB) and a read-only view of a folder (a
// read-only bind mount), which the cases find in PIXNAB_E2E_SMALL_DISKS and
// PIXNAB_E2E_READONLY. Everything else, the programs the cases start
// included, happens inside e2e_cases.exe.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"
#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace {

using Env = std::vector<std::pair<std::string, std::string>>;

std::string g_desktop = "virtual";
std::string g_wine, g_wineserver;
pid_t g_xvfb = -1, g_nested = -1, g_windowManager = -1;

std::string StateDir() { return PIXNAB_E2E_STATE_DIR; }
std::string SessionFile() { return StateDir() + "/session-" + g_desktop + ".txt"; }
std::string Log(const std::string& name) { return StateDir() + "/" + name + "-" + g_desktop + ".log"; }
// One prefix per desktop: a prefix has one wineserver and one display.
std::string Prefix() {
  return StateDir() + (g_desktop == "virtual" ? "/wineprefix" : "/wineprefix-" + g_desktop);
}

bool IsExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Debian's wine64 package keeps its loader and server in /usr/lib/wine and
// only the "wine" package puts wrappers on PATH.
std::string FindTool(const std::vector<std::string>& candidates) {
  const char* path = getenv("PATH");
  for (const std::string& name : candidates) {
    if (name.find('/') != std::string::npos) {
      if (IsExecutable(name)) return name;
      continue;
    }
    std::string dirs = path ? path : "";
    for (size_t start = 0, end; start <= dirs.size(); start = end + 1) {
      end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = dirs.substr(start, end - start) + "/" + name;
      if (end > start && IsExecutable(candidate)) return candidate;
    }
  }
  return "";
}

// Starts a server or a set-up command with its output in a log; it outlives
// this program (a session lasts from start to stop).
pid_t Spawn(const std::vector<std::string>& argv, const std::string& log, int stdoutFd = -1,
            const Env& env = {}) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  int logFd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  int devNull = open("/dev/null", O_RDWR);
  dup2(devNull, 0);
  dup2(stdoutFd >= 0 ? stdoutFd : logFd, 1);
  dup2(logFd, 2);
  for (int fd = 3; fd < 256; ++fd) close(fd);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// A set-up command to its end; its exit code, -1 when it did not end in time.
int RunLogged(const std::vector<std::string>& argv, const Env& env = {}, int timeoutSeconds = 120) {
  pid_t pid = Spawn(argv, Log("setup"), -1, env);
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
    if (waited > timeoutSeconds * 100) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(10000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends a server of this session, which another e2e_desktop started: only
// kill(pid, 0) can watch it.
void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) {
    waitpid(pid, nullptr, WNOHANG);
    usleep(50000);
  }
  if (kill(pid, 0) == 0) kill(pid, SIGKILL);
  waitpid(pid, nullptr, WNOHANG);
}

// The wineserver of this desktop's prefix, never another one.
void KillServer() { RunLogged({g_wineserver, "-k"}, {}, 20); }

// Starts an X server and waits until it answers; its display name, "" when
// it could not be started. The server picks a free display number itself
// and writes it once it accepts connections (-displayfd).
std::string StartServer(const std::vector<std::string>& command, pid_t& pid, const Env& env = {}) {
  int number[2];
  if (pipe(number) != 0) return "";
  std::vector<std::string> argv = {command[0], "-displayfd", "1"};
  argv.insert(argv.end(), command.begin() + 1, command.end());
  pid = Spawn(argv, Log("xserver"), number[1], env);
  close(number[1]);
  const std::string display = support::ReadDisplayNumber(number[0], 20);
  close(number[0]);
  if (!display.empty()) return ":" + display;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
  return "";
}

// Waits until openbox has announced itself on the root window.
bool StartOpenbox() {
  g_windowManager = Spawn({FindTool({"openbox"}), "--sm-disable"}, Log("openbox"));
  const std::string answer = StateDir() + "/xprop-" + g_desktop + ".txt";
  for (int poll = 0; poll < 100; ++poll) {
    pid_t pid = Spawn({FindTool({"xprop"}), "-root", "_NET_SUPPORTING_WM_CHECK"}, Log("setup"),
                      open(answer.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    waitpid(pid, nullptr, 0);
    if (support::ReadFile(answer).find("window id") != std::string::npos) return true;
    usleep(50000);
  }
  return false;
}

bool StartDisplay() {
  const char* size = g_desktop == "monitors" ? "1600x600x24" : "1024x768x24";
  std::string display = StartServer(
      {FindTool({"Xvfb"}), "-screen", "0", size, "-nolisten", "tcp", "-noreset"}, g_xvfb);
  if (display.empty()) return false;
  if (g_desktop == "monitors") {
    // Xinerama's two screens are the two monitors; without RANDR Wine takes
    // its monitors from Xinerama.
    display = StartServer({FindTool({"Xephyr"}), "+xinerama", "-extension", "RANDR", "-screen",
                           "800x600", "-screen", "800x600", "-nolisten", "tcp", "-noreset"},
                          g_nested, {{"DISPLAY", display}});
    if (display.empty()) return false;
  }
  setenv("DISPLAY", display.c_str(), 1);
  return g_desktop != "openbox" || StartOpenbox();
}

// Made once per build folder (about 10 s) and kept: the marker file is
// written only after the virtual desktop is configured. The virtual desktop
// behaves most like Windows: raising, maximising and activating windows of
// another process work there.
bool PreparePrefix() {
  const std::string marker = Prefix() + "/.pixnab-e2e-ready";
  if (support::FileExists(marker)) return true;
  fs::remove_all(Prefix());
  // No .NET or Gecko: their installers would ask questions.
  if (RunLogged({g_wine, "wineboot", "-i"}, {{"WINEDLLOVERRIDES", "mscoree,mshtml="}}) != 0) {
    return false;
  }
  if (g_desktop == "virtual" &&
      (RunLogged({g_wine, "reg", "add", "HKCU\\Software\\Wine\\Explorer", "/v", "Desktop", "/d",
                  "Default", "/f"}) != 0 ||
       RunLogged({g_wine, "reg", "add", "HKCU\\Software\\Wine\\Explorer\\Desktops", "/v",
                  "Default", "/d", "1024x768", "/f"}) != 0)) {
    return false;
  }
  RunLogged({g_wineserver, "-w"});
  return support::WriteFile(marker, "ok\n");
}

std::string WindowsPath(const std::string& unixPath) {
  std::string path = "Z:" + fs::absolute(unixPath).lexically_normal().string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string DisksDir() { return StateDir() + "/disks-" + g_desktop; }

// The small disks and the read-only view (root only; without them the cases
// that need them skip). Their Windows paths, "" for what could not be made.
std::pair<std::string, std::string> MountFolders() {
  const std::string root = DisksDir(), full = root + "/full", fuller = root + "/fuller",
                    writable = root + "/writable", view = root + "/readonly";
  for (const std::string& folder : {full, fuller, writable, view}) fs::create_directories(folder);
  std::string disks, readonly;
  if (mount("tmpfs", full.c_str(), "tmpfs", 0, "size=1m") == 0 &&
      mount("tmpfs", fuller.c_str(), "tmpfs", 0, "size=16k") == 0) {
    disks = WindowsPath(full) + ";" + WindowsPath(fuller);
  }
  if (mount(writable.c_str(), view.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
      mount(nullptr, view.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
    readonly = WindowsPath(writable) + ";" + WindowsPath(view);
  }
  return {disks, readonly};
}

void UnmountFolders() {
  for (const char* name : {"/full", "/fuller", "/readonly"}) {
    umount2((DisksDir() + name).c_str(), MNT_DETACH);
  }
}

// What every Wine program of the session sees.
void SetWineEnvironment(const std::string& display) {
  setenv("DISPLAY", display.c_str(), 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEPREFIX", Prefix().c_str(), 1);
  // Wine reads the Unix arguments in the locale's character set.
  setenv("LC_ALL", "C.UTF-8", 1);
  unsetenv("WINEDLLOVERRIDES");
}

std::string FindWine() {
  g_wine = FindTool({"/usr/lib/wine/wine64", "wine64", "wine"});
  g_wineserver = FindTool({"/usr/lib/wine/wineserver", "wineserver"});
  if (g_wine.empty()) return "wine64 not found (apt-get install wine64)";
  if (g_wineserver.empty()) return "wineserver not found";
  if (FindTool({"Xvfb"}).empty()) return "Xvfb not found (apt-get install xvfb)";
  if (g_desktop == "openbox" && FindTool({"openbox"}).empty()) return "openbox not found";
  if (g_desktop == "monitors" && FindTool({"Xephyr"}).empty()) return "Xephyr not found";
  return "";
}

struct Session {
  std::string display, disks = "-", readonly = "-";
};

bool ReadSession(Session& session) {
  std::ifstream in(SessionFile());
  return static_cast<bool>(in >> session.display >> g_xvfb >> g_nested >> g_windowManager >>
                           session.disks >> session.readonly);
}

void StopServers() {
  KillServer();
  Stop(g_windowManager);
  Stop(g_nested);
  Stop(g_xvfb);
  UnmountFolders();
}

int StopSession() {
  Session session;
  if (!ReadSession(session)) return 0;
  SetWineEnvironment(session.display);
  StopServers();
  fs::remove(SessionFile());
  return 0;
}

std::string StartSession() {
  StopSession();  // a session left by a run that was killed
  g_xvfb = g_nested = g_windowManager = -1;
  if (!StartDisplay()) return "no X display could be started; see " + Log("xserver");
  SetWineEnvironment(getenv("DISPLAY"));
  KillServer();  // one left over by a run that was killed
  if (!PreparePrefix()) return "Wine prefix set-up failed; see " + Log("setup");
  if (RunLogged({g_wineserver, "-p"}, {}, 30) != 0) return "wineserver -p failed";
  // Wine's desktop and services start with the first program and then stay
  // for the session: with the log as their output, not a case's.
  RunLogged({g_wine, std::string(PIXNAB_WIN_BUILD_DIR) + "/tests/e2e/helpers/probe.exe"});
  Session session;
  session.display = getenv("DISPLAY");
  auto [disks, readonly] = MountFolders();
  if (!disks.empty()) session.disks = disks;
  if (!readonly.empty()) session.readonly = readonly;
  std::ofstream(SessionFile()) << session.display << " " << g_xvfb << " " << g_nested << " "
                               << g_windowManager << " " << session.disks << " "
                               << session.readonly << "\n";
  return support::FileExists(SessionFile()) ? "" : "cannot write " + SessionFile();
}

// Becomes "wine64 e2e_cases.exe <arguments>" on the session's desktop.
int RunCases(const std::vector<std::string>& arguments) {
  Session session;
  if (!ReadSession(session)) {
    fprintf(stderr, "e2e_desktop: no %s session (e2e_desktop --desktop=%s --session=start)\n",
            g_desktop.c_str(), g_desktop.c_str());
    return 1;
  }
  SetWineEnvironment(session.display);
  setenv("PIXNAB_E2E_WORK", WindowsPath(StateDir()).c_str(), 1);
  if (session.disks != "-") setenv("PIXNAB_E2E_SMALL_DISKS", session.disks.c_str(), 1);
  if (session.readonly != "-") setenv("PIXNAB_E2E_READONLY", session.readonly.c_str(), 1);
  std::vector<std::string> argv = {g_wine, std::string(PIXNAB_WIN_BUILD_DIR) + "/tests/e2e/e2e_cases.exe"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(&arg[0]);
  args.push_back(nullptr);
  fflush(stdout);
  execv(args[0], args.data());
  perror("e2e_desktop: wine64");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> rest;
  std::string session;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--desktop=", 0) == 0) g_desktop = arg.substr(10);
    else if (arg.rfind("--session=", 0) == 0) session = arg.substr(10);
    else rest.push_back(arg);
  }
  if (g_desktop != "virtual" && g_desktop != "openbox" && g_desktop != "monitors") {
    fprintf(stderr, "e2e_desktop: --desktop= takes virtual, openbox or monitors\n");
    return 2;
  }
  const std::string problem = FindWine();
  if (!problem.empty()) {
    fprintf(stderr, "e2e_desktop: %s\n", problem.c_str());
    return 1;
  }
  fs::create_directories(StateDir());
  if (session == "stop") return StopSession();
  if (session == "start") {
    const std::string failure = StartSession();
    if (failure.empty()) return 0;
    fprintf(stderr, "e2e_desktop: %s\n", failure.c_str());
    StopServers();
    return 1;
  }
  if (!session.empty()) {
    fprintf(stderr, "e2e_desktop: --session= takes start or stop\n");
    return 2;
  }
  return RunCases(rest);
}
