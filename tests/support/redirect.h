// Standard streams of the test process pointed elsewhere for a while: the
// program under test prints with printf and reads with getchar.
#pragma once

#include <functional>
#include <string>

namespace support {

// Sends everything written to `fd` into a temporary file until Take() (or
// the end of the object), which puts the descriptor back.
class Redirect {
 public:
  explicit Redirect(int fd);
  ~Redirect();
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;
  // What was written since; the descriptor writes where it did before.
  std::string Take();

 private:
  int fd_;
  int saved_ = -1;
  int file_ = -1;
};

// Runs fn and returns what it printed on standard output.
std::string StdoutOf(const std::function<void()>& fn);
// The same for standard error.
std::string StderrOf(const std::function<void()>& fn);

// Makes standard input read `text` (then end of input) until destroyed.
class StdinFrom {
 public:
  explicit StdinFrom(const std::string& text);
  ~StdinFrom();
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved_;
};

}  // namespace support
