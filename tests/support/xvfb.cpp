/*
 * Forks an X server that reports its display number through a pipe, and stops it again. The parent
 * waits on that pipe, so a number means the server is up, while an early exit or a timeout leads
 * to StopXvfb and a false result. XServer carries the pid from start to stop.
 */
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

namespace support {

namespace {

double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string ReadDisplayNumber(int fd, double seconds) {
  const double deadline = Now() + seconds;
  std::string number;
  while (Now() < deadline) {
    pollfd ready = {fd, POLLIN, 0};
    // Waits at most 50 ms at a time, so that the deadline is checked even when nothing arrives.
    if (poll(&ready, 1, 50) <= 0) continue;
    char c;
    // A pipe that ends before the newline discards the digits read so far.
    if (read(fd, &c, 1) != 1) return "";
    if (c == '\n') return number;
    number += c;
  }
  return "";
}

bool StartXvfb(const std::string& screen, const std::string& log, XServer& server,
               double seconds, const std::vector<std::string>& extra, bool outlive,
               const std::vector<std::string>& wrapper) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t pid = fork();
  if (pid == 0) {
    if (!outlive) prctl(PR_SET_PDEATHSIG, SIGTERM);  // none outlives a test run that was killed
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
    }
    close(fds[0]);
    std::vector<std::string> args = wrapper;
    for (const char* arg : {"Xvfb", "-displayfd"}) args.push_back(arg);
    for (const std::string& arg : {std::to_string(fds[1]), std::string("-screen"),
                                   std::string("0"), screen, std::string("-nolisten"),
                                   std::string("tcp"), std::string("-noreset")}) {
      args.push_back(arg);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of args, which must not change from here on.
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  // While the parent held this write end, a dead child would never show as end of file.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return false;
  }
  const std::string number = ReadDisplayNumber(fds[0], seconds);
  close(fds[0]);
  // Set before the check, because StopXvfb needs the pid to end a server that gave no number.
  server.pid = pid;
  if (number.empty()) {
    StopXvfb(server);
    return false;
  }
  server.display = ":" + number;
  return true;
}

void StopXvfb(XServer& server) {
  // Also guards kill, for which -1 would mean every process it may signal.
  if (server.pid <= 0) return;
  kill(server.pid, SIGTERM);
  // Allows 100 waits of 50 ms, about 5 seconds, before SIGKILL.
  for (int i = 0; i < 100; ++i) {
    if (waitpid(server.pid, nullptr, WNOHANG) == server.pid) {
      server.pid = -1;
      return;
    }
    usleep(50000);
  }
  kill(server.pid, SIGKILL);
  waitpid(server.pid, nullptr, 0);
  server.pid = -1;
}

}  // namespace support
