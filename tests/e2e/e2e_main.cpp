// e2e_cases.exe: the end-to-end cases of pixnab.exe, a Windows program that
// runs the same on Windows and under Wine. It starts pixnab.exe and the
// helper programs itself and gives each case a fresh working folder (kept
// when the case fails). Where it runs and the screen it sees come first in
// its output.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "e2e_support.h"
#include "support/work_folder.h"

namespace e2e {
namespace {

std::string g_workDir;

}  // namespace

std::string WorkDir() { return g_workDir; }

}  // namespace e2e

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const std::string wine = e2e::WineVersion();
  const support::Box screen = e2e::VirtualScreen();
  printf("e2e_cases: %s%s, desktop %dx%d at (%d,%d) on %d monitor(s), pixnab.exe: %s\n",
         wine.empty() ? "Windows" : "Wine ", wine.c_str(), screen.w, screen.h, screen.x, screen.y,
         e2e::MonitorCount(), e2e::PixnabExe().empty() ? "(not found)" : e2e::PixnabExe().c_str());
  fflush(stdout);
  ::testing::UnitTest::GetInstance()->listeners().Append(
      new support::WorkFolderListener(e2e::WorkRoot(), &e2e::g_workDir));
  return RUN_ALL_TESTS();
}
