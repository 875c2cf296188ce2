#include "test_support.h"

#include <unistd.h>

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

}  // namespace test
