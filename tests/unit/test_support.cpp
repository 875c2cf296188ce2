#include "test_support.h"

#include "capture/interrupt.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace test {

Args::Args(std::initializer_list<std::string> args)
    : Args(std::vector<std::string>(args)) {}

Args::Args(const std::vector<std::string>& args) {
  storage_.push_back("pixnab.exe");
  storage_.insert(storage_.end(), args.begin(), args.end());
  for (const std::string& text : storage_) {
    texts_.emplace_back(text.begin(), text.end());
    texts_.back().push_back('\0');
  }
  for (std::vector<char>& text : texts_) pointers_.push_back(text.data());
  pointers_.push_back(nullptr);
}

std::string Golden(const std::string& name) {
  return ReadFile(std::string(PIXNAB_GOLDEN_DIR) + "/" + name);
}

void DesktopTest::SetUp() {
  fake::Reset();
  ForgetInterrupt();  // a run ended by Ctrl+C in an earlier test left its state
  char cwd[4096];
  previous_ = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
  folder_ = support::MakeTempFolder("pixnab-test-");
  if (folder_.empty() || chdir(folder_.c_str()) != 0) abort();
}

void DesktopTest::TearDown() {
  if (chdir(previous_.c_str()) != 0) abort();
  if (!support::RemoveTree(folder_)) ADD_FAILURE() << "could not remove " << folder_;
  fake::Reset();
}

std::string ShortNameOf(size_t index, const std::string& printed) {
  std::string name = std::to_string(index) + "_";
  // A command line's program name tells the cases nothing.
  const size_t start = printed.rfind("pixnab", 0) == 0 ? 6 : 0;
  for (size_t at = start; at < printed.size() && name.size() < 40;) {
    const char c = printed[at];
    size_t run = 1;
    while (at + run < printed.size() && printed[at + run] == c) ++run;
    if (!isalnum(static_cast<unsigned char>(c))) {
      if (name.back() != '_') name += '_';
    } else if (run > 3) {
      name += c + ("x" + std::to_string(run));
    } else {
      name.append(run, c);
    }
    at += run;
  }
  if (name.size() > 40) name.resize(40);
  while (name.back() == '_') name.pop_back();
  return name;
}

}  // namespace test
