// Shared fixtures of the unit tests: a fresh fake desktop and an empty
// working folder per test, writable argument lists, captured output and a
// reader for the files the program writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/fake_desktop.h"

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
std::string Output(const std::function<void()>& fn);

// Makes standard input read `text` (then end of input) until destroyed.
class StdinFrom {
 public:
  explicit StdinFrom(const std::string& text);
  ~StdinFrom();

 private:
  int saved_;
};

std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
// The names in the current folder, sorted.
std::vector<std::string> ListFolder(const std::string& path = ".");
std::string Golden(const std::string& name);

// Journal entries of ShowWindow restoring or maximising the window `id`.
inline std::string Restores(const std::string& id) {
  return "ShowWindow " + id + " " + std::to_string(SW_SHOWNORMAL);
}
inline std::string Maximizes(const std::string& id) {
  return "ShowWindow " + id + " " + std::to_string(SW_SHOWMAXIMIZED);
}

uint32_t Le32(const std::string& bytes, size_t offset);
uint16_t Le16(const std::string& bytes, size_t offset);

// Every test starts on a fresh fake desktop, inside a new empty folder.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string folder_;

 private:
  std::string previous_;
};

}  // namespace test
