// The end-to-end test driver: one Wine session for all tests, and a fresh
// working folder for each test (kept when the test fails).
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"
#include "wine_session.h"

namespace fs = std::filesystem;

namespace e2e {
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

}  // namespace e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new e2e::WineSession);
  ::testing::UnitTest::GetInstance()->listeners().Append(new e2e::WorkDirListener);
  return RUN_ALL_TESTS();
}
