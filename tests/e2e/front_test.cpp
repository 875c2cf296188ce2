// The target in front: a real window under another one is captured with its
// own pixels every time, and a capture of the desktop leaves the input in the
// window the user was in.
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
