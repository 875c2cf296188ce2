// The native pixnab against the cases every build shares with pixnab.exe
// (tests/support/e2e_cases.h): each message exactly, and the help and
// example pages as their golden files have them, with LF line ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dodging.h"
#include "support/e2e_cases.h"
#include "x11_checks.h"

namespace x11e2e {
namespace {

std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) joined += " '" + arg + "'";
  return joined;
}

using Messages = OnDesk;

TEST_P(Messages, EachIsPrintedExactlyAndNothingIsWritten) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {WindowLayout("X11 Message Target", {700, 500, 120, 80}, 0x446688)}))
      << windows.error();
  UserTypesInTerminal();
  for (const cases::MessageCase& c : cases::MessageCases()) {
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg == "$ID") arg = Id(windows.Id(0));
    }
    SCOPED_TRACE("pixnab" + Joined(args));
    EXPECT_EQ(Pixnab(display_, args).out, c.expected);
    EXPECT_EQ(FilesIn(WorkDir()), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(X11, Messages, ::testing::Values(Desk::kOpenbox, Desk::kBare),
                         DeskParamName);

using Notices = OnDesk;

TEST_P(Notices, EachFallbackSaysSoOnceWithStandardOutputAsItWas) {
  UserTypesInTerminal();
  std::vector<cases::NoticeCase> notices = cases::NoticeCases();
  // A name in another script reaches standard error as its UTF-8 bytes,
  // only A to Z lowered.
  notices.push_back({{"-s", "Нет Window"}, "", true,
                     "pixnab: no single window matches 'Нет window'; no window was shown\n", {}});
  for (const cases::NoticeCase& c : notices) {
    SCOPED_TRACE("pixnab" + Joined(c.args));
    for (const std::string& file : FilesIn(WorkDir())) remove((WorkDir() + "/" + file).c_str());
    RunResult run = PixnabTelling(display_, c.args);
    EXPECT_EQ(run.out.rfind(c.outStart, 0), 0u) << run.out;
    if (c.outEmpty) { EXPECT_EQ(run.out, ""); }
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(FilesIn(WorkDir()), c.files);
  }
}

// A target that hides or stays behind when it is brought up (dodging.h):
// one capture of it.
TEST_P(Notices, ATargetThatHidOrStayedBehindIsCapturedAndSaysSo) {
  ForEachDodge(display_, HasWm(), [&](const DodgeCase& c, const TestWindows& windows) {
    RunResult run = PixnabTelling(display_, {"-o", "dodge", "dodge target"});
    EXPECT_EQ(run.out, "");
    ExpectDodged(c, run, windows, display_, "dodge.bmp");
  });
}

// A '.' in a folder's name is no extension; natively '\\' is part of a
// name, and the device names of Windows are names like any other.
TEST_P(Notices, FolderAndDeviceNamesAreNativeOnes) {
  std::string folder = WorkDir() + "/my.folder";
  mkdir(folder.c_str(), 0755);
  for (const cases::FolderNameCase& c : cases::FolderNameCases("/")) {
    SCOPED_TRACE("pixnab" + Joined(c.args));
    EXPECT_EQ(Pixnab(display_, c.args).out, "");
    EXPECT_EQ(FilesIn(folder), std::vector<std::string>{c.file});
    remove((folder + "/" + c.file).c_str());
  }
  EXPECT_EQ(Pixnab(display_, {"-o", "my.dir\\shot", "0", "0", "9", "9"}).out,
            "\nFileformat is not supported: '.dir\\shot'\n");
  RunResult con = Pixnab(display_, {"-o", "CON", "0", "0", "9", "9"});
  EXPECT_EQ(con.out + con.errors, "");
  EXPECT_TRUE(FileExists(WorkDir() + "/CON.bmp"));
}

INSTANTIATE_TEST_SUITE_P(X11, Notices,
                         ::testing::Values(Desk::kOpenbox, Desk::kBare, Desk::kMarco, Desk::kXfwm4),
                         DeskParamName);

// The fixed texts need no display at all.
TEST(Texts, HelpAndExamplesMatchTheirGoldenFilesWithoutADisplay) {
  const std::string help = ReadFile(GoldenDir() + "/help.txt");
  const std::string examples = ReadFile(GoldenDir() + "/examples.txt");
  ASSERT_FALSE(help.empty());
  ASSERT_FALSE(examples.empty());
  for (const std::vector<std::string>& args : cases::HelpArgs()) {
    SCOPED_TRACE("pixnab" + Joined(args));
    EXPECT_TRUE(Pixnab("", args).out == help) << "differs from help.txt";
  }
  for (const std::vector<std::string>& args : cases::ExamplesArgs()) {
    SCOPED_TRACE("pixnab" + Joined(args));
    EXPECT_TRUE(Pixnab("", args).out == examples) << "differs from examples.txt";
  }
}

}  // namespace
}  // namespace x11e2e
