// The native pixnab with X windows: captures by ID, by title part and of
// rectangles, the geometry report, bringing windows to the front, restoring
// minimised and maximising windows, the terminal's own window, UTF-8 titles
// and a 16-bit display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "x11_checks.h"

namespace x11e2e {
namespace {

std::string Geometry(const Box& box) {
  return "\nLeft-Top Coordinates: " + std::to_string(box.x) + ", " + std::to_string(box.y) +
         "\nWidth : " + std::to_string(box.w) + "\nHeight: " + std::to_string(box.h) + "\n";
}

BmpFile Load(const std::string& name) {
  BmpFile bmp;
  EXPECT_TRUE(bmp.Load(WorkDir() + "/" + name)) << bmp.error;
  return bmp;
}

using Windows = OnDesk;

TEST_P(Windows, CaptureByIdByTitlePartAndOfRectangles) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {
      WindowLayout("X11 Target Blue", {300, 200, 240, 160}, 0x1040C0),
      WindowLayout("X11 Other Window", {700, 500, 100, 100}, 0xE0E020),
  })) << windows.error();
  UserTypesInTerminal();
  Look look(display_);
  Box frame;
  ASSERT_TRUE(look.TopRect(windows.Id(0), frame));

  Pixnab(display_, {"-o", "byid", Id(windows.Id(0))});
  BmpFile byId = Load("byid.bmp");
  ASSERT_GT(byId.bytes.size(), 54u);
  EXPECT_EQ(byId.Width(), frame.w);
  EXPECT_EQ(byId.Height(), frame.h);
  EXPECT_EQ(byId.Pixel(frame.w / 2, frame.h / 2), 0x1040C0u);
  // Without a window manager the picture is the window alone; with one, the
  // frame adds a few rows and columns.
  if (!HasWm()) {
    EXPECT_EQ(CountColour(byId, 0x1040C0), 240 * 160);
  }
  EXPECT_GE(CountColour(byId, 0x1040C0), 236 * 130);

  // The capture by ID put the window in front; the user is back in the
  // terminal for the next command.
  UserTypesInTerminal();
  Pixnab(display_, {"-o", "bytitle.bmp", "target BLUE"});
  EXPECT_TRUE(Load("bytitle.bmp").bytes == byId.bytes) << "the two pictures differ";

  // A rectangle of the window counts from its top-left corner.
  Pixnab(display_, {"-o", "part", Id(windows.Id(0)), "40", "60", "140", "110"});
  BmpFile part = Load("part.bmp");
  EXPECT_EQ(part.Width(), 100);
  EXPECT_EQ(part.Height(), 50);
  EXPECT_EQ(CountColour(part, 0x1040C0), 100 * 50);

  // A rectangle of the desktop, across both windows' places.
  Pixnab(display_, {"-o", "desk", "350", "250", "750", "550"});
  BmpFile desk = Load("desk.bmp");
  EXPECT_EQ(desk.Width(), 400);
  EXPECT_EQ(desk.Height(), 300);
  EXPECT_EQ(desk.Pixel(0, 0), 0x1040C0u);
  EXPECT_EQ(desk.Pixel(399, 299), 0xE0E020u);
  EXPECT_EQ(desk.Pixel(399, 0), look.ScreenPixel(749, 250));

  EXPECT_EQ(FilesIn(WorkDir()),
            (std::vector<std::string>{"byid.bmp", "bytitle.bmp", "desk.bmp", "part.bmp"}));
}

TEST_P(Windows, InfoReportsTheOuterRectangle) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {WindowLayout("X11 Info Box", {120, 90, 333, 222}, 0x808080)}))
      << windows.error();
  UserTypesInTerminal();
  Look look(display_);
  Box frame;
  ASSERT_TRUE(look.TopRect(windows.Id(0), frame));
  if (!HasWm()) {
    EXPECT_EQ(Geometry(frame), Geometry({120, 90, 333, 222}));
  }
  EXPECT_EQ(Pixnab(display_, {"-i", Id(windows.Id(0))}).out, Geometry(frame));
  EXPECT_EQ(Pixnab(display_, {"-i", "info box"}).out, Geometry(frame));
  EXPECT_EQ(Pixnab(display_, {"-i"}).out, Geometry({0, 0, 1024, 768}));
}

// The window the user typed in is the active one: a search never finds it,
// the list marks it, and its ID still captures it.
TEST_P(Windows, TheTerminalIsExcludedFromTheSearchAndMarked) {
  Client other, self;
  ASSERT_TRUE(other.Start(display_, {"xterm", "-T", "X11 Term Other", "-geometry", "60x10+500+400"},
                          "X11 Term Other"));
  ASSERT_TRUE(self.Start(display_, {"xterm", "-T", "X11 Term Self", "-geometry", "60x10+20+20"},
                         "X11 Term Self"));
  Look look(display_);
  ASSERT_TRUE(look.Activate(self.window()));

  EXPECT_EQ(Pixnab(display_, {"term self"}).out,
            "\nCan't find unique window matches with 'term self'\n");
  EXPECT_EQ(RowsOf(ListRows(Pixnab(display_, {"-l", "x11 term"}).out), {self.window(), other.window()}),
            (std::vector<std::string>{Id(self.window()) + "\tX11 Term Self (*)",
                                      Id(other.window()) + "\tX11 Term Other"}));
  // "term" matches both, but the active one does not count.
  Pixnab(display_, {"-o", "other", "x11 TERM"});
  Box frame;
  ASSERT_TRUE(look.TopRect(other.window(), frame));
  BmpFile picture = Load("other.bmp");
  EXPECT_EQ(picture.Width(), frame.w);
  EXPECT_EQ(picture.Height(), frame.h);
  Pixnab(display_, {"-o", "self", Id(self.window())});
  EXPECT_TRUE(FileExists(WorkDir() + "/self.bmp"));
}

// A covered window is raised and repainted before it is captured: a real
// client (xlogo) paints itself, so no pixel of the cover may be left.
TEST_P(Windows, ShowAndCaptureBringTheWindowToTheFront) {
  Client logo;
  ASSERT_TRUE(logo.Start(display_, {"xlogo", "-geometry", "200x200+100+100"}, "xlogo"));
  TestWindows cover;
  ASSERT_TRUE(cover.Start(display_, {WindowLayout("X11 Cover", {150, 150, 300, 300}, 0xFF00FF)}))
      << cover.error();
  UserTypesInTerminal();
  Look look(display_);
  ASSERT_EQ(look.ScreenPixel(200, 200), 0xFF00FFu);

  Pixnab(display_, {"-o", "logo", "xlogo"});
  BmpFile picture = Load("logo.bmp");
  EXPECT_GT(picture.Width(), 0);
  EXPECT_EQ(CountColour(picture, 0xFF00FF), 0);
  EXPECT_EQ(look.ActiveWindow(), logo.window());

  ASSERT_TRUE(look.Activate(cover.Id(0)));
  ASSERT_EQ(look.ScreenPixel(200, 200), 0xFF00FFu);
  EXPECT_EQ(Pixnab(display_, {"-s", Id(logo.window())}).out, "");
  EXPECT_EQ(look.ActiveWindow(), logo.window());
  EXPECT_NE(look.ScreenPixel(200, 200), 0xFF00FFu);
  EXPECT_EQ(FilesIn(WorkDir()), std::vector<std::string>{"logo.bmp"});
}

TEST_P(Windows, MaximiseCapturesTheWholeScreen) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {WindowLayout("X11 Grow", {200, 200, 150, 100}, 0x30A0A0)}))
      << windows.error();
  UserTypesInTerminal();
  Look look(display_);
  Pixnab(display_, {"-m", "-o", "max", "x11 grow"});
  if (HasWm()) {
    EXPECT_TRUE(look.IsMaximized(windows.Id(0)));
  }
  Box frame;
  ASSERT_TRUE(look.TopRect(windows.Id(0), frame));
  EXPECT_EQ(Geometry(frame), Geometry({0, 0, 1024, 768}));
  BmpFile picture = Load("max.bmp");
  EXPECT_EQ(picture.Width(), 1024);
  EXPECT_EQ(picture.Height(), 768);
  EXPECT_EQ(picture.Pixel(512, 400), 0x30A0A0u);
}

TEST_P(Windows, Utf8TitlesAreListedAndMatchedAsBytes) {
  const std::string title = "X11 Caf\xC3\xA9 \xC3\x9C" "ber";
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {WindowLayout(title, {40, 500, 100, 60}, 0x123456)}))
      << windows.error();
  UserTypesInTerminal();
  const std::string row = Id(windows.Id(0)) + "\t" + title;
  struct Case {
    std::string filter;
    std::vector<std::string> rows;
  };
  for (const Case& c : std::vector<Case>{{"caf\xC3\xA9", {row}},
                                        {"CAF\xC3\xA9 \xC3\x9C", {row}},
                                        {"caf\xC3\x89", {}},         // É is no ASCII letter
                                        {"\xC3\xBC" "ber", {}}}) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(RowsOf(ListRows(Pixnab(display_, {"-l", c.filter}).out), {windows.Id(0)}), c.rows);
  }
  Pixnab(display_, {"-o", "utf8", "\xC3\xA9 \xC3\x9C"});
  EXPECT_EQ(Load("utf8.bmp").Pixel(50, 30), 0x123456u);
}

// A title longer than 254 bytes is cut there, and a character the cut
// would split goes whole: 11 ASCII bytes and 150 two-byte letters keep 121.
TEST_P(Windows, LongTitlesAreCutOnACharacterBoundary) {
  std::string title = "X11 Long ab";
  for (int i = 0; i < 150; ++i) title += "\xC3\xA9";
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {WindowLayout(title, {40, 500, 100, 60}, 0x654321)}))
      << windows.error();
  UserTypesInTerminal();
  std::string kept = "X11 Long ab";
  for (int i = 0; i < 121; ++i) kept += "\xC3\xA9";
  EXPECT_EQ(RowsOf(ListRows(Pixnab(display_, {"-l", "x11 long"}).out), {windows.Id(0)}),
            std::vector<std::string>{Id(windows.Id(0)) + "\t" + kept});
}

// Real clients store titles in other scripts as they please: xterm puts
// them into WM_NAME as COMPOUND_TEXT in a UTF-8 locale and as unconverted
// UTF-8 bytes of type STRING in the C locale, and sets no _NET_WM_NAME.
// pixnab lists, finds and captures them by their UTF-8 text all the same.
TEST_P(Windows, TitlesInOtherScriptsFromRealClients) {
  struct Case {
    const char* locale;
    std::string title;
    std::string stored;  // WM_NAME as xterm writes it, to wait for
    std::string part;    // typed to find it
    int y;
  };
  const std::vector<Case> cases = {
      {"LC_ALL=C.UTF-8", "CT1 Мой терминал",
       "CT1 \x1b-L\xbc\xde\xd9 \xe2\xd5\xe0\xdc\xd8\xdd\xd0\xdb", "терм", 20},
      {"LC_ALL=C.UTF-8", "CT2 日本語の端末", "CT2 \x1b$(BF|K\\8l$NC<Kv", "端末", 170},
      {"LC_ALL=C.UTF-8", "CT3 Ελληνικά ąę",
       "CT3 \x1b-F\xc5\xeb\xeb\xe7\xed\xe9\xea\xdc \x1b-B\xb1\xea", "Ελλην", 320},
      {"LC_ALL=C", "CT4 Привет", "CT4 Привет", "привет", 470},
  };
  std::vector<Client> clients(cases.size());
  std::vector<uint32_t> ids;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.title);
    ASSERT_TRUE(clients[i].Start(display_,
                                 {"env", c.locale, "xterm", "-T", c.title, "-geometry",
                                  "40x5+600+" + std::to_string(c.y)},
                                 c.stored));
    ids.push_back(clients[i].window());
  }
  UserTypesInTerminal();
  // Top first: the last one started is on top.
  std::vector<std::string> rows;
  for (size_t i = cases.size(); i-- > 0;) rows.push_back(Id(ids[i]) + "\t" + cases[i].title);
  EXPECT_EQ(RowsOf(ListRows(Pixnab(display_, {"-l", "CT"}).out), ids), rows);

  Look look(display_);
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.title);
    // Only A to Z fold case: the Cyrillic "привет" does not find "Привет".
    bool found = c.part != "привет";
    std::string name = "ct" + std::to_string(i + 1);
    std::string out = Pixnab(display_, {"-o", name, c.part}).out;
    if (!found) {
      EXPECT_EQ(out, "\nCan't find unique window matches with '" + c.part + "'\n");
      continue;
    }
    EXPECT_EQ(out, "");
    Box frame;
    ASSERT_TRUE(look.TopRect(ids[i], frame));
    BmpFile picture = Load(name + ".bmp");
    EXPECT_EQ(picture.Width(), frame.w);
    EXPECT_EQ(picture.Height(), frame.h);
    UserTypesInTerminal();
  }
}

INSTANTIATE_TEST_SUITE_P(X11, Windows, ::testing::Values(Desk::kOpenbox, Desk::kBare),
                         DeskParamName);

// The console is the terminal pixnab was started from, not the window in
// front: after the first capture the target is in front, and the second
// capture by the same title from the same script still finds it. The
// terminal is found by WINDOWID, and without it by its _NET_WM_PID, which
// is the shell's parent.
using Console = OnDesk;

TEST_P(Console, TwoCapturesByTitleFromOneTerminal) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display_, {WindowLayout("X11 TwiceTarget", {420, 300, 150, 110}, 0x3c8a5e)}))
      << windows.error();
  const std::string pixnab = BuildDir() + "/pixnab";
  struct Case {
    const char* how;
    std::string unset;
  } cases[] = {{"by WINDOWID", ""}, {"by the shell's parent", "unset WINDOWID; "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    for (const std::string& file : FilesIn(WorkDir())) remove((WorkDir() + "/" + file).c_str());
    std::string script = c.unset + "'" + pixnab + "' -o a twicetarget > a.txt; '" + pixnab +
                         "' -o b twicetarget > b.txt; '" + pixnab + "' -l > list.txt";
    Process terminal;
    ASSERT_TRUE(terminal.Start({"xterm", "-T", "X11 Script Terminal", "-e", "sh", "-c", script},
                               display_, WorkDir()));
    EXPECT_EQ(terminal.Wait(60), 0);
    EXPECT_EQ(ReadFile(WorkDir() + "/a.txt"), "");
    EXPECT_EQ(ReadFile(WorkDir() + "/b.txt"), "");
    for (const char* name : {"a.bmp", "b.bmp"}) {
      BmpFile shot = Load(name);
      // The whole window, with the frame a window manager puts round it.
      EXPECT_GE(shot.Width(), 150) << name;
      EXPECT_EQ(CountColour(shot, 0x3c8a5e), 150 * 110) << name;
    }
    // The terminal is the marked row.
    std::string list = ReadFile(WorkDir() + "/list.txt");
    EXPECT_NE(list.find("\tX11 Script Terminal (*)\n"), std::string::npos) << list;
  }
}

INSTANTIATE_TEST_SUITE_P(X11, Console, ::testing::Values(Desk::kOpenbox, Desk::kBare),
                         DeskParamName);

// A window that takes no input (WM_HINTS input false, no WM_TAKE_FOCUS) is
// never made the active window: on top, it is in front, and the capture
// neither waits out its bound nor says it did not come to the front.
TEST_P(Windows, AWindowThatTakesNoInputIsInFrontOnTop) {
  Client clock;
  ASSERT_TRUE(clock.Start(display_, {"xclock", "-geometry", "160x160+300+200"}, "xclock"));
  UserTypesInTerminal();
  for (int i = 0; i < 2; ++i) {
    UserTypesInTerminal();
    RunResult run = PixnabTelling(display_, {"-o", "clock", "xclock"});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors, "");
    BmpFile shot = Load("clock.bmp");
    EXPECT_GE(shot.Width(), 160);
    EXPECT_GE(shot.Height(), 160);
  }
}

// Only a window manager minimises: openbox.
TEST(Minimised, IsRestoredInPlaceThenCaptured) {
  std::string display = DisplayOf(Desk::kOpenbox);
  ASSERT_FALSE(display.empty());
  Client logo;
  ASSERT_TRUE(logo.Start(display, {"xlogo", "-geometry", "180x160+520+140"}, "xlogo"));
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display, {WindowLayout("X11 Parked", {60, 380, 210, 130}, 0xA05010,
                                                   ";minimized")}))
      << windows.error();
  ASSERT_TRUE(ActivateUserTerminal(display));
  Look look(display);
  Box before;
  ASSERT_TRUE(look.TopRect(logo.window(), before));
  ASSERT_TRUE(look.Minimize(logo.window()));

  EXPECT_EQ(Pixnab(display, {"-i", "xlogo"}).out, "\nWindow is minimized (TASKBAR)\n");
  Pixnab(display, {"-o", "logo", "xlogo"});
  EXPECT_FALSE(look.IsIconic(logo.window()));
  Box after;
  ASSERT_TRUE(look.TopRect(logo.window(), after));
  EXPECT_EQ(Geometry(after), Geometry(before));
  BmpFile picture = Load("logo.bmp");
  EXPECT_EQ(picture.Width(), before.w);
  EXPECT_EQ(picture.Height(), before.h);

  ASSERT_TRUE(look.IsIconic(windows.Id(0)));
  Pixnab(display, {"-o", "parked", Id(windows.Id(0))});
  EXPECT_FALSE(look.IsIconic(windows.Id(0)));
  BmpFile parked = Load("parked.bmp");
  ASSERT_TRUE(look.TopRect(windows.Id(0), after));
  EXPECT_EQ(parked.Width(), after.w);
  EXPECT_GE(CountColour(parked, 0xA05010), 200 * 110);
}

// Fewer bits a channel: each channel widened by repeating its bits. The
// colours are ones the display holds exactly (0x84 in 5 bits, 0x82 in 6).
// A colour-map display gives a picture of its 256 entries.
struct DeepCase {
  Desk desk;
  int depth;
  uint32_t grey;  // as the display holds it
  int bitCount;   // of the BMP
};

class Deep : public ::testing::TestWithParam<DeepCase> {};

TEST_P(Deep, PicturesHoldTheWidenedColours) {
  const DeepCase& c = GetParam();
  std::string display = DisplayOf(c.desk);
  ASSERT_FALSE(display.empty());
  TestWindows windows;
  ASSERT_TRUE(windows.Start(display, {
      WindowLayout("X11 Deep Red", {50, 50, 100, 100}, 0xFF0000),
      WindowLayout("X11 Deep Grey", {300, 50, 100, 100}, c.grey),
      WindowLayout("X11 Deep Mix", {550, 50, 100, 100}, 0x00FF84),
  })) << windows.error();
  ASSERT_TRUE(ActivateUserTerminal(display));
  Look look(display);
  ASSERT_EQ(look.Depth(), c.depth);
  Pixnab(display, {});
  BmpFile desk = Load("screen.bmp");
  EXPECT_EQ(desk.BitCount(), c.bitCount);
  EXPECT_EQ(desk.Width(), 800);
  EXPECT_EQ(desk.Height(), 600);
  EXPECT_EQ(desk.Pixel(100, 100), 0xFF0000u);
  EXPECT_EQ(desk.Pixel(350, 100), c.grey);
  EXPECT_EQ(desk.Pixel(600, 100), 0x00FF84u);
  for (auto [x, y] : {std::pair{0, 0}, {799, 599}, {120, 70}, {400, 300}}) {
    EXPECT_EQ(desk.Pixel(x, y), look.ScreenPixel(x, y)) << x << "," << y;
  }
  Pixnab(display, {"-o", "grey", "deep grey"});
  BmpFile grey = Load("grey.bmp");
  EXPECT_EQ(grey.Pixel(grey.Width() / 2, grey.Height() / 2), c.grey);
}

INSTANTIATE_TEST_SUITE_P(X11, Deep,
                         ::testing::Values(DeepCase{Desk::kDepth16, 16, 0x848284, 24},
                                           DeepCase{Desk::kDepth15, 15, 0x848484, 24},
                                           DeepCase{Desk::kDepth8, 8, 0x848284, 8}),
                         [](const auto& param) { return "depth" + std::to_string(param.param.depth); });

}  // namespace
}  // namespace x11e2e
