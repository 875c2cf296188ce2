// The whole command line of the real pixnab.exe: every message,
// the fixed texts, the window list, captures of windows and rectangles, the
// window switches, the timer, and a run in a real console window.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/e2e_cases.h"

namespace e2e {
namespace {

std::string Id(int32_t id) { return std::to_string(id); }

// Pixnab's run, with the checks that hold for every run: exit code 0, and
// text-mode output with CR LF line ends.
RunResult Pixnab(const std::vector<std::string>& args, const RunOptions& options = {}) {
  RunResult run = RunPixnab(args, options);
  EXPECT_FALSE(run.timedOut) << "pixnab did not end";
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(HasCrLfLineEnds(run.raw)) << "line ends are not CR LF";
  return run;
}

std::string Joined(const std::vector<std::string>& args) {
  std::string joined;
  for (const std::string& arg : args) joined += " '" + arg + "'";
  return joined;
}

// --- Messages -------------------------------------------------------------

using cases::MessageCase;

TEST(Messages, EachIsPrintedExactlyAndNothingIsWritten) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("E2E Message Target", {700, 500, 120, 80}, 0x446688)}))
      << windows.error();
  for (const MessageCase& c : cases::MessageCases()) {
    std::vector<std::string> args = c.args;
    for (std::string& arg : args) {
      if (arg == "$ID") arg = Id(windows.Id(0));
    }
    SCOPED_TRACE("pixnab" + Joined(args));
    RunResult run = Pixnab(args);
    EXPECT_EQ(run.text, c.expected);
    EXPECT_EQ(ListFolder(WorkDir()), std::vector<std::string>{});
  }
}

// --- Notices on standard error ------------------------------------------------

std::string WithoutCr(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != '\r') out += c;
  }
  return out;
}

TEST(Notices, EachFallbackSaysSoOnceWithStandardOutputAsItWas) {
  for (const cases::NoticeCase& c : cases::NoticeCases()) {
    SCOPED_TRACE("pixnab" + Joined(c.args));
    for (const std::string& file : ListFolder(WorkDir())) remove((WorkDir() + "/" + file).c_str());
    RunResult run = Pixnab(c.args);
    EXPECT_EQ(run.text.rfind(c.outStart, 0), 0u) << run.text;
    if (c.outEmpty) { EXPECT_EQ(run.text, ""); }
    EXPECT_EQ(WithoutCr(run.errors), c.errors);
    EXPECT_EQ(ListFolder(WorkDir()), c.files);
  }
}

// A '.' in a folder's name is no extension, with either separator.
TEST(FolderNames, TheExtensionIsTheFileNames) {
  for (const std::string separator : {"\\", "/"}) {
    for (const cases::FolderNameCase& c : cases::FolderNameCases(separator)) {
      SCOPED_TRACE("pixnab" + Joined(c.args));
      std::string folder = WorkDir() + "/my.folder";
      CreateDirectoryW(Wide(folder).c_str(), nullptr);
      EXPECT_EQ(Pixnab(c.args).text, "");
      EXPECT_EQ(ListFolder(folder), std::vector<std::string>{c.file});
      remove((folder + "/" + c.file).c_str());
    }
  }
}

// Device names are refused before anything is opened: -o CON wrote the
// picture into the console.
TEST(DeviceNames, AreRefusedOnStandardError) {
  for (const std::string name : {"CON", "nul", "aux.bmp", "COM1", "LPT1.jpg", "CONIN$", "x\\PRN"}) {
    SCOPED_TRACE(name);
    RunResult run = Pixnab({"-o", name, "0", "0", "9", "9"});
    EXPECT_EQ(run.text, "");
    std::string completed = name.find('.') == std::string::npos ? name + ".bmp" : name;
    EXPECT_EQ(WithoutCr(run.errors),
              "pixnab: can't write '" + completed + "': the name is a device's, not a file's\n");
    EXPECT_EQ(ListFolder(WorkDir()), std::vector<std::string>{});
  }
}

// --- Help and examples ------------------------------------------------------

TEST(Texts, HelpMatchesItsGoldenFile) {
  for (const std::vector<std::string>& args : cases::HelpArgs()) {
    SCOPED_TRACE("pixnab" + Joined(args));
    RunResult run = Pixnab(args);
    EXPECT_EQ(GoldenDiff("help.txt", run.text), "");
  }
}

TEST(Texts, ExamplesMatchTheirGoldenFileWithInputAtItsEnd) {
  for (const std::vector<std::string>& args : cases::ExamplesArgs()) {
    SCOPED_TRACE("pixnab" + Joined(args));
    RunOptions atEnd;
    atEnd.inputFromDevNull = true;
    RunResult run = Pixnab(args, atEnd);
    EXPECT_EQ(GoldenDiff("examples.txt", run.text), "");
  }
  // One Enter: the same pages, since a pipe does not echo it.
  RunOptions enter;
  enter.input = "\n";
  EXPECT_EQ(GoldenDiff("examples.txt", Pixnab({"-e"}, enter).text), "");
}

// --- The window list ----------------------------------------------------------

// The rows of a list: every line between the rule and the empty line.
std::vector<std::string> ListRows(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text), rows;
  bool inRows = false;
  for (const std::string& line : lines) {
    if (line == std::string(60, '-')) inRows = true;
    else if (inRows && line.empty()) break;
    else if (inRows) rows.push_back(line);
  }
  return rows;
}

// Only the rows of the given windows, in the order listed.
std::vector<std::string> RowsOf(const std::vector<std::string>& rows,
                                const std::vector<int32_t>& ids) {
  std::vector<std::string> picked;
  for (const std::string& row : rows) {
    for (int32_t id : ids) {
      if (row.rfind(Id(id) + "\t", 0) == 0) picked.push_back(row);
    }
  }
  return picked;
}

TEST(List, ShowsVisibleTitledWindowsInZOrderWithTheirIds) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({
      WindowLayout("E2E List One", {20, 20, 100, 60}, 0x111111),
      WindowLayout("E2E List Framed", {150, 20, 200, 120}, 0x222222, ";framed"),
      WindowLayout("E2E List Hidden", {400, 20, 100, 60}, 0x333333, ";hidden"),
      WindowLayout("", {520, 20, 100, 60}, 0x444444),
      WindowLayout("E2E List Minimised", {640, 20, 200, 100}, 0x555555, ";framed;minimized"),
      WindowLayout("E2E Caf\\xE9 Cr\\xE8me", {20, 300, 100, 60}, 0x666666),
      WindowLayout("E2E List Child", {5, 5, 20, 20}, 0x777777, ";child"),
      WindowLayout("E2E List One", {150, 300, 100, 60}, 0x888888),
  })) << windows.error();
  std::vector<int32_t> ids;
  for (size_t i = 0; i < 8; ++i) ids.push_back(windows.Id(i));

  RunResult run = Pixnab({"-l"});
  std::vector<std::string> lines = SplitLines(run.text);
  ASSERT_GE(lines.size(), 7u) << run.text;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"", "List of all available windows:", "", " WinID\t\t\tWindowname",
                                      std::string(60, '-')}));
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
            (std::vector<std::string>{"", "(*) screenshot is only possible with WinID"}));
  // Later windows are higher in the Z order. Hidden, untitled and child
  // windows have no row; no helper window is in front, so none is marked.
  EXPECT_EQ(RowsOf(ListRows(run.text), ids),
            (std::vector<std::string>{Id(ids[7]) + "\tE2E List One",
                                      Id(ids[5]) + "\tE2E Caf\xC3\xA9 Cr\xC3\xA8me",
                                      Id(ids[4]) + "\tE2E List Minimised",
                                      Id(ids[1]) + "\tE2E List Framed",
                                      Id(ids[0]) + "\tE2E List One"}));

  RunResult filtered = Pixnab({"-l", "LIST o"});
  EXPECT_EQ(SplitLines(filtered.text).at(1), "List of windows matches with 'LIST o':");
  EXPECT_EQ(ListRows(filtered.text),
            (std::vector<std::string>{Id(ids[7]) + "\tE2E List One", Id(ids[0]) + "\tE2E List One"}));
  // Letters beyond ASCII are matched as they are. The helper's title in
  // code page 1252 reaches pixnab, whose code page is UTF-8, as UTF-8.
  EXPECT_EQ(ListRows(Pixnab({"-l", "caf\xC3\xA9"}).text),
            (std::vector<std::string>{Id(ids[5]) + "\tE2E Caf\xC3\xA9 Cr\xC3\xA8me"}));
  EXPECT_EQ(ListRows(Pixnab({"-l", "CAF\xC3\x89"}).text), std::vector<std::string>{});
}

// The golden lists of the unit tests, with the handles of real windows.
std::string WithIds(std::string golden, const std::vector<int32_t>& ids) {
  std::vector<std::string> lines = SplitLines(golden);
  std::string out;
  size_t next = 0;
  bool inRows = false;
  for (const std::string& line : lines) {
    std::string row = line;
    if (line == std::string(60, '-')) inRows = true;
    else if (inRows && line.empty()) inRows = false;
    else if (inRows && next < ids.size()) row = Id(ids[next++]) + line.substr(line.find('\t'));
    out += row + "\n";
  }
  return out;
}

TEST(List, FilteredListsMatchTheGoldenFiles) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({
      WindowLayout("report.txt", {20, 20, 100, 60}, 0x101010),
      WindowLayout("report.txt", {150, 20, 100, 60}, 0x202020),
      WindowLayout("Report - Editor", {280, 20, 100, 60}, 0x303030),
  })) << windows.error();
  std::string golden = Golden("list_report.txt");
  std::string expected = WithIds(golden, {windows.Id(2), windows.Id(1), windows.Id(0)});
  EXPECT_EQ(Pixnab({"-l", "REPORT"}).text, expected);
  // The name may stand anywhere; the list ignores coordinates.
  EXPECT_EQ(Pixnab({"REPORT", "-l", "1", "2", "3", "4"}).text, expected);
  EXPECT_EQ(GoldenDiff("list_none.txt", Pixnab({"-l", "no such window"}).text), "");
}

// A hung window's title request times out; its title is then read as the
// system keeps it, so that it is listed and found by its title.
TEST(List, AHungWindowHoldsTheListUpAndHasItsRow) {
  TestWindows hung, normal;
  ASSERT_TRUE(hung.Start({WindowLayout("E2E Hung", {20, 400, 80, 60}, 0x990000, ";hung")}))
      << hung.error();
  ASSERT_TRUE(normal.Start({WindowLayout("E2E Answers", {200, 400, 80, 60}, 0x009900)}))
      << normal.error();
  RunResult run = Pixnab({"-l", "e2e"});
  EXPECT_EQ(RowsOf(ListRows(run.text), {hung.Id(0), normal.Id(0)}),
            (std::vector<std::string>{Id(normal.Id(0)) + "	E2E Answers",
                                      Id(hung.Id(0)) + "	E2E Hung"}));
  EXPECT_GE(run.seconds, 0.9);  // the 1000 ms time-out of the title request
  EXPECT_EQ(RowsOf(ListRows(Pixnab({"-l", "hung"}).text), {hung.Id(0)}),
            std::vector<std::string>{Id(hung.Id(0)) + "\tE2E Hung"});
  // A title search goes past it too.
  Pixnab({"answers"});
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/screen.bmp")) << bmp.error;
  EXPECT_EQ(bmp.Width(), 80);
  EXPECT_EQ(bmp.Pixel(40, 30), 0x009900u);
}

// A window that does not respond, under another: ShowWindow and
// SetWindowPos on it would wait until its thread pumps again (554 s seen),
// so pixnab brings it up with the calls that don't wait, captures it within
// its usual bounds and says so on standard error. The system calls a window
// hung once it has not looked at its messages for 5 s.
TEST(Hung, AHungTargetIsCapturedWithoutWaitingForItAndSaidSo) {
  TestWindows hung, cover;
  ASSERT_TRUE(hung.Start({WindowLayout("E2E Frozen", {20, 400, 80, 60}, 0x990000, ";hung")}))
      << hung.error();
  ASSERT_TRUE(cover.Start({WindowLayout("E2E Over Frozen", {0, 380, 160, 120}, 0x009900)}))
      << cover.error();
  HWND frozen = reinterpret_cast<HWND>(static_cast<intptr_t>(hung.Id(0)));
  for (double end = Now() + 20; !IsHungAppWindow(frozen) && Now() < end;) Pause(50);
  ASSERT_TRUE(IsHungAppWindow(frozen));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{Id(hung.Id(0))}, std::vector<std::string>{"-m", Id(hung.Id(0))}}) {
    SCOPED_TRACE(Joined(args));
    remove((WorkDir() + "/screen.bmp").c_str());
    RunResult run = Pixnab(args);
    EXPECT_LT(run.seconds, 10.0);
    EXPECT_NE(run.errors.find("' is not responding; the picture shows what covers it"),
              std::string::npos)
        << run.errors;
    BmpFile bmp;
    ASSERT_TRUE(bmp.Load(WorkDir() + "/screen.bmp")) << bmp.error;
  }
}

// --- Captures -------------------------------------------------------------------

// Counts the pixels of part that differ from whole at (x + dx, y + dy).
int Differences(const BmpFile& part, const BmpFile& whole, int dx, int dy) {
  int wrong = 0;
  for (int y = 0; y < part.Height(); ++y) {
    for (int x = 0; x < part.Width(); ++x) wrong += part.Pixel(x, y) != whole.Pixel(x + dx, y + dy);
  }
  return wrong;
}

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.Start({
        WindowLayout("E2E Capture Solid", solid_, 0x2468ac),
        WindowLayout("E2E Capture Pattern", pattern_, 0, ";pattern"),
    })) << windows_.error();
    Pixnab({});
    ASSERT_TRUE(desktop_.Load(WorkDir() + "/screen.bmp")) << desktop_.error;
  }
  BmpFile Written(const std::string& name) {
    BmpFile bmp;
    EXPECT_TRUE(bmp.Load(WorkDir() + "/" + name)) << bmp.error;
    return bmp;
  }
  void ExpectRegion(const BmpFile& bmp, int x, int y, int w, int h) {
    ASSERT_EQ(bmp.Width(), w);
    ASSERT_EQ(bmp.Height(), h);
    EXPECT_EQ(bmp.U32(2), bmp.bytes.size());
    EXPECT_EQ(Differences(bmp, desktop_, x, y), 0);
  }
  const Box solid_ = {100, 100, 200, 120}, pattern_ = {400, 300, 320, 240};
  TestWindows windows_;
  BmpFile desktop_;
};

TEST_F(Capture, AWindowByTitle) {
  EXPECT_EQ(Pixnab({"-o", "bytitle", "capture SOLID"}).text, "");
  BmpFile bmp = Written("bytitle.bmp");
  ASSERT_EQ(bmp.Width(), solid_.w);
  ASSERT_EQ(bmp.Height(), solid_.h);
  for (int y = 0; y < solid_.h; y += 7) {
    for (int x = 0; x < solid_.w; x += 3) ASSERT_EQ(bmp.Pixel(x, y), 0x2468acu) << x << "," << y;
  }
  Pixnab({"-o", "pattern.bmp", "Capture Pattern"});
  ExpectRegion(Written("pattern.bmp"), pattern_.x, pattern_.y, pattern_.w, pattern_.h);
}

TEST_F(Capture, AWindowById) {
  EXPECT_EQ(Pixnab({"-o", "byid", Id(windows_.Id(1))}).text, "");
  ExpectRegion(Written("byid.bmp"), pattern_.x, pattern_.y, pattern_.w, pattern_.h);
}

TEST_F(Capture, ARectangleOfAWindow) {
  Pixnab({"-o", "bytitle", "capture pattern", "10", "20", "110", "70"});
  ExpectRegion(Written("bytitle.bmp"), pattern_.x + 10, pattern_.y + 20, 100, 50);
  Pixnab({"-o", "byid", Id(windows_.Id(1)), "0", "0", "320", "1"});
  ExpectRegion(Written("byid.bmp"), pattern_.x, pattern_.y, 320, 1);
}

TEST_F(Capture, ARectangleOfTheDesktop) {
  Pixnab({"-o", "part", "30", "40", "730", "440"});
  ExpectRegion(Written("part.bmp"), 30, 40, 700, 400);
  // A name that finds nothing, with x1 not 0: the desktop area.
  Pixnab({"-o", "fallback", "NoSuchWindowAnywhere", "390", "290", "500", "400"});
  ExpectRegion(Written("fallback.bmp"), 390, 290, 110, 110);
}

// A framed window: the picture is the rectangle that -i reports, the client
// area has the window's colour where the system puts it, and the strip above
// it (the caption) is the system's drawing, not that colour.
TEST(FramedCapture, TheClientAreaIsWhereTheSystemPutsItAndTheCaptionAboveIt) {
  const uint32_t colour = 0x3399cc;
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("E2E Framed Capture", {150, 120, 360, 240}, colour,
                                          ";framed")}))
      << windows.error();
  HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(windows.Id(0)));
  RECT client = {};
  POINT origin = {0, 0};
  ASSERT_TRUE(GetClientRect(window, &client) && ClientToScreen(window, &origin));
  int left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(sscanf(Pixnab({"-i", Id(windows.Id(0))}).text.c_str(),
                   "\nLeft-Top Coordinates: %d, %d\nWidth : %d\nHeight: %d", &left, &top, &width,
                   &height),
            4);
  Pixnab({"-o", "framed", Id(windows.Id(0))});
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/framed.bmp")) << bmp.error;
  ASSERT_EQ(bmp.Width(), width);
  ASSERT_EQ(bmp.Height(), height);
  const int dx = origin.x - left, dy = origin.y - top;
  ASSERT_GT(dy, 0) << "no caption above the client area";
  ASSERT_LE(dx + client.right, width);
  ASSERT_LE(dy + client.bottom, height);
  int wrong = 0;
  for (int y = 2; y < client.bottom - 2; ++y) {
    for (int x = 2; x < client.right - 2; ++x) wrong += bmp.Pixel(dx + x, dy + y) != colour;
  }
  EXPECT_EQ(wrong, 0) << "client area pixels that are not the window's";
  int caption = 0;
  for (int y = 0; y < dy; ++y) {
    for (int x = dx; x < dx + client.right; ++x) caption += bmp.Pixel(x, y) == colour;
  }
  EXPECT_LT(caption, dy * client.right / 2) << "the caption strip is the client's colour";
}

// --- Geometry and showing windows ---------------------------------------------------

std::string Report(int left, int top, int width, int height) {
  return "\nLeft-Top Coordinates: " + std::to_string(left) + ", " + std::to_string(top) +
         "\nWidth : " + std::to_string(width) + "\nHeight: " + std::to_string(height) + "\n";
}

TEST(Info, ReportsAWindowsGeometry) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("E2E Info Popup", {123, 45, 321, 234}, 0x102030),
                             WindowLayout("E2E Info Framed", {500, 400, 300, 200}, 0, ";framed")}))
      << windows.error();
  EXPECT_EQ(Pixnab({"-i", "info popup"}).text, Report(123, 45, 321, 234));
  EXPECT_EQ(Pixnab({Id(windows.Id(0)), "-info"}).text, Report(123, 45, 321, 234));
  ProbeResult probe = Probe();
  ASSERT_TRUE(probe.Find(windows.Id(1)));
  const ProbedWindow& framed = *probe.Find(windows.Id(1));
  EXPECT_EQ(Pixnab({"-i", Id(windows.Id(1))}).text,
            Report(framed.left, framed.top, framed.right - framed.left, framed.bottom - framed.top));
  const Box screen = VirtualScreen();
  EXPECT_EQ(Pixnab({"-i"}).text, Report(screen.x, screen.y, screen.w, screen.h));
  EXPECT_EQ(Pixnab({"-i", "NoSuchWindowAnywhere"}).text, Report(screen.x, screen.y, screen.w, screen.h));
  EXPECT_EQ(ListFolder(WorkDir()), std::vector<std::string>{});
}

TEST(Show, BringsAWindowToTheFrontAndMaximisesItOnRequest) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({
      WindowLayout("E2E Show Back", {100, 100, 300, 200}, 0x0000aa, ";framed"),
      WindowLayout("E2E Show Minimised", {500, 150, 260, 180}, 0x00aa00, ";framed;minimized"),
      WindowLayout("E2E Show Front", {200, 150, 300, 200}, 0xaa0000, ";foreground"),
  })) << windows.error();
  int32_t back = windows.Id(0), minimised = windows.Id(1), front = windows.Id(2);
  ProbeResult before = Probe();
  ASSERT_EQ(before.foreground, front);
  ASSERT_LT(before.ZIndex(front), before.ZIndex(back));

  EXPECT_EQ(Pixnab({"-s", "show back", "-m"}).text, "");
  ProbeResult shown = Probe();
  EXPECT_EQ(shown.foreground, back);
  EXPECT_LT(shown.ZIndex(back), shown.ZIndex(front));
  ASSERT_TRUE(shown.Find(back));
  EXPECT_EQ(shown.Find(back)->style & WS_MAXIMIZE, 0u) << "-m after -s has no effect";

  EXPECT_EQ(Pixnab({"-s", Id(minimised)}).text, "");
  ProbeResult restored = Probe();
  ASSERT_TRUE(restored.Find(minimised));
  const ProbedWindow& r = *restored.Find(minimised);
  EXPECT_EQ(r.style & WS_MINIMIZE, 0u);
  EXPECT_EQ(restored.foreground, minimised);
  EXPECT_EQ(std::vector<int>({r.left, r.top, r.right, r.bottom}), std::vector<int>({500, 150, 760, 330}));

  EXPECT_EQ(Pixnab({"-m", "-s", Id(back)}).text, "");
  ProbeResult maximised = Probe();
  ASSERT_TRUE(maximised.Find(back));
  const ProbedWindow& m = *maximised.Find(back);
  EXPECT_NE(m.style & WS_MAXIMIZE, 0u);
  EXPECT_EQ(maximised.foreground, back);
  // The work area, framed.
  const Box work = WorkArea();
  EXPECT_LE(m.left, work.x);
  EXPECT_LE(m.top, work.y);
  EXPECT_GE(m.right, work.x + work.w);
  EXPECT_GE(m.bottom, work.y + work.h);
}

// --- The timer ------------------------------------------------------------------------

TEST(Timer, WritesCompleteNumberedFilesUntilInterrupted) {
  Process pixnab;
  ASSERT_TRUE(pixnab.Start(PixnabExe(), {"-t", "1", "-o", "tick"}, WorkDir(), true));
  ASSERT_TRUE(WaitForFile(WorkDir() + "/tick_0003.bmp", 15)) << "no third picture after 15 s";
  ASSERT_TRUE(pixnab.CtrlC());
  std::string line, output;
  while (pixnab.ReadLine(line, 5)) output += line + "\n";
  pixnab.Wait(10);
  EXPECT_EQ(output, "\nHit <Ctrl>+C or <Strg>+C to stop...\n");

  // A picture interrupted while it was written leaves at most its temporary
  // file, never a short picture.
  std::vector<std::string> files, others;
  for (const std::string& name : ListFolder(WorkDir())) {
    bool picture = name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
    (picture ? files : others).push_back(name);
  }
  EXPECT_LE(others.size(), 1u);
  for (const std::string& name : others) EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;
  ASSERT_GE(files.size(), 3u);
  for (size_t i = 0; i < files.size(); ++i) {
    char expected[32];
    snprintf(expected, sizeof expected, "tick_%04zu.bmp", i + 1);
    EXPECT_EQ(files[i], expected);
    BmpFile bmp;
    ASSERT_TRUE(bmp.Load(WorkDir() + "/" + files[i])) << bmp.error;
    EXPECT_EQ(bmp.U32(2), bmp.bytes.size()) << files[i];
    EXPECT_EQ(bmp.U32(10) + bmp.U32(34), bmp.bytes.size()) << files[i];
    EXPECT_EQ(bmp.Width(), VirtualScreen().w);
    EXPECT_EQ(bmp.Height(), VirtualScreen().h);
  }
}

// --- A real console -------------------------------------------------------------------

// The commands run in cmd in a console window of its own, after the gate has
// made the console the foreground window, as it is for a user who has just
// typed them.
// The console is the window the commands were typed in, not the window in
// front: after the first capture the captured window is in front, and the
// second capture by the same title in the same script still finds it.
TEST(Console, TwoCapturesByTitleInARowFromOneScript) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("E2E TwiceTarget", {640, 420, 140, 90}, 0x5a7d2c)}))
      << windows.error();
  std::string pixnab = PixnabExe();
  std::string script = HelperExe("gate") + " gate.txt && " + pixnab +
                       " -o x_1 twicetarget < NUL > first.txt & " + pixnab +
                       " -o x_2 twicetarget < NUL > second.txt & " + pixnab +
                       " -l twice < NUL > list.txt";
  RunResult run = RunInConsole(script);
  ASSERT_FALSE(run.timedOut);
  ASSERT_TRUE(FileExists(WorkDir() + "/gate.txt")) << "the gate did not run: " << run.errors;
  EXPECT_EQ(ReadFile(WorkDir() + "/first.txt"), "");
  EXPECT_EQ(ReadFile(WorkDir() + "/second.txt"), "");
  for (const char* name : {"x_1.bmp", "x_2.bmp"}) {
    BmpFile shot;
    ASSERT_TRUE(shot.Load(WorkDir() + "/" + name)) << name << ": " << shot.error;
    EXPECT_EQ(shot.Width(), 140);
    EXPECT_EQ(shot.Pixel(70, 45), 0x5a7d2cu) << name;
  }
  // The target is in front now, and not marked.
  std::string list = ReadFile(WorkDir() + "/list.txt");
  EXPECT_NE(list.find(Id(windows.Id(0)) + "\tE2E TwiceTarget\r\n"), std::string::npos) << list;
}

TEST(Console, IsMarkedInTheListAndNeverFoundByTitle) {
  TestWindows windows;
  ASSERT_TRUE(windows.Start({WindowLayout("PixnabConsole Twin", {700, 500, 150, 100}, 0x336699)}))
      << windows.error();
  std::string pixnab = PixnabExe();
  std::string script = "title PixnabConsoleOnly&& " + HelperExe("gate") +
                       " gate.txt && " + pixnab + " -l < NUL > list.txt && " + pixnab +
                       " ConsoleOnly < NUL > alone.txt && " + pixnab +
                       " -o twin pixnabconsole < NUL > twin.txt";
  RunResult run = RunInConsole(script);
  ASSERT_FALSE(run.timedOut);
  std::string gate = ReadFile(WorkDir() + "/gate.txt");
  ASSERT_EQ(gate.rfind("console=", 0), 0u) << "the gate did not run: " << run.errors;
  std::string console = SplitLines(gate).at(0).substr(8);
  if (!console.empty() && console.back() == '\r') console.pop_back();

  std::string raw = ReadFile(WorkDir() + "/list.txt");
  EXPECT_TRUE(HasCrLfLineEnds(raw));
  std::string list;
  for (char c : raw) {
    if (c != '\r') list += c;
  }
  std::vector<std::string> rows = ListRows(list);
  std::string text;
  for (const std::string& row : rows) text += row + "\n";
  ASSERT_FALSE(rows.empty()) << list;
  // The console is in front, first in the walk, and the only marked row.
  EXPECT_EQ(rows[0].rfind(console + "\tPixnabConsoleOnly", 0), 0u) << text;
  EXPECT_EQ(rows[0].substr(rows[0].size() - 4), " (*)") << text;
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].find("(*)"), std::string::npos) << rows[i];
  EXPECT_EQ(RowsOf(rows, {windows.Id(0)}),
            std::vector<std::string>{Id(windows.Id(0)) + "\tPixnabConsole Twin"});

  EXPECT_EQ(ReadFile(WorkDir() + "/alone.txt"),
            "\r\nCan't find unique window matches with 'consoleonly'\r\n");
  EXPECT_FALSE(FileExists(WorkDir() + "/screen.bmp"));
  // The console and the twin both match; without the console the twin is
  // the one window found.
  EXPECT_EQ(ReadFile(WorkDir() + "/twin.txt"), "");
  BmpFile twin;
  ASSERT_TRUE(twin.Load(WorkDir() + "/twin.bmp")) << twin.error;
  EXPECT_EQ(twin.Width(), 150);
  EXPECT_EQ(twin.Height(), 100);
  EXPECT_EQ(twin.Pixel(75, 50), 0x336699u);
}

}  // namespace
}  // namespace e2e
