// The end-to-end test driver: one Wine session for all tests, and a fresh
// working folder for each test (kept when the test fails).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "e2e_support.h"
#include "support/work_folder.h"
#include "wine_session.h"

namespace e2e {
namespace {

std::string g_workDir;

}  // namespace

std::string WorkDir() { return g_workDir; }

}  // namespace e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!e2e::WineSession::ChooseDesktop(argc, argv)) {
    fprintf(stderr, "e2e_tests: --desktop= takes virtual, openbox or monitors\n");
    return 2;
  }
  const std::string session = "--session=";
  if (argc > 1 && std::string(argv[1]).rfind(session, 0) == 0) {
    return e2e::WineSession::RunSession(std::string(argv[1]).substr(session.size()));
  }
  ::testing::AddGlobalTestEnvironment(new e2e::WineSession);
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new support::WorkFolderListener(e2e::StateDir(), &e2e::g_workDir));
  return RUN_ALL_TESTS();
}
