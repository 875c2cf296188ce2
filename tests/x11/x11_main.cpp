// The end-to-end test driver of the native pixnab: the X servers a CTest
// fixture left running, or servers of its own started on first use, and a
// fresh working folder for each test (kept when the test fails).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
  // --desk=<name> --session=start|stop: a CTest fixture's set-up or clean-up.
  std::string desk, session;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--desk=", 0) == 0) desk = arg.substr(7);
    if (arg.rfind("--session=", 0) == 0) session = arg.substr(10);
  }
  if (!session.empty()) {
    x11e2e::Desk chosen;
    if (x11e2e::DeskFromName(desk, chosen)) return x11e2e::RunSession(chosen, session);
    fprintf(stderr, "x11_e2e_tests: --session= needs --desk= with a desk's name\n");
    return 2;
  }
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new support::WorkFolderListener(x11e2e::StateDir(), &x11e2e::g_workDir));
  return RUN_ALL_TESTS();
}
