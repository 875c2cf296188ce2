// The console's output code page: the program's own for the run, the user's
// again at its end, whatever the run did; untouched without a console.
#include "windows/console.h"

#include "cli/entry.h"
#include "test_support.h"

namespace {

using ConsoleTest = test::DesktopTest;

TEST_F(ConsoleTest, RunsInTheProgramsCodePageAndPutsTheUsersBack) {
  struct Case {
    UINT console;  // 0: no console
    UINT program;
    std::vector<std::string> args;
    std::vector<std::string> sets;
  } cases[] = {
      {850, 65001, {"-l"}, {"SetConsoleOutputCP 65001", "SetConsoleOutputCP 850"}},
      {437, 65001, {}, {"SetConsoleOutputCP 65001", "SetConsoleOutputCP 437"}},
      {850, 65001, {"-z"}, {"SetConsoleOutputCP 65001", "SetConsoleOutputCP 850"}},
      {65001, 65001, {"-l"}, {}},
      {0, 65001, {"-l"}, {}},
      {850, 1252, {"-h"}, {"SetConsoleOutputCP 1252", "SetConsoleOutputCP 850"}},
  };
  for (const Case& c : cases) {
    fake::Reset();
    fake::SetConsoleCodePage(c.console);
    fake::SetCodePage(c.program);
    test::Args args(c.args);
    test::Output([&] { RunPixnab(args.argc(), args.argv()); });
    EXPECT_EQ(fake::JournalOf("SetConsoleOutputCP"), c.sets) << c.console << " " << c.program;
    EXPECT_EQ(fake::ConsoleCodePage(), c.console);
  }
}

// Ctrl+C between pictures ends the process at once, during a write it ends
// the run after the picture: either way the console gets its code page back.
TEST_F(ConsoleTest, CtrlCGivesTheConsoleItsCodePageBack) {
  struct Case {
    const char* moment;
    std::vector<std::string> args;
    const char* call;  // Ctrl+C comes with this call
    int nth;
  } cases[] = {
      {"in the pause between pictures", {"-t", "1"}, "Sleep", 2},
      {"while a picture is written", {"-t", "1"}, "WriteFile", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    fake::Reset();
    fake::SetDisplay(8, 4, 32);
    fake::AddWindow("Editor").Rect(0, 0, 4, 4);
    fake::OnCall(c.call, [&](int call) {
      if (call == c.nth) fake::PressCtrlC();
    });
    test::Args args(c.args);
    test::Output([&] {
      fake::RunUntilInterrupted([&] { RunPixnab(args.argc(), args.argv()); }, 1000);
    });
    fake::OnCall(c.call, nullptr);
    EXPECT_EQ(fake::ConsoleCodePage(), 850u);
    EXPECT_EQ(fake::JournalOf("SetConsoleOutputCP"),
              (std::vector<std::string>{"SetConsoleOutputCP 65001", "SetConsoleOutputCP 850"}));
  }
}

TEST_F(ConsoleTest, AConsoleThatRefusesTheCodePageIsLeftAlone) {
  fake::FailCall("SetConsoleOutputCP", 1);
  UseProgramCodePage();
  RestoreConsoleCodePage();
  EXPECT_EQ(fake::CallCount("SetConsoleOutputCP"), 1);
  EXPECT_EQ(fake::ConsoleCodePage(), 850u);
}

TEST_F(ConsoleTest, RestoringTwiceRestoresOnce) {
  UseProgramCodePage();
  EXPECT_EQ(fake::ConsoleCodePage(), 65001u);
  fake::SetConsoleCodePage(1200);  // changed by someone else since
  RestoreConsoleCodePage();
  RestoreConsoleCodePage();
  EXPECT_EQ(fake::JournalOf("SetConsoleOutputCP"),
            (std::vector<std::string>{"SetConsoleOutputCP 65001", "SetConsoleOutputCP 850"}));
}

}  // namespace
