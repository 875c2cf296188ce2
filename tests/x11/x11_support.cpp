#include "x11_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "support/xvfb.h"

namespace fs = std::filesystem;

namespace x11e2e {

std::string BuildDir() { return PIXNAB_X11_BUILD_DIR; }
std::string GoldenDir() { return PIXNAB_GOLDEN_DIR; }
std::string StateDir() { return PIXNAB_X11_STATE_DIR; }

namespace {

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Set by --session=start: the servers it starts outlive it, for the tests
// that follow.
bool g_outlive = false;

// Forks and executes argv (a name is looked up in PATH) with DISPLAY set,
// or unset for an empty display. The child dies with the test driver.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& display,
            const std::string& workDir, int in, int out, int err,
            const std::vector<int>& closed = {}, const std::vector<int>& ignored = {}) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  if (!g_outlive) prctl(PR_SET_PDEATHSIG, SIGKILL);
  int devNull = open("/dev/null", O_RDWR);
  dup2(in >= 0 ? in : devNull, 0);
  dup2(out >= 0 ? out : devNull, 1);
  dup2(err >= 0 ? err : devNull, 2);
  for (int fd = 3; fd < 256; ++fd) close(fd);
  for (int fd : closed) close(fd);
  if (display.empty()) unsetenv("DISPLAY");
  else setenv("DISPLAY", display.c_str(), 1);
  // A terminal's Ctrl+C reaches the whole foreground group; tests send
  // their signals to one process.
  signal(SIGINT, SIG_DFL);
  for (int each : ignored) signal(each, SIG_IGN);
  if (!workDir.empty() && chdir(workDir.c_str()) != 0) _exit(126);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

struct Server {
  pid_t xvfb = -1;
  pid_t wm = -1;
  pid_t bus = -1;  // a D-Bus session bus of the window manager's own (xfwm4's settings)
  std::string display;
  bool attached = false;  // a session's: its stop ends it, not this run
};

std::map<Desk, Server> g_servers;

// Ends a process of ours: a child of this run, or one that a session start
// left running (then another process reaps it).
void EndProcess(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 400; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid || kill(pid, 0) != 0) return;
    usleep(25000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, WNOHANG);
}

void StopServer(Server& server) {
  if (server.attached) return;
  EndProcess(server.wm);
  EndProcess(server.bus);
  EndProcess(server.xvfb);
}

// The servers of --session=start: display and process IDs.
std::string SessionFile(Desk desk) {
  return StateDir() + "/session-" + DeskName(desk) + ".txt";
}

bool ReadSession(Desk desk, Server& server) {
  std::ifstream in(SessionFile(desk));
  if (!(in >> server.display >> server.xvfb >> server.wm)) return false;
  if (!(in >> server.bus)) server.bus = -1;
  return true;
}

void StopServers() {
  for (auto& [desk, server] : g_servers) StopServer(server);
  g_servers.clear();
}

bool WmRuns(const std::string& display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return false;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const char* name = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 1, static_cast<uint16_t>(strlen(name)), name), nullptr);
  bool runs = false;
  if (atom != nullptr && atom->atom != 0) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    runs = reply != nullptr && xcb_get_property_value_length(reply) == 4;
    free(reply);
  }
  free(atom);
  xcb_disconnect(c);
  return runs;
}

// A window manager announces itself before it manages windows, and openbox
// loses a map request that comes while it starts: a window of ours that it
// has framed says it manages them. A probe that stays unframed for a second
// is made anew.
bool WmManages(const std::string& display) {
  Look look(display);
  for (int attempt = 0; attempt < 20; ++attempt) {
    TestWindows probe;
    if (!probe.Start(display, {WindowLayout("X11 Probe", {0, 0, 10, 10}, 0, ";nowait")})) {
      return false;
    }
    for (int i = 0; i < 40; ++i) {
      Box frame;
      if (look.TopRect(probe.Id(0), frame) && frame.w > 10 && look.IsViewable(probe.Id(0))) {
        return true;
      }
      usleep(25000);
    }
  }
  return false;
}

// The window manager of a desk, "" for none.
std::string WmOf(Desk desk) {
  switch (desk) {
    case Desk::kMarco: return "marco";
    case Desk::kXfwm4: return "xfwm4";
    case Desk::kBare: case Desk::kSpare: case Desk::kNoShm: case Desk::kHostile:
    case Desk::kOwnIpc: case Desk::kHuge: return "";
    default: return "openbox";
  }
}

// Settings and caches of the window managers stay in the state folder, and
// none starts the accessibility bus.
std::vector<std::string> WmEnvironment(Desk desk) {
  std::string home = StateDir() + "/home-" + DeskName(desk);
  return {"env", "XDG_CONFIG_HOME=" + home, "XDG_CACHE_HOME=" + home, "GSETTINGS_BACKEND=memory",
          "NO_AT_BRIDGE=1"};
}

// xfwm4 reads its settings through xfconfd, which the session bus starts; the
// bus ends it when it ends itself. Returns the bus's address.
std::string StartBus(Desk desk, Server& server) {
  int address[2];
  if (pipe(address) != 0) return "";
  std::vector<std::string> argv = WmEnvironment(desk);
  argv.insert(argv.end(), {"dbus-daemon", "--session", "--nofork", "--address=unix:tmpdir=/tmp",
                           "--print-address=1"});
  server.bus = Spawn(argv, server.display, "", -1, address[1], -1);
  close(address[1]);
  std::string line = support::ReadDisplayNumber(address[0], 20);
  close(address[0]);
  return line;
}

std::vector<std::string> WmCommand(Desk desk, Server& server) {
  std::vector<std::string> argv = WmEnvironment(desk);
  if (desk == Desk::kMarco) {
    argv.insert(argv.end(), {"marco", "--sm-disable", "--composite"});
  } else if (desk == Desk::kXfwm4) {
    std::string bus = StartBus(desk, server);
    if (bus.empty()) return {};
    argv.insert(argv.end(), {"DBUS_SESSION_BUS_ADDRESS=" + bus, "xfwm4", "--compositor=on",
                             "--sm-client-disable"});
  } else {
    argv = {"openbox", "--sm-disable"};
  }
  return argv;
}

bool StartServer(Desk desk, Server& server) {
  const char* screen = desk == Desk::kDepth16 ? "800x600x16"
                       : desk == Desk::kDepth15 ? "800x600x15"
                       : desk == Desk::kDepth8  ? "800x600x8"
                       : desk == Desk::kSpare || desk == Desk::kNoShm || desk == Desk::kOwnIpc
                           ? "640x480x24"
                       : desk == Desk::kHuge ? "5000x4000x24"
                                                                     : "1024x768x24";
  fs::create_directories(StateDir());
  // Xvfb picks the display number itself.
  support::XServer xvfb;
  std::vector<std::string> extra;
  if (desk == Desk::kNoShm) extra = {"-extension", "MIT-SHM"};
  std::vector<std::string> wrapper;
  if (desk == Desk::kOwnIpc) wrapper = {"unshare", "--ipc", BuildDir() + "/tests/x11/xsegment"};
  if (!support::StartXvfb(screen, StateDir() + "/xvfb-" + DeskName(desk) + ".log", xvfb, 20,
                          extra, g_outlive, wrapper)) {
    return false;
  }
  server.xvfb = xvfb.pid;
  server.display = xvfb.display;
  const std::string& display = server.display;
  if (WmOf(desk).empty()) return true;
  std::vector<std::string> wm = WmCommand(desk, server);
  if (wm.empty()) return false;
  std::string wmLog = StateDir() + "/" + WmOf(desk) + "-" + DeskName(desk) + ".log";
  int wmFd = open(wmLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  server.wm = Spawn(wm, display, "", -1, wmFd, wmFd);
  close(wmFd);
  for (int i = 0; i < 400 && !WmRuns(display); ++i) usleep(25000);
  return WmManages(display);
}

}  // namespace

const char* DeskName(Desk desk) {
  switch (desk) {
    case Desk::kOpenbox: return "openbox";
    case Desk::kBare: return "bare";
    case Desk::kDepth16: return "depth16";
    case Desk::kDepth15: return "depth15";
    case Desk::kDepth8: return "depth8";
    case Desk::kSpare: return "spare";
    case Desk::kNoShm: return "noshm";
    case Desk::kHostile: return "hostile";
    case Desk::kOwnIpc: return "ownipc";
    case Desk::kHuge: return "huge";
    case Desk::kMarco: return "marco";
    case Desk::kXfwm4: return "xfwm4";
  }
  return "?";
}

bool DeskFromName(const std::string& name, Desk& desk) {
  for (Desk each : {Desk::kOpenbox, Desk::kBare, Desk::kDepth16, Desk::kDepth15, Desk::kDepth8,
                    Desk::kSpare, Desk::kNoShm, Desk::kHostile, Desk::kMarco, Desk::kXfwm4}) {
    if (name == DeskName(each)) {
      desk = each;
      return true;
    }
  }
  return false;
}

// The server a session left running for the desk, else one of this run's
// own. The spare desk is always this run's: its test ends it.
std::string DisplayOf(Desk desk) {
  auto found = g_servers.find(desk);
  if (found != g_servers.end()) return found->second.display;
  if (g_servers.empty()) atexit(StopServers);
  Server& server = g_servers[desk];
  if (desk != Desk::kSpare && ReadSession(desk, server) && kill(server.xvfb, 0) == 0) {
    server.attached = true;
    return server.display;
  }
  server = Server{};
  if (!StartServer(desk, server)) server.display.clear();
  return server.display;
}

namespace {

// Whether the process runs this program: a session file's IDs are ended
// only while they are still the servers it names.
bool Runs(pid_t pid, const std::string& program) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  return pid > 0 && std::getline(comm, name) && name == program;
}

}  // namespace

int RunSession(Desk desk, const std::string& command) {
  if (command == "stop") {
    Server server;
    if (ReadSession(desk, server)) {
      if (!Runs(server.wm, WmOf(desk))) server.wm = -1;
      if (!Runs(server.bus, "dbus-daemon")) server.bus = -1;
      if (!Runs(server.xvfb, "Xvfb")) server.xvfb = -1;
      StopServer(server);
    }
    fs::remove(SessionFile(desk));
    return 0;
  }
  if (command != "start") return 2;
  RunSession(desk, "stop");  // a session left by a run that was killed
  g_outlive = true;
  Server server;
  const bool started = StartServer(desk, server);
  std::ofstream(SessionFile(desk)) << server.display << " " << server.xvfb << " " << server.wm
                                   << " " << server.bus << "\n";
  if (started) return 0;
  fprintf(stderr, "x11_e2e_tests: no X server for %s\n", DeskName(desk));
  RunSession(desk, "stop");
  return 1;
}

void StopDesk(Desk desk) {
  auto found = g_servers.find(desk);
  if (found == g_servers.end()) return;
  StopServer(found->second);
  g_servers.erase(found);
}

RunResult RunPixnab(const std::string& display, const std::vector<std::string>& args,
                    const RunOptions& options) {
  std::vector<std::string> argv = options.wrapper;
  argv.push_back(BuildDir() + "/pixnab");
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(display, argv, options);
}

RunResult RunProgram(const std::string& display, const std::vector<std::string>& argv,
                     const RunOptions& options) {
  int out[2], err[2];
  RunResult result;
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t pid = Spawn(argv, display, options.workDir.empty() ? WorkDir() : options.workDir, -1,
                    out[1], err[1]);
  close(out[1]);
  close(err[1]);
  double deadline = Now() + options.timeoutSeconds;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.errors};
  int open = 2;
  while (open > 0) {
    int timeout = static_cast<int>((deadline - Now()) * 1000);
    if (timeout <= 0) {
      result.timedOut = true;
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, 2, timeout) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// ---- Process -----------------------------------------------------------

bool Process::Start(const std::vector<std::string>& argv, const std::string& display,
                    const std::string& workDir, const std::vector<int>& closed,
                    const std::vector<int>& ignored) {
  Stop();
  int out[2], in[2], err[2];
  if (pipe(out) != 0 || pipe(in) != 0 || pipe(err) != 0) return false;
  pid_ = Spawn(argv, display, workDir, in[0], out[1], err[1], closed, ignored);
  close(out[1]);
  close(in[0]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  in_ = in[1];
  buffered_.clear();
  return pid_ > 0;
}

bool Process::ReadLine(std::string& line, double timeoutSeconds) {
  double deadline = Now() + timeoutSeconds;
  while (true) {
    size_t newline = buffered_.find('\n');
    if (newline != std::string::npos) {
      line = buffered_.substr(0, newline);
      buffered_.erase(0, newline + 1);
      return true;
    }
    if (!ReadMore(deadline)) return false;
  }
}

bool Process::WaitForOutput(const std::string& text, double timeoutSeconds) {
  double deadline = Now() + timeoutSeconds;
  while (buffered_.find(text) == std::string::npos) {
    if (!ReadMore(deadline)) return false;
  }
  return true;
}

bool Process::ReadMore(double deadline) {
  while (true) {
    int timeout = static_cast<int>((deadline - Now()) * 1000);
    if (out_ < 0 || timeout <= 0) return false;
    pollfd fd = {out_, POLLIN, 0};
    if (poll(&fd, 1, timeout) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) {
      close(out_);
      out_ = -1;
      return false;
    }
    buffered_.append(buffer, static_cast<size_t>(n));
    return true;
  }
}

bool Process::WriteLine(const std::string& line) {
  std::string text = line + "\n";
  return in_ >= 0 && write(in_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string Process::ReadErrors(double timeoutSeconds) {
  std::string errors;
  double deadline = Now() + timeoutSeconds;
  while (err_ >= 0) {
    int timeout = static_cast<int>((deadline - Now()) * 1000);
    pollfd fd = {err_, POLLIN, 0};
    if (timeout <= 0 || poll(&fd, 1, timeout) <= 0) break;
    char buffer[4096];
    ssize_t n = read(err_, buffer, sizeof buffer);
    if (n <= 0) {
      close(err_);
      err_ = -1;
      break;
    }
    errors.append(buffer, static_cast<size_t>(n));
  }
  return errors;
}

void Process::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

int Process::Wait(double timeoutSeconds, int* signal) {
  if (pid_ <= 0) return -1;
  double deadline = Now() + timeoutSeconds;
  int status = 0;
  bool timedOut = false;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (Now() > deadline) {
      timedOut = true;
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
    usleep(2000);
  }
  pid_ = -1;
  if (out_ >= 0) close(out_);
  if (in_ >= 0) close(in_);
  if (err_ >= 0) close(err_);
  out_ = in_ = err_ = -1;
  if (signal != nullptr) *signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return !timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Process::Stop() {
  if (pid_ <= 0) return;
  Signal(SIGTERM);
  Wait(10);
}

// ---- Look --------------------------------------------------------------

Look::Look(const std::string& display) : display_(display) {
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return;
  }
  connection_ = c;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

Look::~Look() {
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

uint32_t Look::FindByTitle(const std::string& title) {
  // Depth first below the root: a window manager's frames hold the clients.
  std::vector<xcb_window_t> pending = {screen_->root};
  while (!pending.empty()) {
    xcb_window_t window = pending.back();
    pending.pop_back();
    xcb_get_property_reply_t* name = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 1024),
        nullptr);
    bool match = name != nullptr &&
                 std::string(static_cast<char*>(xcb_get_property_value(name)),
                             static_cast<size_t>(xcb_get_property_value_length(name))) == title;
    free(name);
    if (match && window != screen_->root) return window;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
    if (tree == nullptr) continue;
    xcb_window_t* children = xcb_query_tree_children(tree);
    pending.insert(pending.end(), children, children + xcb_query_tree_children_length(tree));
    free(tree);
  }
  return 0;
}

uint32_t Look::WaitForTitle(const std::string& title, double timeoutSeconds) {
  double deadline = Now() + timeoutSeconds;
  do {
    uint32_t window = FindByTitle(title);
    if (window != 0 && IsViewable(window)) return window;
    usleep(20000);
  } while (Now() < deadline);
  return 0;
}

bool Look::WaitUntilGone(uint32_t window, double timeoutSeconds) {
  double deadline = Now() + timeoutSeconds;
  do {
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, window), nullptr);
    free(reply);
    if (reply == nullptr) return true;
    usleep(20000);
  } while (Now() < deadline);
  return false;
}

// What a tool of the desktop's own (xdotool, xprop) prints about it: the
// window manager's view, asked without the backend's code under test.
std::string Look::Tool(const std::vector<std::string>& argv) {
  RunOptions options;
  options.workDir = "/";
  options.timeoutSeconds = 10;
  RunResult run = RunProgram(display_, argv, options);
  return run.exitCode == 0 ? run.out : "";
}

uint32_t Look::ActiveWindow() {
  std::string id = Tool({"xdotool", "getactivewindow"});
  if (id.empty()) id = Tool({"xdotool", "getwindowfocus", "-f"});
  return id.empty() ? 0 : static_cast<uint32_t>(std::stoul(id));
}

bool Look::IsIconic(uint32_t window) {
  return Tool({"xprop", "-id", std::to_string(window), "WM_STATE"}).find("window state: Iconic") !=
         std::string::npos;
}

bool Look::IsMaximized(uint32_t window) {
  const std::string states = Tool({"xprop", "-id", std::to_string(window), "_NET_WM_STATE"});
  return states.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
         states.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
}

bool Look::IsViewable(uint32_t window) {
  xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, window), nullptr);
  bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  free(reply);
  return viewable;
}

bool Look::HasWm() {
  return Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
         std::string::npos;
}

// Once the window is iconic, the window manager's frame of it goes when its
// way to the task bar is over.
bool Look::Minimize(uint32_t window) {
  const uint32_t frame = TopLevelOf(window);
  if (frame == 0) return false;
  Tool({"xdotool", "windowminimize", std::to_string(window)});
  for (int i = 0; i < 250; ++i) {
    if (IsIconic(window) && !IsViewable(window) && !IsViewable(frame)) return true;
    usleep(20000);
  }
  return false;
}

// Active, and its frame the top of the stacking order: the screen shows it.
bool Look::Activate(uint32_t window) {
  const std::string id = std::to_string(window);
  if (HasWm()) {
    Tool({"xdotool", "windowactivate", id});
  } else {
    Tool({"xdotool", "windowraise", id});
    Tool({"xdotool", "windowfocus", id});
  }
  for (int i = 0; i < 250; ++i) {
    if (ActiveWindow() == window && IsOnTop(window)) return true;
    usleep(20000);
  }
  return false;
}

uint32_t Look::TopLevelOf(uint32_t window) {
  for (int depth = 0; depth < 16; ++depth) {
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr);
    if (tree == nullptr) return 0;
    xcb_window_t parent = tree->parent;
    free(tree);
    if (parent == screen_->root) return window;
    window = parent;
  }
  return window;
}

// No window that is shown above its frame covers any of it (a window
// manager keeps windows of its own above, off the screen).
bool Look::IsOnTop(uint32_t window) {
  const uint32_t frame = TopLevelOf(window);
  Box own;
  if (frame == 0 || !TopRect(frame, own)) return false;
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, screen_->root), nullptr);
  if (tree == nullptr) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  bool covered = false;
  int at = xcb_query_tree_children_length(tree) - 1;
  for (; at >= 0 && children[at] != frame && !covered; --at) {
    Box other;
    covered = IsViewable(children[at]) && TopRect(children[at], other) &&
              other.x < own.x + own.w && own.x < other.x + other.w &&
              other.y < own.y + own.h && own.y < other.y + other.h;
  }
  free(tree);
  return !covered && at >= 0;
}

bool Look::FocusFollowsPointerAt(int x, int y) {
  xcb_warp_pointer(connection_, XCB_WINDOW_NONE, screen_->root, 0, 0, 0, 0,
                   static_cast<int16_t>(x), static_cast<int16_t>(y));
  xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                      XCB_CURRENT_TIME);
  xcb_get_input_focus_reply_t* focus =
      xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
  bool ok = focus != nullptr && focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT;
  free(focus);
  return ok;
}

bool Look::TopRect(uint32_t window, Box& box) {
  window = TopLevelOf(window);
  if (window == 0) return false;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
  if (geometry == nullptr) return false;
  box = {geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
         geometry->height + 2 * geometry->border_width};
  free(geometry);
  return true;
}

std::vector<uint32_t> Look::ScreenArea(const Box& box) {
  std::vector<uint32_t> pixels;
  if (Depth() < 24 || box.w <= 0 || box.h <= 0) return pixels;
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      connection_,
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                    static_cast<int16_t>(box.x), static_cast<int16_t>(box.y),
                    static_cast<uint16_t>(box.w), static_cast<uint16_t>(box.h), ~0u),
      nullptr);
  if (image == nullptr) return pixels;
  const uint8_t* data = xcb_get_image_data(image);
  if (xcb_get_image_data_length(image) >= box.w * box.h * 4) {
    for (int i = 0; i < box.w * box.h; ++i) {
      const uint8_t* bgrx = data + 4 * i;
      pixels.push_back(uint32_t{bgrx[2]} << 16 | uint32_t{bgrx[1]} << 8 | bgrx[0]);
    }
  }
  free(image);
  return pixels;
}

bool Look::WindowRect(uint32_t window, Box& box) {
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, screen_->root, 0, 0), nullptr);
  bool ok = geometry != nullptr && at != nullptr;
  if (ok) box = {at->dst_x, at->dst_y, geometry->width, geometry->height};
  free(geometry);
  free(at);
  return ok;
}

// Read with the root visual's masks, each channel widened to 8 bits by
// repeating its bits.
uint32_t Look::ScreenPixel(int x, int y) {
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      connection_,
      xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, screen_->root,
                    static_cast<int16_t>(x), static_cast<int16_t>(y), 1, 1, ~0u),
      nullptr);
  if (image == nullptr) return 0xFFFFFFFF;
  uint32_t pixel = 0;
  const uint8_t* data = xcb_get_image_data(image);
  int bytes = Depth() <= 8 ? 1 : Depth() <= 16 ? 2 : 4;
  for (int i = bytes - 1; i >= 0; --i) pixel = pixel << 8 | data[i];
  free(image);
  if (bytes == 1) return MapColour(pixel);
  uint32_t masks[3] = {};
  for (xcb_depth_iterator_t depth = xcb_screen_allowed_depths_iterator(screen_); depth.rem > 0;
       xcb_depth_next(&depth)) {
    for (xcb_visualtype_iterator_t visual = xcb_depth_visuals_iterator(depth.data);
         visual.rem > 0; xcb_visualtype_next(&visual)) {
      if (visual.data->visual_id != screen_->root_visual) continue;
      masks[0] = visual.data->red_mask;
      masks[1] = visual.data->green_mask;
      masks[2] = visual.data->blue_mask;
    }
  }
  uint32_t rgb = 0;
  for (uint32_t mask : masks) {
    int shift = 0, bits = 0;
    while (mask != 0 && !(mask >> shift & 1)) ++shift;
    while (mask >> (shift + bits) & 1) ++bits;
    uint32_t value = (pixel & mask) >> shift;
    uint32_t wide = value << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits) wide |= value << (8 - bits) >> filled;
    rgb = rgb << 8 | (wide & 0xFF);
  }
  return rgb;
}

// The colour-map entry of an 8-bit pixel, 8 bits a channel.
uint32_t Look::MapColour(uint32_t pixel) {
  xcb_query_colors_reply_t* reply = xcb_query_colors_reply(
      connection_, xcb_query_colors(connection_, screen_->default_colormap, 1, &pixel), nullptr);
  if (reply == nullptr) return 0xFFFFFFFF;
  uint32_t rgb = 0xFFFFFFFF;
  if (xcb_query_colors_colors_length(reply) == 1) {
    const xcb_rgb_t& colour = *xcb_query_colors_colors(reply);
    rgb = static_cast<uint32_t>(colour.red >> 8) << 16 |
          static_cast<uint32_t>(colour.green >> 8) << 8 | static_cast<uint32_t>(colour.blue >> 8);
  }
  free(reply);
  return rgb;
}

int Look::Depth() { return screen_->root_depth; }

// ---- Windows -----------------------------------------------------------

bool TestWindows::Start(const std::string& display, const std::vector<std::string>& layouts) {
  Stop();
  display_ = display;
  std::vector<std::string> argv = {BuildDir() + "/tests/x11/xtestwin"};
  argv.insert(argv.end(), layouts.begin(), layouts.end());
  if (!process_.Start(argv, display, WorkDir())) {
    error_ = "xtestwin did not start";
    return false;
  }
  std::string line;
  while (process_.ReadLine(line, 20)) {
    if (line == "ready") return ids_.size() == layouts.size();
    if (line.rfind("window=", 0) == 0) ids_.push_back(static_cast<uint32_t>(std::stoul(line.substr(7))));
  }
  error_ = "xtestwin gave no 'ready' line";
  Stop();
  return false;
}

bool TestWindows::Arm() {
  std::string line;
  if (!process_.WriteLine("arm")) return false;
  while (process_.ReadLine(line, 10)) {
    if (line == "armed") return true;
  }
  return false;
}

void TestWindows::Stop() {
  process_.Stop();
  // The next test must not see these windows any more.
  Look look(display_);
  for (uint32_t id : ids_) {
    if (look.ok()) look.WaitUntilGone(id);
  }
  ids_.clear();
}

bool Client::Start(const std::string& display, const std::vector<std::string>& argv,
                   const std::string& title) {
  Stop();
  display_ = display;
  if (!process_.Start(argv, display, WorkDir())) return false;
  Look look(display);
  window_ = look.ok() ? look.WaitForTitle(title) : 0;
  return window_ != 0;
}

void Client::Stop() {
  process_.Stop();
  if (window_ != 0) {
    Look look(display_);
    if (look.ok()) look.WaitUntilGone(window_);
  }
  window_ = 0;
}

}  // namespace x11e2e
