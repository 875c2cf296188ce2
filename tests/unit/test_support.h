// Fixtures of the unit tests: a fresh fake desktop and an empty working
// folder per test, writable argument lists and the golden texts; the
// readers and redirections shared with the other suites are in
// tests/support/.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/fake/fake_desktop.h"
#include "support/bmp.h"
#include "support/files.h"
#include "support/redirect.h"

namespace test {

// A command line as main receives it: writable texts, argv[0] the program.
class Args {
 public:
  Args(std::initializer_list<std::string> args);
  explicit Args(const std::vector<std::string>& args);
  int argc() const { return static_cast<int>(pointers_.size()) - 1; }
  char** argv() { return pointers_.data(); }
  std::string operator[](int index) const { return storage_[index]; }
  const char* text(int index) const { return pointers_[index]; }

 private:
  std::vector<std::string> storage_;
  std::vector<std::vector<char>> texts_;
  std::vector<char*> pointers_;
};

// Runs fn and returns what it printed on standard output.
inline std::string Output(const std::function<void()>& fn) { return support::StdoutOf(fn); }
inline std::string ErrorOutput(const std::function<void()>& fn) { return support::StderrOf(fn); }
using support::StdinFrom;

using support::FileExists;
using support::ListFolder;
using support::ReadFile;
std::string Golden(const std::string& name);

// Journal entries of ShowWindow restoring or maximising the window `id`.
inline std::string Restores(const std::string& id) {
  return "ShowWindow " + id + " " + std::to_string(SW_SHOWNORMAL);
}
inline std::string Maximizes(const std::string& id) {
  return "ShowWindow " + id + " " + std::to_string(SW_SHOWMAXIMIZED);
}

using support::Le16;
using support::Le32;

// Every test starts on a fresh fake desktop, inside a new empty folder.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string folder_;

 private:
  std::string previous_;
};

// A short test name for a case of a parameterised test: its index, then
// the letters and digits of what the case prints (a command line without
// the program's name), a long run of one character as the character and its
// count ("nx259"), at most 40 characters.
std::string ShortNameOf(size_t index, const std::string& printed);
struct ShortName {
  template <typename T>
  std::string operator()(const ::testing::TestParamInfo<T>& info) const {
    return ShortNameOf(info.index, ::testing::PrintToString(info.param));
  }
};

// Runs `fn`, a run whose process may end in the middle of a write when
// `endsMidWrite`: that ending abandons the frames that hold the picture, as
// a real process ending does, and their memory goes with the process. The
// fake's process lives on, so LeakSanitizer is not to count it for that run.
inline void RunEndingMidWrite(bool endsMidWrite, const std::function<void()>& fn) {
#if defined(__SANITIZE_ADDRESS__)
  if (endsMidWrite) {
    __lsan::ScopedDisabler abandoned;
    fn();
    return;
  }
#endif
  (void)endsMidWrite;
  fn();
}

}  // namespace test
