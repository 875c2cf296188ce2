// The end-to-end test driver of the native pixnab: X servers of its own,
// started on first use, and a fresh working folder for each test (kept when
// the test fails).
#include <gtest/gtest.h>

#include "support/work_folder.h"
#include "x11_support.h"

namespace x11e2e {
namespace {

std::string g_workDir;

}  // namespace

std::string WorkDir() { return g_workDir; }

}  // namespace x11e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new support::WorkFolderListener(x11e2e::StateDir(), &x11e2e::g_workDir));
  return RUN_ALL_TESTS();
}
