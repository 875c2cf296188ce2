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
