// Window services: the walk, the title test, the foreground window's
// exclusion, activation with its pauses, the geometry report and the list.
#include <cstring>

#include "test_support.h"
#include "windows/window_list.h"
#include "windows/window_lookup.h"

namespace {

std::string Id(HWND window) { return std::to_string(fake::HandleId(window)); }

// A console in front, an editor and a text file behind it, one of them
// minimised, a hidden window, a window without a title and a child window.
class WindowTest : public test::DesktopTest {
 public:
  void SetUp() override {
    test::DesktopTest::SetUp();
    BuildScene();
  }

  void BuildScene() {
    fake::Reset();
    console = fake::AddWindow("C:\\WINDOWS\\system32\\cmd.exe").Foreground();
    editor = fake::AddWindow("Report - Editor").Rect(100, 50, 740, 530);
    text = fake::AddWindow("report.txt").Minimized();
    hidden = fake::AddWindow("Hidden report").Hidden();
    untitled = fake::AddWindow("");
    child = fake::AddChildWindow(editor, "Report child");
  }

  HWND Find(const char* pattern) {
    std::vector<char> copy(pattern, pattern + strlen(pattern) + 1);
    return FindWindowByTitle(copy.data());
  }

  HWND console, editor, text, hidden, untitled, child;
};

TEST_F(WindowTest, TitleSearchFindsExactlyOneWindowOtherThanTheForeground) {
  struct Case {
    const char* pattern;
    HWND WindowTest::*expected;  // null member: no window
  } cases[] = {
      {"REPORT", nullptr},               // editor and report.txt
      {"editor", &WindowTest::editor},
      {"report.", &WindowTest::text},     // a minimised window is visible
      {"cmd.exe", nullptr},              // the foreground window is never found
      {"hidden", nullptr},
      {"child", nullptr},
      {"", nullptr},                     // every titled window but the console
      {"report - editorx", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("pattern '") + c.pattern + "'");
    EXPECT_EQ(Find(c.pattern), c.expected ? this->*c.expected : nullptr);
  }
}

// Two matches settle the answer: a hung window further down is never asked
// for its title, so the search does not wait out its time-out.
TEST_F(WindowTest, SearchStopsAtTheSecondMatch) {
  fake::AddWindow("report hung").Hung();
  EXPECT_EQ(Find("report"), nullptr);  // "Report - Editor" and "report.txt"
  EXPECT_TRUE(fake::TitleTimeouts().empty());
  // The same hung window is waited for when the walk has to reach it.
  EXPECT_EQ(Find("hung"), nullptr);
  EXPECT_EQ(fake::TitleTimeouts(), std::vector<DWORD>{kTitleTimeoutMs});
}

TEST_F(WindowTest, ForegroundWindowIsSkippedButAnotherMatchCounts) {
  fake::AddWindow("cmd.exe - second");
  EXPECT_EQ(fake::HandleId(Find("CMD.EXE")), fake::HandleId(fake::ZOrder().back()));
}

TEST_F(WindowTest, EmptyPatternNeedsExactlyOneOtherTitledWindow) {
  fake::Reset();
  HWND front = fake::AddWindow("front").Foreground();
  fake::AddWindow("");
  HWND only = fake::AddWindow("only");
  (void)front;
  EXPECT_EQ(Find(""), only);
}

TEST_F(WindowTest, PatternIsLowercasedInPlaceAndOnlyAsciiFolds) {
  char pattern[] = "NotePad";
  FindWindowByTitle(pattern);
  EXPECT_STREQ(pattern, "notepad");
  HWND accented = fake::AddWindow("Caf\xC9 Menu");
  EXPECT_EQ(Find("CAF\xC9"), accented);
  EXPECT_EQ(Find("caf\xE9"), nullptr);  // 0xC9 and 0xE9 are not folded
}

TEST_F(WindowTest, LongTitlesAreTestedByTheirFirst254Characters) {
  std::string title = std::string(254, 'a') + "TAIL";
  HWND window = fake::AddWindow(title);
  EXPECT_EQ(Find(std::string(250, 'a').c_str()), window);
  EXPECT_EQ(Find("tail"), nullptr);
}

TEST_F(WindowTest, WindowWhoseTitleRequestFailsHasNoTitle) {
  fake::Reset();
  fake::AddWindow("Report one");
  HWND hung = fake::AddWindow("Report hung").Hung();
  fake::AddWindow("Report broken").TitleFails();
  (void)hung;
  // Without the cleared buffer, the hung window would repeat "Report one".
  EXPECT_NE(Find("report one"), nullptr);
  EXPECT_EQ(fake::TitleTimeouts(), std::vector<DWORD>{1000});
  EXPECT_EQ(Find("hung"), nullptr);
}

TEST_F(WindowTest, ValidIdsAreVisibleTopLevelWindows) {
  EXPECT_TRUE(IsValidWindowId(fake::HandleId(console)));
  EXPECT_TRUE(IsValidWindowId(fake::HandleId(untitled)));
  EXPECT_TRUE(IsValidWindowId(fake::HandleId(text)));
  EXPECT_FALSE(IsValidWindowId(fake::HandleId(hidden)));
  EXPECT_FALSE(IsValidWindowId(fake::HandleId(child)));
  EXPECT_FALSE(IsValidWindowId(746312));
}

TEST_F(WindowTest, WalkSeesEveryWindowAlsoWithoutAForegroundWindow) {
  fake::SetForeground(nullptr);
  EXPECT_TRUE(IsValidWindowId(fake::HandleId(editor)));
  EXPECT_EQ(Find("editor"), editor);
}

TEST_F(WindowTest, ActivationRestoresActivatesMaximisesAndPauses) {
  struct Case {
    HWND WindowTest::*window;
    bool maximize;
    std::vector<int> shows;  // the ShowWindow commands, in order
    std::vector<DWORD> pauses;
  } cases[] = {
      {&WindowTest::editor, false, {}, {20}},
      {&WindowTest::editor, true, {SW_SHOWMAXIMIZED}, {50, 20}},
      {&WindowTest::text, false, {SW_SHOWNORMAL}, {50, 20}},
      {&WindowTest::text, true, {SW_SHOWNORMAL, SW_SHOWMAXIMIZED}, {50, 50, 20}},
  };
  for (const Case& c : cases) {
    BuildScene();
    HWND window = this->*c.window;
    SCOPED_TRACE(fake::WindowModel(window)->title + (c.maximize ? ", maximised" : ""));
    ActivateWindow(window, c.maximize);
    std::vector<std::string> shows;
    for (int command : c.shows) shows.push_back("ShowWindow " + Id(window) + " " + std::to_string(command));
    EXPECT_EQ(fake::JournalOf("ShowWindow"), shows);
    EXPECT_EQ(fake::Pauses(), c.pauses);
    EXPECT_EQ(fake::Foreground(), window);
    EXPECT_EQ(fake::ZOrder().front(), window);
    EXPECT_FALSE(fake::WindowModel(window)->minimized);
    EXPECT_EQ(fake::WindowModel(window)->maximized, c.maximize);
  }
}

TEST_F(WindowTest, ActivatingNoWindowOnlyPauses) {
  ActivateWindow(nullptr, false);
  EXPECT_EQ(fake::Pauses(), std::vector<DWORD>{20});
  ActivateWindow(nullptr, true);
  EXPECT_EQ(fake::Pauses(), (std::vector<DWORD>{20, 50, 20}));
  EXPECT_EQ(fake::Foreground(), console);
}

TEST_F(WindowTest, GeometryReport) {
  struct Case {
    RECT rect;
    const char* report;
  } cases[] = {
      {{0, 0, 1024, 768}, "\nLeft-Top Coordinates: 0, 0\nWidth : 1024\nHeight: 768\n"},
      {{-32000, -32000, -31840, -31972}, "\nWindow is minimized (TASKBAR)\n"},
      {{-31000, -32000, -30000, -31000},
       "\nLeft-Top Coordinates: -31000, -32000\nWidth : 1000\nHeight: 1000\n"},
      {{-32000, 5, -31000, 6}, "\nLeft-Top Coordinates: -32000, 5\nWidth : 1000\nHeight: 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    HWND window = fake::AddWindow("geometry").Rect(c.rect.left, c.rect.top, c.rect.right,
                                                   c.rect.bottom);
    RECT rect;
    EXPECT_EQ(test::Output([&] { EXPECT_TRUE(QueryWindowRect(window, rect, true)); }), c.report);
    EXPECT_EQ(rect.right, c.rect.right);
  }
}

TEST_F(WindowTest, NullHandleReadsTheDesktopAndAClosedWindowFails) {
  fake::SetDisplay(800, 600, 32);
  RECT rect = {1, 2, 3, 4};
  EXPECT_EQ(test::Output([&] { QueryWindowRect(nullptr, rect, true); }),
            "\nLeft-Top Coordinates: 0, 0\nWidth : 800\nHeight: 600\n");
  fake::RemoveWindow(editor);
  EXPECT_EQ(test::Output([&] { EXPECT_FALSE(QueryWindowRect(editor, rect, true)); }), "");
}

// The list's golden files name the handles, so this scene picks them.
TEST_F(WindowTest, ListMatchesItsGoldenFiles) {
  fake::Reset();
  fake::AddWindow("Report - Editor", WindowFromId(197114));
  fake::AddWindow("C:\\WINDOWS\\system32\\cmd.exe", WindowFromId(131334)).Foreground();
  fake::AddWindow("report.txt", WindowFromId(65922)).Minimized();
  fake::AddWindow("report.txt", WindowFromId(328054));  // the same title twice: two rows
  fake::AddWindow("Hidden report", WindowFromId(65890)).Hidden();
  fake::AddWindow("", WindowFromId(65900));
  fake::AddWindow("100% done \xE9t\xE9", WindowFromId(2147483646));
  struct Case {
    const char* filter;
    const char* golden;
  } cases[] = {
      {"", "list_all.txt"},
      {"REPORT", "list_report.txt"},
      {"no such window", "list_none.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    std::vector<char> filter(c.filter, c.filter + strlen(c.filter) + 1);
    std::string listed = test::Output([&] { ListWindows(filter.data()); });
    EXPECT_EQ(listed, test::Golden(c.golden));
  }
  // Without a foreground window nothing is marked, and every window is
  // still listed.
  fake::SetForeground(nullptr);
  char all[] = "";
  std::string unmarked = test::Golden("list_all.txt");
  unmarked.erase(unmarked.find(" (*)"), 4);
  EXPECT_EQ(test::Output([&] { ListWindows(all); }), unmarked);
}

}  // namespace
