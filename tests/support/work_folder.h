// A fresh working folder for each test of an end-to-end suite, under the
// suite's state folder: <root>/work/<suite>.<test>, made empty when the test
// starts and removed when it passes (kept to look at when it fails).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

namespace support {

class WorkFolderListener : public ::testing::EmptyTestEventListener {
 public:
  // `current` names the running test's folder for as long as it runs.
  WorkFolderListener(std::string root, std::string* current)
      : root_(std::move(root)), current_(current) {}

  void OnTestStart(const ::testing::TestInfo& test) override {
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    *current_ = root_ + "/work/" + name;
    std::filesystem::remove_all(*current_);
    std::filesystem::create_directories(*current_);
  }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (test.result()->Passed()) std::filesystem::remove_all(*current_);
  }

 private:
  std::string root_;
  std::string* current_;
};

}  // namespace support
