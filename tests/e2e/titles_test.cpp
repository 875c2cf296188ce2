// Titles, arguments, file names and messages in other scripts: Japanese,
// Cyrillic and accented Latin, from a shell and in a real console, in the
// list, the title search, the capture and its file name, and the messages.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

const std::string kJapanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";        // 日本語
const std::string kCyrillic = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";  // Привет
const std::string kAccented = "\xC3\x89t\xC3\xA9";                           // Été

// testwin takes bytes beyond ASCII as \xHH.
std::string Escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    char hex[8];
    snprintf(hex, sizeof hex, "\\x%02X", c);
    out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return out;
}

std::string Layout(const std::string& title, int x, uint32_t rgb) {
  return WindowLayout(Escaped(title), {x, 600, 100, 80}, rgb, ";utf8");
}

struct Script {
  std::string title;  // the window's title
  std::string typed;  // what the user types to find it
  uint32_t rgb;
  int x;
};

const std::vector<Script> kScripts = {
    {kJapanese + ".txt - E2E", kJapanese, 0xcc2200, 500},
    {kCyrillic + ".txt - E2E", kCyrillic, 0x22cc00, 620},
    {kAccented + ".txt - E2E", kAccented, 0x0022cc, 740},
};

// The other scripts' windows stay up in one testwin; the Japanese one is
// made by a testwin of its own, so that it can go away.
class Titles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(japanese_.Start({Layout(kScripts[0].title, kScripts[0].x, kScripts[0].rgb)}))
        << japanese_.error();
    ASSERT_TRUE(others_.Start({Layout(kScripts[1].title, kScripts[1].x, kScripts[1].rgb),
                               Layout(kScripts[2].title, kScripts[2].x, kScripts[2].rgb)}))
        << others_.error();
    ids_ = {japanese_.Id(0), others_.Id(0), others_.Id(1)};
  }

  void ExpectCaptured(const std::string& file, const Script& script) {
    BmpFile bmp;
    ASSERT_TRUE(bmp.Load(WorkDir() + "/" + file)) << bmp.error;
    EXPECT_EQ(bmp.Width(), 100);
    EXPECT_EQ(bmp.Pixel(50, 40), script.rgb) << file;
  }

  TestWindows japanese_, others_;
  std::vector<int32_t> ids_;
};

TEST_F(Titles, ListSearchCaptureFileNamesAndMessagesCarryEveryScript) {
  std::string list = RunPixnab({"-l", "E2E"}).text;
  for (size_t i = 0; i < kScripts.size(); ++i) {
    EXPECT_NE(list.find(std::to_string(ids_[i]) + "\t" + kScripts[i].title + "\n"),
              std::string::npos)
        << list;
  }
  for (const Script& script : kScripts) {
    RunResult run = RunPixnab({"-o", script.typed, script.typed});
    EXPECT_EQ(run.text, "") << script.typed;
    ExpectCaptured(script.typed + ".bmp", script);
  }
  // Only A to Z fold: the other case of É finds nothing, and says so with
  // the name as typed (its ASCII letters lowercased).
  std::string lowered = "\xC3\xA9T\xC3\xA9";
  EXPECT_EQ(RunPixnab({lowered}).text,
            "\nCan't find unique window matches with '\xC3\xA9t\xC3\xA9'\n");
  EXPECT_EQ(RunPixnab({"-o", "x." + kJapanese}).text,
            "\nFileformat is not supported: '." + kJapanese + "'\n");
  // With the Japanese window gone its name finds no other window.
  japanese_.Stop();
  EXPECT_EQ(RunPixnab({"-o", "gone", kJapanese}).text,
            "\nCan't find unique window matches with '" + kJapanese + "'\n");
  EXPECT_FALSE(FileExists(WorkDir() + "/gone.bmp"));
}

// A title is any bytes another program chose: escape sequences, a bell, a
// line break and a tab show as '?', so the window has exactly one row and
// a terminal acts on none of them. The search still sees the real bytes.
TEST_F(Titles, ControlCharactersInATitleShowAsQuestionMarks) {
  TestWindows forged;
  // testwin splits its fields at ';', so that one comes as \x3B too.
  ASSERT_TRUE(forged.Start({WindowLayout(
      "esc\\x1B]0\\x3BPWNED\\x07\\x1B[31mRED\\x0D\\x0A4242424\\x09FORGED - E2E",
      {860, 600, 100, 80}, 0x884400, ";utf8")}))
      << forged.error();
  std::string list = RunPixnab({"-l", "E2E"}).text;
  EXPECT_NE(list.find(std::to_string(forged.Id(0)) +
                      "\tesc?]0;PWNED??[31mRED??4242424?FORGED - E2E\n"),
            std::string::npos)
      << list;
  EXPECT_EQ(list.find('\x1B'), std::string::npos) << list;
  EXPECT_EQ(list.find("\n4242424"), std::string::npos) << list;
  RunResult run = RunPixnab({"-o", "forged", "forged - e2e"});
  EXPECT_EQ(run.text, "");
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/forged.bmp")) << bmp.error;
  EXPECT_EQ(bmp.Pixel(50, 40), 0x884400u);
}

// In a console: the list as the console shows it and the same texts written
// to files, and the console's own code page is what it was before, after
// every run.
TEST_F(Titles, InAConsoleTheTextsAreRightAndTheCodePageComesBack) {
  std::string pixnab = PixnabExe();
  std::string conread = HelperExe("conread");
  const Script& russian = kScripts[1];
  std::string script = HelperExe("gate") + " gate.txt && " + conread +
                       " before.txt && " + pixnab + " -l E2E && " + pixnab + " -l E2E > list.txt && " +
                       pixnab + " -o " + russian.typed + " " + russian.typed + " > capture.txt && " +
                       pixnab + " -o x." + kJapanese + " > message.txt && " + pixnab + " -i " +
                       kCyrillic + "x > info.txt && " + pixnab + " -o " + kCyrillic +
                       "\\x 1 1 9 9 > failed.txt && " + conread + " after.txt";
  RunResult run = RunInConsole(script);
  ASSERT_FALSE(run.timedOut);
  ASSERT_TRUE(FileExists(WorkDir() + "/gate.txt")) << "the gate did not run: " << run.errors;
  std::string list = ReadFile(WorkDir() + "/list.txt");
  for (size_t i = 0; i < kScripts.size(); ++i) {
    EXPECT_NE(list.find(std::to_string(ids_[i]) + "\t" + kScripts[i].title + "\r\n"),
              std::string::npos)
        << list;
  }
  EXPECT_EQ(ReadFile(WorkDir() + "/capture.txt"), "");
  ExpectCaptured(russian.typed + ".bmp", russian);
  EXPECT_EQ(ReadFile(WorkDir() + "/message.txt"),
            "\r\nFileformat is not supported: '." + kJapanese + "'\r\n");
  std::string before = ReadFile(WorkDir() + "/before.txt");
  std::string after = ReadFile(WorkDir() + "/after.txt");
  ASSERT_EQ(before.rfind("cp=", 0), 0u) << before;
  // The lines on standard error reach the console as standard output does,
  // its own and the write failure's; standard output stays as it was.
  EXPECT_NE(after.find("pixnab: no single window matches '" + kCyrillic +
                       "x'; the desktop is reported\n"),
            std::string::npos)
      << after;
  EXPECT_NE(after.find("pixnab: can't write '" + kCyrillic + "\\x.bmp': "), std::string::npos)
      << after;
  EXPECT_EQ(ReadFile(WorkDir() + "/info.txt").rfind("\r\nLeft-Top Coordinates: ", 0), 0u);
  EXPECT_EQ(ReadFile(WorkDir() + "/failed.txt"), "");
  EXPECT_EQ(SplitLines(after).at(0), SplitLines(before).at(0));
  for (size_t i = 0; i < kScripts.size(); ++i) {
    // The console shows a tab as blanks up to the next stop.
    std::string id = std::to_string(ids_[i]);
    EXPECT_NE(after.find(id + std::string(8 - id.size() % 8, ' ') + kScripts[i].title + "\n"),
              std::string::npos)
        << after;
  }
}

// A timer run in a console, stopped by Ctrl+C: the console's code page is
// UTF-8 while it runs and the user's again once Ctrl+C has ended it.
TEST_F(Titles, CtrlCGivesTheConsoleItsCodePageBack) {
  std::string script = HelperExe("conread") + " before.txt && start /b " + PixnabExe() +
                       " -t 1 -o tick & " + HelperExe("ctrlc") + " tick_0001.bmp ctrlc.txt";
  RunResult run = RunInConsole(script);
  ASSERT_FALSE(run.timedOut);
  std::string before = ReadFile(WorkDir() + "/before.txt");
  ASSERT_EQ(before.rfind("cp=", 0), 0u) << "conread did not run: " << run.errors;
  std::string userPage = SplitLines(before).at(0).substr(3);
  // The console closes with cmd, which Ctrl+C ends too; ctrlc writes its
  // last line once the code page has changed back.
  std::vector<std::string> seen;
  for (double end = Now() + 5; seen.size() < 2 && Now() < end; Pause(100)) {
    seen = SplitLines(ReadFile(WorkDir() + "/ctrlc.txt"));
  }
  ASSERT_EQ(seen.size(), 2u) << "ctrlc did not run: " << run.errors;
  EXPECT_EQ(seen[0], "during=65001");
  EXPECT_EQ(seen[1], "after=" + userPage);
  EXPECT_TRUE(FileExists(WorkDir() + "/tick_0001.bmp"));
}

}  // namespace
}  // namespace e2e
