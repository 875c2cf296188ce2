// The end-to-end test driver of the native pixnab: X servers of its own,
// started on first use, and a fresh working folder for each test (kept when
// the test fails).
#include <gtest/gtest.h>

#include <filesystem>

#include "x11_support.h"

namespace fs = std::filesystem;

namespace x11e2e {
namespace {

std::string g_workDir;

class WorkDirListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& test) override {
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    g_workDir = StateDir() + "/work/" + name;
    fs::remove_all(g_workDir);
    fs::create_directories(g_workDir);
  }
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (test.result()->Passed()) fs::remove_all(g_workDir);
  }
};

}  // namespace

std::string WorkDir() { return g_workDir; }

}  // namespace x11e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new x11e2e::WorkDirListener);
  return RUN_ALL_TESTS();
}
