#include "wayland_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "support/bmp.h"
#include "support/files.h"

namespace wle2e {

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void ExecWith(const std::vector<std::string>& argv, const Env& env,
                           const std::string& workDir) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);  // none outlives a test run that was killed
  for (const auto& [name, value] : env) {
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  if (chdir(workDir.c_str()) != 0) _exit(126);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Reads both pipes until they close or the time is up.
void Drain(int out, int err, RunResult& result, double deadline) {
  pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
  std::string* into[2] = {&result.out, &result.errors};
  int open = 2;
  while (open > 0 && Now() < deadline) {
    if (poll(fds, 2, 50) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[65536];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<size_t>(got));
      } else {
        fds[i].fd = -1;
        --open;
      }
    }
  }
  result.timedOut = open > 0;
}

int WaitFor(pid_t pid, double seconds) {
  const double deadline = Now() + seconds;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ReadEnvFile(const std::string& path, Env& env) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t equals = line.find('=');
    if (equals != std::string::npos) env[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return env.count("WAYLAND_DISPLAY") && env.count("SWAYSOCK") && env.count("DISPLAY");
}

// Polls until `done` holds: a wait on what sway shows, bounded.
template <typename Done>
bool Until(double seconds, Done done) {
  const double deadline = Now() + seconds;
  while (!done()) {
    if (Now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

void CollectViews(const nlohmann::json& node, std::vector<View>& views) {
  for (const char* key : {"nodes", "floating_nodes"}) {
    for (const nlohmann::json& child : node.value(key, nlohmann::json::array())) {
      CollectViews(child, views);
    }
  }
  std::string type = node.value("type", "");
  bool leaf = node.value("nodes", nlohmann::json::array()).empty() &&
              node.value("floating_nodes", nlohmann::json::array()).empty();
  if ((type != "con" && type != "floating_con") || !leaf) return;
  View view;
  view.id = node.value("id", int64_t{0});
  view.title = node.value("name", nlohmann::json()).is_string() ? node["name"].get<std::string>()
                                                                 : "";
  const nlohmann::json& rect = node["rect"];
  view.x = rect.value("x", 0);
  view.y = rect.value("y", 0);
  view.width = rect.value("width", 0);
  view.height = rect.value("height", 0);
  view.focused = node.value("focused", false);
  view.fullscreen = node.value("fullscreen_mode", 0) != 0;
  views.push_back(view);
}

}  // namespace

bool WaitForFile(const std::string& path, double seconds) {
  return Until(seconds, [&] { return support::FileExists(path); });
}

std::string SourceRoot() { return PIXNAB_SOURCE_ROOT; }
std::string BuildDir() { return PIXNAB_BUILD_DIR; }
std::string StateDir() { return PIXNAB_WAYLAND_STATE_DIR; }

std::string CaseDir(const std::string& name) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string dir = StateDir() + "/" + test->name() + "." + name;
  support::RemoveTree(dir);
  mkdir(StateDir().c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::vector<std::string> SortedNames(const std::string& folder) {
  std::vector<std::string> names = support::ListFolder(folder);
  std::sort(names.begin(), names.end());
  return names;
}

RunResult Run(const std::vector<std::string>& argv, const Env& env, const std::string& workDir,
              double seconds) {
  RunResult result;
  int out[2], err[2];
  // Close-on-exec: a program that leaves a child running (sway-session)
  // must not keep the pipes open.
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return result;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    int none = open("/dev/null", O_RDONLY);
    dup2(none, STDIN_FILENO);
    ExecWith(argv, env, workDir);
  }
  close(out[1]);
  close(err[1]);
  const double deadline = Now() + seconds;
  Drain(out[0], err[0], result, deadline);
  close(out[0]);
  close(err[0]);
  double left = deadline - Now();
  result.exitCode = WaitFor(pid, left > 0 ? left : 0);
  return result;
}

bool Background::Start(const std::vector<std::string>& argv, const Env& env,
                       const std::string& workDir) {
  pid_ = fork();
  if (pid_ == 0) {
    int none = open("/dev/null", O_RDWR);
    dup2(none, STDIN_FILENO);
    dup2(none, STDOUT_FILENO);
    ExecWith(argv, env, workDir);
  }
  return pid_ > 0;
}

void Background::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

int Background::Wait(double seconds) {
  if (pid_ <= 0) return -1;
  int code = WaitFor(pid_, seconds);
  pid_ = -1;
  return code;
}

void Background::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  Wait(5);
}

bool Sway::Start(const std::string& dir) {
  dir_ = dir;
  RunResult started =
      Run({SourceRoot() + "/scripts/lib/sway-session", "start", dir, "1280x720"}, {}, "/", 150);
  if (started.exitCode != 0 || !ReadEnvFile(dir + "/env", env_)) {
    fprintf(stderr, "sway did not start: %s%s\n", started.out.c_str(), started.errors.c_str());
    return false;
  }
  // The second output goes right of the first.
  Message({"create_output"});
  return Until(10, [&] { return Message({"-t", "get_outputs"}).find("HEADLESS-2") != std::string::npos; });
}

void Sway::Stop() {
  if (!dir_.empty()) Run({SourceRoot() + "/scripts/lib/sway-session", "stop", dir_}, {}, "/", 30);
  dir_.clear();
}

std::string Sway::Message(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"swaymsg", "-s", env_.at("SWAYSOCK")};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, env_, "/").out;
}

std::vector<View> Sway::Views() {
  std::vector<View> views;
  nlohmann::json tree = nlohmann::json::parse(Message({"-t", "get_tree"}), nullptr, false);
  if (!tree.is_discarded()) CollectViews(tree, views);
  return views;
}

bool Sway::WaitForView(const std::string& title, View& view, double seconds) {
  return Until(seconds, [&] {
    for (const View& v : Views()) {
      if (v.title == title) {
        view = v;
        return true;
      }
    }
    return false;
  });
}

bool Sway::WaitForLayout(const std::vector<std::string>& titles,
                         const std::function<bool(const View&)>& where, double seconds) {
  return Until(seconds, [&] {
    std::vector<View> views = Views();
    for (const std::string& title : titles) {
      bool placed = false;
      for (const View& v : views) placed = placed || (v.title == title && where(v));
      if (!placed) return false;
    }
    return true;
  });
}

bool Sway::WaitForStillScreen(const std::string& dir, double seconds) {
  std::string last;
  return Until(seconds, [&] {
    RunResult grim = Run({"grim", "-t", "ppm", "-"}, env_, dir);
    bool still = grim.exitCode == 0 && !grim.out.empty() && grim.out == last;
    last = grim.out;
    return still;
  });
}

bool Sway::WaitForFocus(const std::string& title, double seconds) {
  return Until(seconds, [&] {
    for (const View& v : Views()) {
      if (v.title == title && v.focused) return true;
    }
    return false;
  });
}

bool Sway::FocusAlone(const std::string& title) {
  Message({"[title=\".\"] fullscreen disable"});
  Message({"[title=\"^" + title + "$\"] focus"});
  return WaitForFocus(title);
}

bool ReadPpm(const std::string& path, Picture& picture) {
  std::string bytes = support::ReadFile(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  in >> magic >> picture.width >> picture.height >> maxValue;
  if (magic != "P6" || maxValue != 255 || picture.width <= 0 || picture.height <= 0) return false;
  size_t start = static_cast<size_t>(in.tellg()) + 1;  // one white-space byte after the header
  size_t count = static_cast<size_t>(picture.width) * picture.height;
  if (bytes.size() < start + count * 3) return false;
  picture.pixels.resize(count);
  const unsigned char* at = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
  for (size_t i = 0; i < count; ++i, at += 3) {
    picture.pixels[i] = (uint32_t{at[0]} << 16) | (uint32_t{at[1]} << 8) | at[2];
  }
  return true;
}

bool ReadBmp(const std::string& path, Picture& picture) {
  support::BmpFile file;
  if (!file.Load(path)) return false;
  picture.width = file.Width();
  picture.height = file.Height() < 0 ? -file.Height() : file.Height();
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = file.Pixel(x, y);
    }
  }
  return true;
}

}  // namespace wle2e
