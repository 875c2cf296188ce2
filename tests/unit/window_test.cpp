// Window services: the walk, the title test, the foreground window's
// exclusion, activation with its pauses, the geometry report and the list.
#include <algorithm>
#include <cstring>
#include <functional>

#include "support/layout.h"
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
  // The same hung window is waited for when the walk has to reach it, and
  // found by the title the system keeps for it.
  EXPECT_EQ(fake::HandleId(Find("hung")), fake::HandleId(fake::ZOrder().back()));
  EXPECT_EQ(fake::TitleTimeouts(), std::vector<DWORD>{kTitleTimeoutMs});
}

// The console is the window the program was started from, not the window in
// front: after a capture the captured window is in front, and the next
// capture of it in the same script finds it. Where a terminal hosts the
// console, its window is the console; without a console window the window
// in front stands for it.
TEST_F(WindowTest, TheConsoleIsTheWindowTheProgramWasStartedFrom) {
  struct Case {
    const char* situation;
    std::function<HWND(HWND report)> setUp;  // gives the window that stands for the console
  } cases[] = {
      {"its own typedIn window, the report in front",
       [](HWND report) {
         HWND typedIn = fake::AddWindow("C:\\WINDOWS\\system32\\cmd.exe - pixnab").IsConsole();
         fake::SetForeground(report);
         return typedIn;
       }},
      {"a typedIn a terminal hosts",
       [](HWND report) {
         HWND terminal = fake::AddWindow("Terminal - pixnab");
         fake::AddWindow("").Hidden().OwnedBy(terminal).IsConsole();
         fake::SetForeground(report);
         return terminal;
       }},
      {"no typedIn window: the window in front",
       [](HWND) { return static_cast<HWND>(fake::AddWindow("Terminal - pixnab").Foreground()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    fake::Reset();
    HWND report = fake::AddWindow("Report - Editor - pixnab").Rect(100, 50, 740, 530);
    HWND typedIn = c.setUp(report);
    EXPECT_EQ(ConsoleWindow(), typedIn);
    // Found also when it is in front; the typedIn's title matches too.
    EXPECT_EQ(Find("pixnab"), report);
    char everything[] = "";
    std::string list = test::Output([&] { ListWindows(everything); });
    EXPECT_NE(list.find(std::to_string(fake::HandleId(typedIn)) + "\t"), std::string::npos) << list;
    std::string marked = std::to_string(fake::HandleId(typedIn)) + "\t" +
                         fake::WindowModel(typedIn)->title + " (*)\n";
    EXPECT_NE(list.find(marked), std::string::npos) << list;
    EXPECT_EQ(list.find("Editor - pixnab (*)"), std::string::npos) << list;
  }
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

// Exactly 254 characters are read, with SMTO_NORMAL and its one-second
// time-out: of a 300-character title whose 255th character differs, the
// first 254 match and the 255th no longer does.
TEST_F(WindowTest, TitleReadAsksForExactly254CharactersWithSmtoNormal) {
  HWND window = fake::AddWindow(std::string(254, 'a') + "B" + std::string(45, 'a'));
  EXPECT_EQ(Find(std::string(254, 'a').c_str()), window);
  EXPECT_EQ(Find((std::string(254, 'a') + "b").c_str()), nullptr);
  const std::string request = "SendMessageTimeoutA " + std::to_string(fake::HandleId(window)) +
                              " " + std::to_string(WM_GETTEXT) + " 255 " +
                              std::to_string(SMTO_NORMAL) + " 1000";
  std::vector<std::string> ofWindow;
  for (const std::string& entry : fake::JournalOf("SendMessageTimeoutA")) {
    if (entry.compare(0, request.find(" 13 "), request, 0, request.find(" 13 ")) == 0) {
      ofWindow.push_back(entry);
    }
  }
  EXPECT_EQ(ofWindow, (std::vector<std::string>{request, request}));
}

// Titles are UTF-8: one cut at the 254-byte limit ends on a character
// boundary, and only A to Z fold.
TEST_F(WindowTest, Utf8TitlesAreCutOnACharacterBoundaryAndOnlyAsciiFolds) {
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // 3 x 3 bytes
  const std::string cyrillic = "\xD0\x9F\xD1\x80\xD0\xB8";                // 3 x 2 bytes
  struct Case {
    std::string title;
    size_t kept;  // bytes of the title read
  } cases[] = {
      {std::string(252, 'a') + japanese, 252},            // 254 would split the first one
      {std::string(251, 'a') + japanese, 254},            // one whole character fits
      {std::string(253, 'a') + cyrillic, 253},            // a 2-byte character cut after 1
      {std::string(252, 'a') + cyrillic, 254},
      {std::string(251, 'a') + "\xF0\x9F\x98\x80", 251},  // a 4-byte one cut after 3
      {std::string(250, 'a') + "\xF0\x9F\x98\x80", 254},
      {japanese + " - Notepad", japanese.size() + 10},   // short titles stay whole
  };
  for (const Case& c : cases) {
    BuildScene();
    HWND window = fake::AddWindow(c.title);
    TitleBuffers buffers;
    ReadWindowTitle(window, buffers);
    EXPECT_EQ(std::string(buffers.title), c.title.substr(0, c.kept)) << c.title.size();
  }
  // Under a single-byte code page every byte is a character.
  BuildScene();
  fake::SetCodePage(1252);
  HWND latin = fake::AddWindow(std::string(253, 'a') + "\xC3\xA9");
  TitleBuffers buffers;
  ReadWindowTitle(latin, buffers);
  EXPECT_EQ(strlen(buffers.title), 254u);

  fake::SetCodePage(65001);
  HWND notepad = fake::AddWindow(japanese + ".txt - Notepad");
  HWND russian = fake::AddWindow(cyrillic + ".txt - Notepad");
  HWND accented = fake::AddWindow("\xC3\x89T\xC3\x89.txt - Notepad");  // "ÉTÉ"
  EXPECT_EQ(Find(japanese.c_str()), notepad);
  EXPECT_EQ(Find(cyrillic.c_str()), russian);
  EXPECT_EQ(Find("\xC3\x89t\xC3\x89"), accented);  // the T folds, the É does not
  EXPECT_EQ(Find("\xC3\xA9t\xC3\xA9"), nullptr);
  fake::RemoveWindow(notepad);
  EXPECT_EQ(Find(japanese.c_str()), nullptr);  // never another window's title
}

// A window whose title request times out (hung) or fails has its title
// read as the system keeps it, which needs no answer from the window; in
// the program's code page, and empty only when that read fails too.
TEST_F(WindowTest, WindowWhoseTitleRequestFailsHasTheSystemsTitle) {
  struct Case {
    const char* situation;
    UINT codePage;
    const char* failing;  // the call made to fail, or ""
    std::string title;    // what the read gives
  } cases[] = {
      {"hung, UTF-8", 65001, "", "R\xC3\xA9port hung \xE6\x97\xA5"},
      {"hung, 1252", 1252, "", "R\xE9port hung ?"},
      {"no wide title either", 65001, "InternalGetWindowText", ""},
      {"no conversion", 65001, "WideCharToMultiByte", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    fake::Reset();
    fake::SetCodePage(c.codePage);
    HWND hung = fake::AddWindow("R\xC3\xA9port hung \xE6\x97\xA5").Hung();
    HWND broken = fake::AddWindow("Broken").TitleFails();
    if (c.failing[0] != '\0') fake::FailCall(c.failing);
    TitleBuffers buffers;
    ReadWindowTitle(hung, buffers);
    EXPECT_EQ(std::string(buffers.title), c.title);
    EXPECT_EQ(fake::TitleTimeouts(), std::vector<DWORD>{kTitleTimeoutMs});
    ReadWindowTitle(broken, buffers);
    EXPECT_EQ(std::string(buffers.title), c.failing[0] != '\0' ? "" : "Broken");
  }
  // Without the cleared buffer, a window with no title at all would repeat
  // the one read before it.
  fake::Reset();
  fake::AddWindow("Report one");
  fake::AddWindow("Report broken").TitleFails();
  fake::FailCall("InternalGetWindowText");
  EXPECT_NE(Find("report one"), nullptr);
  EXPECT_EQ(Find("broken"), nullptr);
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

// A wait may pass the time its rule gives by less than this: it polls in
// short steps, so a picture does not lag its window by much.
constexpr DWORD kWaitSlackMs = 50;

// The pauses come first, as they are; then the wait, in short polls, for as
// long as its rule asks: none for a window that is in front and painted
// already, else at least ruleMs and not a poll longer.
void ExpectPausesThenWait(const std::vector<DWORD>& pauses, DWORD ruleMs) {
  const std::vector<DWORD> all = fake::Pauses();
  ASSERT_GE(all.size(), pauses.size());
  EXPECT_EQ(std::vector<DWORD>(all.begin(), all.begin() + pauses.size()), pauses);
  DWORD waited = 0;
  for (size_t i = pauses.size(); i < all.size(); ++i) {
    EXPECT_LT(all[i], kWaitSlackMs);
    waited += all[i];
  }
  if (ruleMs == 0) {
    EXPECT_EQ(waited, 0u);
    return;
  }
  EXPECT_GE(waited, ruleMs);
  EXPECT_LT(waited, ruleMs + kWaitSlackMs);
}

TEST_F(WindowTest, ActivationRestoresActivatesMaximisesAndPauses) {
  struct Case {
    HWND WindowTest::*window;
    bool maximize;
    std::vector<int> shows;  // the ShowWindow commands, in order
    std::vector<DWORD> pauses;
    DWORD waitMs;  // a window that moved is left 250 ms to finish moving
  } cases[] = {
      {&WindowTest::editor, false, {}, {20}, 0},
      {&WindowTest::editor, true, {SW_SHOWMAXIMIZED}, {50, 20}, 250},
      {&WindowTest::text, false, {SW_SHOWNORMAL}, {50, 20}, 250},
      {&WindowTest::text, true, {SW_SHOWNORMAL, SW_SHOWMAXIMIZED}, {50, 50, 20}, 250},
  };
  for (const Case& c : cases) {
    BuildScene();
    HWND window = this->*c.window;
    SCOPED_TRACE(fake::WindowModel(window)->title + (c.maximize ? ", maximised" : ""));
    ActivateWindow(window, c.maximize);
    std::vector<std::string> shows;
    for (int command : c.shows) shows.push_back("ShowWindow " + Id(window) + " " + std::to_string(command));
    EXPECT_EQ(fake::JournalOf("ShowWindow"), shows);
    ExpectPausesThenWait(c.pauses, c.waitMs);
    EXPECT_EQ(fake::Foreground(), window);
    EXPECT_EQ(fake::ZOrder().front(), window);
    EXPECT_FALSE(fake::WindowModel(window)->minimized);
    EXPECT_EQ(fake::WindowModel(window)->maximized, c.maximize);
    EXPECT_EQ(fake::CallCount("SetWindowPos"), 0);
  }
}

// After the pauses the window is waited for until it is in front, has
// stopped moving and has painted, for about 1 s at most, and raised when
// activation left it below the others.
TEST_F(WindowTest, ActivationWaitsUntilTheWindowIsInFrontAndPainted) {
  struct Case {
    const char* name;
    std::function<void(fake::WindowBuilder)> make;  // on the target, behind the console
    bool coveredByTopmost;
    DWORD waitMs;   // the wait's time after the pauses
    bool raised;    // SetWindowPos(HWND_TOP) was called
    bool inFront;   // the foreground window at the top at the end
  } cases[] = {
      {"obeys", [](fake::WindowBuilder) {}, false, 0, false, true},
      {"a topmost window over it changes nothing", [](fake::WindowBuilder) {}, true, 0, false,
       true},
      {"not raised by the window manager",
       [](fake::WindowBuilder w) { w.Activates(fake::Activation::kStaysUnder); }, false, 50, true,
       true},
      {"refused the input", [](fake::WindowBuilder w) { w.Activates(fake::Activation::kRefused); },
       false, 1000, true, false},
      {"paints late", [](fake::WindowBuilder w) { w.PaintsAfter(120); }, false, 100, false, true},
      {"its child window paints late",
       [](fake::WindowBuilder w) { fake::WindowBuilder(GetWindow(w, GW_CHILD)).PaintsAfter(120); },
       false, 100, false, true},
      {"never paints", [](fake::WindowBuilder w) { w.PaintsAfter(60000); }, false, 1000, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BuildScene();
    fake::WindowBuilder(console).Rect(0, 0, 800, 600);
    if (c.coveredByTopmost) {
      fake::AddWindow("always on top").Rect(0, 0, 1024, 768).Topmost();
      SetForegroundWindow(console);
    }
    c.make(fake::WindowBuilder(editor));
    fake::ClearJournal();
    ActivateWindow(editor, false);
    ExpectPausesThenWait({20}, c.waitMs);
    EXPECT_EQ(fake::CallCount("SetWindowPos"), c.raised ? 1 : 0);
    if (c.raised) {
      EXPECT_EQ(fake::JournalOf("SetWindowPos"),
                std::vector<std::string>{"SetWindowPos " + Id(editor) + " 0 0 0 0 0 3"});
    }
    EXPECT_EQ(fake::Foreground() == editor, c.inFront);
    std::vector<HWND> order = fake::ZOrder();
    EXPECT_EQ(order[c.coveredByTopmost ? 1 : 0], editor);
  }
}

// A restore that animates: the rectangle keeps changing for 300 ms after the
// restore, and the wait ends 250 ms after it last changed.
TEST_F(WindowTest, ActivationWaitsForAMovingRectangleToSettle) {
  fake::WindowBuilder(text).SettlesAfter(300);
  fake::WindowModel(text);
  ActivateWindow(text, false);
  RECT rect;
  ASSERT_TRUE(GetWindowRect(text, &rect));
  const fake::Window* window = fake::WindowModel(text);
  EXPECT_EQ(rect.left, window->normalRect.left);
  EXPECT_EQ(rect.bottom, window->normalRect.bottom);
  // 70 ms of pauses, then the wait until 250 ms have passed without a
  // change after the last one at 300 ms.
  EXPECT_GE(fake::Clock(), 300u + 250u);
  EXPECT_LT(fake::Clock(), 300u + 250u + kWaitSlackMs);
  ExpectPausesThenWait({50, 20}, 300 + 250 - 70);
}

TEST_F(WindowTest, TheWaitEndsAtItsBoundAlsoWhenTheClockWrapsOrFails) {
  for (uint32_t start : {0u, 0xFFFFFF00u}) {
    BuildScene();
    fake::WindowBuilder(editor).Activates(fake::Activation::kRefused);
    fake::SetClock(start);
    ActivateWindow(editor, false);
    SCOPED_TRACE(start);
    EXPECT_GE(fake::Clock() - start, 20u + 1000u);
    EXPECT_LT(fake::Clock() - start, 20u + 1000u + kWaitSlackMs);
  }
  // A clock that stands still: the number of polls still ends the wait at
  // about its bound.
  BuildScene();
  fake::WindowBuilder(editor).Activates(fake::Activation::kRefused);
  fake::FailCall("GetTickCount");
  ActivateWindow(editor, false);
  ExpectPausesThenWait({20}, 1000);
}

// The time the window manager takes over the requests counts against the
// same bound: a window it refuses after 800 ms is waited for only the rest.
TEST_F(WindowTest, TheWindowManagersTimeCountsAgainstTheSameBound) {
  for (DWORD takes : {0u, 800u, 1500u}) {
    SCOPED_TRACE(takes);
    BuildScene();
    fake::WindowBuilder(editor).Activates(fake::Activation::kRefused);
    // Only the first request: the ways past the lock ask again.
    fake::OnCall("SetForegroundWindow", [takes](int call) {
      if (call == 1) fake::SetClock(fake::Clock() + takes);
    });
    const uint32_t start = fake::Clock();
    EXPECT_EQ(ActivateWindow(editor, false), ActivationResult::kNotInFront);
    fake::OnCall("SetForegroundWindow", nullptr);
    uint32_t took = fake::Clock() - start;
    EXPECT_GE(took, 20u + std::max<DWORD>(takes, 1000u));
    EXPECT_LT(took, 20u + std::max<DWORD>(takes, 1000u) + kWaitSlackMs);
  }
}

// Natively every request waits for the window manager, and the next one as
// long again: a restore, or an activation that leaves the window under the
// others, may take the whole bound. Only with time left is the next request
// made (the activation after the restore, the raise after the activation),
// and the wait stays within its bound.
TEST_F(WindowTest, NoFurtherRequestOnceTheRequestsTookTheBound) {
  struct Case {
    HWND WindowTest::*window;
    const char* slow;  // the request that takes its time
    DWORD takes;
    const char* next;  // the request that would follow it
  } cases[] = {
      {&WindowTest::editor, "SetForegroundWindow", 400, "SetWindowPos"},
      {&WindowTest::editor, "SetForegroundWindow", 1000, "SetWindowPos"},
      {&WindowTest::text, "ShowWindow", 400, "SetForegroundWindow"},
      {&WindowTest::text, "ShowWindow", 1000, "SetForegroundWindow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slow) + " " + std::to_string(c.takes));
    BuildScene();
    fake::WindowBuilder(console).Rect(0, 0, 800, 600);
    fake::WindowBuilder(editor).Activates(fake::Activation::kStaysUnder);
    DWORD takes = c.takes;
    fake::OnCall(c.slow, [takes](int) { fake::SetClock(fake::Clock() + takes); });
    fake::OnCall("SetWindowPos", [](int) { fake::SetClock(fake::Clock() + 100); });
    const uint32_t start = fake::Clock();
    ActivationResult result = ActivateWindow(this->*c.window, false);
    fake::OnCall(c.slow, nullptr);
    fake::OnCall("SetWindowPos", nullptr);
    bool asked = c.takes < 1000;
    EXPECT_EQ(fake::CallCount(c.next), asked ? 1 : 0);
    EXPECT_EQ(result, asked ? ActivationResult::kInFront : ActivationResult::kNotInFront);
    EXPECT_LT(fake::Clock() - start, 20u + 50u + 1000u + kWaitSlackMs);
  }
}

// The null handle and the desktop window change no window: bringing the
// desktop to the front would take the input away from the user's window.
TEST_F(WindowTest, ActivatingNoWindowOrTheDesktopOnlyPauses) {
  for (HWND window : {static_cast<HWND>(nullptr), fake::DesktopWindow()}) {
    BuildScene();
    ActivateWindow(window, false);
    EXPECT_EQ(fake::Pauses(), std::vector<DWORD>{20});
    ActivateWindow(window, true);
    EXPECT_EQ(fake::Pauses(), (std::vector<DWORD>{20, 50, 20}));
    EXPECT_EQ(fake::Foreground(), console);
    EXPECT_EQ(fake::ZOrder().front(), console);
    EXPECT_EQ(fake::JournalOf({"ShowWindow", "SetActiveWindow", "SetForegroundWindow",
                               "SetWindowPos"}),
              std::vector<std::string>{});
  }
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
    EXPECT_EQ(test::Output([&] { EXPECT_TRUE(QueryWindowRect(window, rect)); }), "");
    EXPECT_EQ(rect.right, c.rect.right);
    EXPECT_EQ(test::Output([&] { EXPECT_TRUE(ReportWindowRect(window)); }), c.report);
  }
}

TEST_F(WindowTest, NullHandleReadsTheDesktopAndAClosedWindowFails) {
  fake::SetDisplay(800, 600, 32);
  RECT rect = {1, 2, 3, 4};
  EXPECT_EQ(test::Output([&] { ReportWindowRect(nullptr); }),
            "\nLeft-Top Coordinates: 0, 0\nWidth : 800\nHeight: 600\n");
  EXPECT_TRUE(QueryWindowRect(nullptr, rect));
  EXPECT_EQ(rect.right, 800);
  fake::RemoveWindow(editor);
  EXPECT_EQ(test::Output([&] { EXPECT_FALSE(ReportWindowRect(editor)); }), "");
  EXPECT_FALSE(QueryWindowRect(editor, rect));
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
  // A title in code page 1252, where every byte is a character.
  fake::SetCodePage(1252);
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

// A title is any bytes another program chose. Shown, it is one line of
// text: control characters and DEL as '?', ill-formed UTF-8 as U+FFFD; so
// the list has exactly one row for its window. The search still sees the
// title's own bytes.
TEST_F(WindowTest, TitlesShowAsOneLineOfTextAndAreSearchedByTheirOwnBytes) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string title;
    std::string shown;
    std::string search;
  } cases[] = {
      {"esc\x1b]0;PWNED\x07\x1b[31mRED\r\n4242424\tFORGED LINE",
       "esc?]0;PWNED??[31mRED??4242424?FORGED LINE", "\r\n4242424\t"},
      {"bell\x07 and del\x7f", "bell? and del?", "del\x7f"},
      {"stray \xff byte", "stray " + r + " byte", "\xff"},
      {"overlong \xC0\xAF slash", "overlong " + r + r + " slash", "\xC0\xAF"},
      {"surrogate \xED\xA0\x80!", "surrogate " + r + r + r + "!", "\xED\xA0\x80"},
      {"past the end \xF4\x90\x80\x80", "past the end " + r + r + r + r, "\xF4\x90"},
      {"begun \xE2\x82 only", "begun " + r + " only", "\xE2\x82 "},
      {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x9C\x93 \xF0\x9F\x98\x80",
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x9C\x93 \xF0\x9F\x98\x80", "\xE2\x9C\x93"},
      // Each bad byte shown as three: as many as fit in 254 bytes, whole.
      {std::string(254, '\xff'), [&] {
         std::string shown;
         for (int n = 0; n < 84; ++n) shown += r;
         return shown;
       }(), "\xff\xff"},
  };
  char all[] = "";
  const size_t rowsBefore = support::SplitLines(test::Output([&] { ListWindows(all); })).size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    BuildScene();
    HWND window = fake::AddWindow(c.title);
    std::vector<std::string> lines = support::SplitLines(test::Output([&] { ListWindows(all); }));
    EXPECT_EQ(lines.size(), rowsBefore + 1);
    std::vector<std::string> rows;
    for (const std::string& line : lines) {
      if (line.rfind(Id(window) + "\t", 0) == 0) rows.push_back(line);
    }
    EXPECT_EQ(rows, std::vector<std::string>{Id(window) + "\t" + c.shown});
    EXPECT_EQ(Find(c.search.c_str()), window);
  }
}

}  // namespace
