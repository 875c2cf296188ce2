// The target in front: a real window under another one is captured with its
// own pixels every time, a capture of the desktop leaves the input in the
// window the user was in, and pixnab started from the window in front (the
// front helper, as from a console) finds what a user's pixnab finds, also
// when that window holds the foreground with LockSetForegroundWindow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

// A caret that blinks differs in a few pixels; a covering window in a
// quarter of them.
constexpr double kOwnPixels = 0.005;

RunResult Pixnab(const std::vector<std::string>& args) {
  RunResult run = RunPixnab(args);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.text, "") << run.errors;
  return run;
}

// Each picture is taken with the covering window in front again, by ID and
// by title in turn, and compared with one taken after Notepad had been in
// front for a while.
void ExpectOwnPixelsEveryTime(int32_t target, int32_t cover, const std::string& title,
                              int pictures) {
  BmpFile reference;
  ASSERT_TRUE(ReferencePicture(target, "reference", reference)) << reference.error;
  int wrong = 0;
  for (int i = 0; i < pictures; ++i) {
    ASSERT_TRUE(PlaceWindow(cover));
    std::string name = "shot" + std::to_string(i);
    Pixnab({"-o", name, i % 2 == 0 ? std::to_string(target) : title});
    BmpFile shot;
    ASSERT_TRUE(shot.Load(WorkDir() + "/" + name + ".bmp")) << shot.error;
    double share = shot.DifferingShare(reference);
    if (share > kOwnPixels) {
      ++wrong;
      ADD_FAILURE() << name << (i % 2 == 0 ? " (by ID)" : " (by title)") << ": " << share * 100
                    << "% of the pixels are not the window's";
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << pictures;
}

TEST(InFront, ACoveredRealWindowIsCapturedWithItsOwnPixelsEveryTime) {
  E2E_WINE_ONLY("Wine's File Manager");
  RealProgram notepad, files;
  ASSERT_TRUE(notepad.Start("notepad", "Notepad"));
  ASSERT_TRUE(files.Start("winefile", "Wine File Manager"));
  ASSERT_TRUE(PlaceWindow(notepad.Id(), {"100", "100", "500", "400"}));
  ASSERT_TRUE(PlaceWindow(files.Id(), {"50", "50", "700", "600"}));
  ExpectOwnPixelsEveryTime(notepad.Id(), files.Id(), "untitled - notepad", 20);
}

// A target that will not stay in front: the picture is still taken, with
// standard output as always, and standard error says why it may show
// something else.
TEST(InFront, ATargetThatWillNotStayInFrontSaysSo) {
  struct Case {
    const char* flag;
    const char* title;
    std::string errors;
  } cases[] = {
      {"hides", "E2E Hider",
       "pixnab: 'E2E Hider' hid or minimised itself; the picture shows what lies behind it\n"},
      {"minimizes", "E2E Minimiser",
       "pixnab: 'E2E Minimiser' hid or minimised itself; the picture shows what lies behind "
       "it\n"},
      {"yields", "E2E Yielder",
       "pixnab: 'E2E Yielder' did not come to the front; the picture shows what covers it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    TestWindows windows;
    ASSERT_TRUE(windows.Start({WindowLayout("E2E Taker", {600, 400, 120, 90}, 0x203040),
                               WindowLayout(c.title, {100, 100, 160, 120}, 0x804020,
                                            std::string(";framed;") + c.flag)}))
        << windows.error();
    std::string name = std::string("shot_") + c.flag;
    RunResult run = RunPixnab({"-o", name, c.title});
    EXPECT_EQ(run.text, "");
    EXPECT_EQ(run.exitCode, 0);
    std::string errors;
    for (char ch : run.errors) {
      if (ch != '\r') errors += ch;
    }
    EXPECT_EQ(errors, c.errors);
    EXPECT_TRUE(FileExists(WorkDir() + "/" + name + ".bmp"));
  }
}

// The commands run in a real console, in front as for a user who has just
// typed them: after the desktop capture the console still has the input, so
// the next list marks it and Ctrl+C reaches it.
TEST(InFront, ADesktopCaptureLeavesTheInputInTheUsersConsole) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("E2E Desk Window", {600, 400, 200, 150}, 0x884422)}))
      << windows.error();
  std::string pixnab = PixnabExe();
  std::string script = "title PixnabDeskConsole&& " + HelperExe("gate") + " gate.txt && " +
                       pixnab + " -o desk < NUL > desk.txt && " + HelperExe("probe") +
                       " > probe.txt && " + pixnab + " -l PixnabDesk < NUL > list.txt";
  RunResult run = RunInConsole(script);
  ASSERT_FALSE(run.timedOut);
  std::vector<std::string> gate = SplitLines(ReadFile(WorkDir() + "/gate.txt"));
  ASSERT_FALSE(gate.empty()) << "the gate did not run: " << run.errors;
  std::string console = gate[0].substr(gate[0].find('=') + 1);
  if (!console.empty() && console.back() == '\r') console.pop_back();

  EXPECT_EQ(ReadFile(WorkDir() + "/desk.txt"), "");
  BmpFile desk;
  ASSERT_TRUE(desk.Load(WorkDir() + "/desk.bmp")) << desk.error;
  EXPECT_EQ(desk.Width(), VirtualScreen().w);
  EXPECT_EQ(desk.Pixel(700, 470), 0x884422u);
  std::string probe = ReadFile(WorkDir() + "/probe.txt");
  EXPECT_EQ(SplitLines(probe).at(0), "foreground=" + console + "\r") << probe;
  std::string list = ReadFile(WorkDir() + "/list.txt");
  EXPECT_NE(list.find(console + "\tPixnabDeskConsole (*)\r\n"), std::string::npos) << list;
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

TEST(FromTheFront, TheWindowInFrontIsMarkedNeverFoundAndATargetBehindComesUp) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("E2E Behind Front", {200, 150, 240, 160}, 0x5522aa)}))
      << windows.error();
  const std::string behind = std::to_string(windows.Id(0));
  std::string front;
  RunResult list = RunPixnab({"-l", "E2E"}, {}, false, &front);
  ASSERT_NE(front, "0") << "the front helper did not come to the front";
  ASSERT_NE(front, "") << "the front helper did not run: " << list.errors;
  EXPECT_NE(list.text.find("\n" + front + "\tE2E Front (*)\n"), std::string::npos) << list.text;
  EXPECT_NE(list.text.find("\n" + behind + "\tE2E Behind Front\n"), std::string::npos) << list.text;
  // The window in front is the user's own: a search never finds it.
  EXPECT_EQ(RunPixnab({"e2e front"}).text, "\nCan't find unique window matches with 'e2e front'\n");

  RunResult shot = RunPixnab({"-o", "behind", "behind front"});
  EXPECT_EQ(shot.text, "");
  EXPECT_EQ(shot.errors, "");
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/behind.bmp")) << bmp.error;
  EXPECT_EQ(bmp.Width(), 240);
  EXPECT_EQ(bmp.Pixel(120, 80), 0x5522aau);
  EXPECT_EQ(Probe().foreground, windows.Id(0));
}

// A program that holds the foreground with LockSetForegroundWindow: the
// system decides whether pixnab's escalation (the ALT key among it) gets the
// target up. Either way the picture and standard error agree: the target
// itself and no line, or what covers it and the line that says so.
TEST(FromTheFront, AHeldForegroundGivesTheTargetOrALineThatSaysWhatThePictureShows) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("E2E Locked Out", {300, 200, 200, 120}, 0xaa0000),
                             WindowLayout("E2E Lock Cover", {250, 150, 300, 220}, 0x00aa00)}))
      << windows.error();
  // Whether this system holds the lock at all: another program, started
  // from the holder, tries to bring the cover up.
  RunResult probe = RunExe(HelperExe("front"),
                           {"lock", HelperExe("place"), std::to_string(windows.Id(1))});
  if (probe.exitCode == 0) {
    GTEST_SKIP() << "this system lets a program take the foreground that another holds with "
                    "LockSetForegroundWindow"
                 << (UnderWine() ? " (Wine " + WineVersion() + ")" : "");
  }
  RunResult locked = RunPixnab({"-o", "locked", std::to_string(windows.Id(0))}, {}, true);
  EXPECT_EQ(locked.text, "");
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/locked.bmp")) << bmp.error;
  EXPECT_EQ(bmp.Width(), 200);
  if (locked.errors.empty()) {
    EXPECT_EQ(bmp.Pixel(100, 60), 0xaa0000u) << "no line, so the picture must be the target's";
  } else {
    EXPECT_EQ(locked.errors,
              "pixnab: 'E2E Locked Out' did not come to the front; the picture shows what covers it\r\n");
    EXPECT_EQ(bmp.Pixel(100, 60), 0x00aa00u) << "the line says the cover is in the picture";
  }
}

}  // namespace
}  // namespace e2e
