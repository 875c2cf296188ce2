// The fake desktop itself: the other tests trust its window manager, its
// GDI, its files and its journal, so these check them against what Windows
// (and Wine) do.
#include "platform/fake/fake_desktop.h"
#include "support/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

class FakeDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { fake::Reset(); }
  void TearDown() override { fake::Reset(); }
};

std::string Title(HWND window, WPARAM limit = 255) {
  char buffer[512];
  memset(buffer, 'x', sizeof buffer);
  buffer[sizeof buffer - 1] = '\0';
  SendMessageTimeoutA(window, WM_GETTEXT, limit, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL,
                      1000, nullptr);
  return buffer;
}

std::vector<HWND> Walk(HWND from) {
  std::vector<HWND> windows;
  for (HWND w = GetWindow(from, GW_HWNDFIRST); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    windows.push_back(w);
  }
  return windows;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---- Windows ---------------------------------------------------------------

TEST_F(FakeDesktopTest, WindowsStandInZOrderAndTheWalkSeesTopLevelWindowsOnly) {
  HWND a = fake::AddWindow("A");
  HWND b = fake::AddWindow("B");
  HWND c = fake::AddWindow("C");
  HWND child1 = fake::AddChildWindow(b, "B1");
  HWND child2 = fake::AddChildWindow(b, "B2");

  for (HWND w : {a, b, c, child1, child2}) EXPECT_GT(fake::HandleId(w), 65000);
  EXPECT_NE(fake::DesktopWindow(), a);
  EXPECT_EQ(fake::ZOrder(), (std::vector<HWND>{a, b, c}));
  EXPECT_EQ(Walk(c), (std::vector<HWND>{a, b, c}));
  EXPECT_EQ(GetWindow(fake::DesktopWindow(), GW_CHILD), a);
  EXPECT_EQ(GetWindow(b, GW_CHILD), child1);
  EXPECT_EQ(GetWindow(a, GW_CHILD), nullptr);
  EXPECT_EQ(Walk(child2), (std::vector<HWND>{child1, child2}));
  EXPECT_EQ(GetWindow(nullptr, GW_HWNDFIRST), nullptr);
  EXPECT_EQ(GetWindow(reinterpret_cast<HWND>(0x7777), GW_HWNDNEXT), nullptr);

  fake::RemoveWindow(b);  // its children go with it
  EXPECT_EQ(Walk(a), (std::vector<HWND>{a, c}));
  EXPECT_EQ(fake::WindowModel(child1), nullptr);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), nullptr);
}

TEST_F(FakeDesktopTest, ForegroundRaisesAndActiveWindowIsTracked) {
  HWND a = fake::AddWindow("A");
  HWND b = fake::AddWindow("B").Foreground();
  HWND child = fake::AddChildWindow(a, "child");
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_EQ(fake::ZOrder(), (std::vector<HWND>{a, b}));  // the set-up leaves the order alone

  EXPECT_EQ(SetActiveWindow(a), nullptr);
  EXPECT_EQ(SetActiveWindow(b), a);
  EXPECT_EQ(SetActiveWindow(child), nullptr);
  EXPECT_EQ(SetActiveWindow(reinterpret_cast<HWND>(0x4444)), nullptr);

  EXPECT_EQ(SetForegroundWindow(child), FALSE);
  EXPECT_EQ(SetForegroundWindow(nullptr), FALSE);
  EXPECT_EQ(SetForegroundWindow(b), TRUE);
  EXPECT_EQ(fake::ZOrder(), (std::vector<HWND>{b, a}));
  HWND c = fake::AddWindow("C");
  EXPECT_EQ(SetForegroundWindow(c), TRUE);
  EXPECT_EQ(GetForegroundWindow(), c);
  EXPECT_EQ(fake::ZOrder(), (std::vector<HWND>{c, b, a}));
  EXPECT_EQ(SetActiveWindow(b), c);

  fake::RemoveWindow(c);
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  EXPECT_EQ(SetForegroundWindow(c), FALSE);
  fake::SetForeground(b);
  EXPECT_EQ(fake::Foreground(), b);
}

TEST_F(FakeDesktopTest, ActivationKindsRaisingAndTopmostWindows) {
  HWND pinned = fake::AddWindow("pinned").Topmost();
  HWND front = fake::AddWindow("front").Foreground();
  HWND under = fake::AddWindow("under").Activates(fake::Activation::kStaysUnder);
  HWND locked = fake::AddWindow("locked").Activates(fake::Activation::kRefused);
  EXPECT_EQ(GetWindowLongA(pinned, GWL_EXSTYLE), WS_EX_TOPMOST);
  EXPECT_EQ(GetWindowLongA(front, GWL_EXSTYLE), 0);

  EXPECT_EQ(SetForegroundWindow(locked), FALSE);
  EXPECT_EQ(fake::Foreground(), front);
  EXPECT_EQ(SetForegroundWindow(under), TRUE);
  EXPECT_EQ(fake::Foreground(), under);
  EXPECT_EQ(fake::ZOrder(), (std::vector<HWND>{pinned, front, under, locked}));
  // Raising keeps the topmost window above; SetWindowPos needs no input.
  EXPECT_EQ(SetWindowPos(locked, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), TRUE);
  EXPECT_EQ(SetWindowPos(under, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE), TRUE);
  EXPECT_EQ(fake::ZOrder(), (std::vector<HWND>{pinned, under, locked, front}));
  EXPECT_EQ(fake::Foreground(), under);
  EXPECT_EQ(SetForegroundWindow(front), TRUE);
  EXPECT_EQ(fake::ZOrder().front(), pinned);
  EXPECT_EQ(SetWindowPos(fake::DesktopWindow(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE), FALSE);
}

TEST_F(FakeDesktopTest, TheClockPaintingAndSettlingFollowThePauses) {
  EXPECT_EQ(GetTickCount(), 0u);
  Sleep(30);
  EXPECT_EQ(GetTickCount(), 30u);
  HWND slow = fake::AddWindow("slow").Rect(10, 10, 110, 60).Minimized().PaintsAfter(40).SettlesAfter(100);
  HWND hung = fake::AddWindow("hung").Hung();
  EXPECT_EQ(GetUpdateRect(slow, nullptr, FALSE), FALSE);  // nothing to paint yet
  ShowWindow(slow, SW_SHOWNORMAL);
  RECT r;
  GetWindowRect(slow, &r);
  EXPECT_EQ(r.left, -32000);  // on its way from the parking place
  EXPECT_NE(GetUpdateRect(slow, nullptr, FALSE), FALSE);
  Sleep(40);
  EXPECT_EQ(GetUpdateRect(slow, nullptr, FALSE), FALSE);
  Sleep(10);
  GetWindowRect(slow, &r);
  EXPECT_EQ(r.left, -15995);  // half-way
  Sleep(50);
  GetWindowRect(slow, &r);
  EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
            std::vector<LONG>({10, 10, 110, 60}));
  // A hung window's time-out takes its time (SMTO_ABORTIFHUNG gives up at
  // once) and it never paints.
  SendMessageTimeoutA(hung, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 300, nullptr);
  EXPECT_EQ(GetTickCount(), 130u);
  SendMessageTimeoutA(hung, WM_NULL, 0, 0, SMTO_NORMAL, 300, nullptr);
  EXPECT_EQ(GetTickCount(), 430u);
  SetWindowPos(hung, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
  Sleep(5000);
  EXPECT_EQ(SendMessageTimeoutA(hung, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 300, nullptr), 0);
  EXPECT_EQ(GetTickCount(), 5430u);
  // The clock wraps as the real one.
  fake::SetClock(0xFFFFFFF0u);
  Sleep(0x20);
  EXPECT_EQ(GetTickCount(), 0x10u);
}

// ---- The rules of a real Windows desktop -----------------------------------

// DwmGetWindowAttribute as the program reaches it: through the loader.
using DwmAttributeCall = HRESULT(WINAPI*)(HWND, DWORD, PVOID, DWORD);

DwmAttributeCall LoadDwm() {
  HMODULE dwm = LoadLibraryExA("dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (dwm == nullptr || GetModuleHandleA("DWMAPI.DLL") != dwm) return nullptr;
  FARPROC call = GetProcAddress(dwm, "DwmGetWindowAttribute");
  EXPECT_EQ(GetProcAddress(dwm, "DwmSetWindowAttribute"), nullptr);
  return reinterpret_cast<DwmAttributeCall>(reinterpret_cast<void (*)()>(call));
}

TEST_F(FakeDesktopTest, DwmapiGivesTheVisibleFrameAndTheCloakOrWhatWineGives) {
  struct Case {
    fake::Dwm dwm;
    bool loads;
    HRESULT framed;   // DWMWA_EXTENDED_FRAME_BOUNDS's answer
    RECT frame;       // of a window at (100,50)-(300,250) with borders 7, 0, 7, 7
    HRESULT cloaked;  // DWMWA_CLOAKED's answer
    DWORD cloak;
  } cases[] = {
      {fake::Dwm::kWindows, true, S_OK, {107, 50, 293, 243}, S_OK, DWM_CLOAKED_SHELL},
      {fake::Dwm::kWine, true, E_NOTIMPL, {0, 0, 0, 0}, E_NOTIMPL, 77},
      {fake::Dwm::kMissing, false, 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.dwm));
    fake::Reset();
    fake::SetDwm(c.dwm);
    HWND w = fake::AddWindow("w").Rect(100, 50, 300, 250).VisibleFrame(7, 0, 7, 7).Cloaked();
    EXPECT_EQ(GetModuleHandleA("dwmapi.dll"), nullptr);  // not loaded yet
    DwmAttributeCall get = LoadDwm();
    ASSERT_EQ(get != nullptr, c.loads);
    if (!c.loads) {
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
      continue;
    }
    RECT frame = {0, 0, 0, 0};
    EXPECT_EQ(get(w, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame), c.framed);
    EXPECT_TRUE(SameRect(frame, c.frame));
    DWORD cloak = 77;
    EXPECT_EQ(get(w, DWMWA_CLOAKED, &cloak, sizeof cloak), c.cloaked);
    EXPECT_EQ(cloak, c.cloak);
    EXPECT_EQ(get(w, DWMWA_CLOAKED, &cloak, 2), c.dwm == fake::Dwm::kWine ? E_NOTIMPL : E_INVALIDARG);
    EXPECT_EQ(get(nullptr, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame),
              c.dwm == fake::Dwm::kWine ? E_NOTIMPL : E_INVALIDARG);
    EXPECT_EQ(IsWindowVisible(w), TRUE);  // a cloaked window is still visible
  }
}

TEST_F(FakeDesktopTest, ForegroundLockRefusesUntilOneOfItsExceptionsHolds) {
  struct Case {
    const char* name;
    fake::ForegroundLock lock;
    std::function<void(HWND front)> before;  // what the program does first
    bool comes;                              // the target becomes the foreground window
  } cases[] = {
      {"the user typed in the front window just now", {}, [](HWND) {}, false},
      {"the lock time-out has passed", {false, 300}, [](HWND) { Sleep(300); }, true},
      {"input attached to the front window's thread",
       {},
       [](HWND front) {
         EXPECT_EQ(AttachThreadInput(GetCurrentThreadId(),
                                     GetWindowThreadProcessId(front, nullptr), TRUE),
                   TRUE);
       },
       true},
      {"the program sent the last input", {}, [](HWND) {
         INPUT none = {};
         none.type = 0;  // INPUT_MOUSE, no movement
         EXPECT_EQ(SendInput(1, &none, sizeof none), 1u);
       },
       true},
      {"locked, attached all the same",
       {true, 200000},
       [](HWND front) {
         AttachThreadInput(GetCurrentThreadId(), GetWindowThreadProcessId(front, nullptr), TRUE);
       },
       false},
      {"locked, then the ALT key", {true, 200000}, [](HWND) {
         INPUT keys[2] = {};
         keys[0].type = INPUT_KEYBOARD;
         keys[0].ki.wVk = VK_MENU;
         keys[1] = keys[0];
         keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
         EXPECT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    HWND front = fake::AddWindow("front").Rect(0, 0, 100, 100).Foreground();
    HWND target = fake::AddWindow("target").Rect(10, 10, 50, 50);
    fake::EnforceForegroundLock(c.lock);
    c.before(front);
    EXPECT_EQ(SetActiveWindow(target), nullptr);  // another thread's window
    EXPECT_EQ(SetForegroundWindow(target), c.comes ? TRUE : FALSE);
    SetWindowPos(target, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(fake::Foreground(), c.comes ? target : front);
    EXPECT_EQ(fake::ZOrder().front(), c.comes ? target : front);
    EXPECT_EQ(fake::WindowModel(target)->flashing, !c.comes);
  }
  // Without the rules every request is obeyed, as under Wine.
  fake::Reset();
  fake::AddWindow("front").Foreground();
  HWND target = fake::AddWindow("target");
  EXPECT_EQ(SetForegroundWindow(target), TRUE);
}

TEST_F(FakeDesktopTest, AttachedInputsComeAndGoAsWindowsAllows) {
  HWND w = fake::AddWindow("w").OwnedBy(77, 78);
  DWORD process = 0;
  EXPECT_EQ(GetWindowThreadProcessId(w, &process), 78u);
  EXPECT_EQ(process, 77u);
  EXPECT_EQ(GetWindowThreadProcessId(nullptr, &process), 0u);
  const DWORD me = GetCurrentThreadId();
  EXPECT_EQ(AttachThreadInput(me, me, TRUE), FALSE);  // not to itself
  EXPECT_EQ(AttachThreadInput(me, 9999, TRUE), FALSE);
  EXPECT_EQ(AttachThreadInput(me, 78, FALSE), FALSE);  // not attached
  EXPECT_EQ(AttachThreadInput(me, 78, TRUE), TRUE);
  EXPECT_EQ(fake::AttachedInputs(), 1);
  EXPECT_EQ(AttachThreadInput(me, 78, FALSE), TRUE);
  EXPECT_EQ(fake::AttachedInputs(), 0);
  EXPECT_EQ(SendInput(1, nullptr, sizeof(INPUT)), 0u);
}

TEST_F(FakeDesktopTest, HungWindowsHoldUpSynchronousCallsOnly) {
  struct Case {
    const char* name;
    std::function<void(HWND)> call;
    uint32_t clock;  // after the call
    bool maximizedAtOnce;
  } cases[] = {
      {"ShowWindow", [](HWND w) { ShowWindow(w, SW_SHOWMAXIMIZED); }, 554000, true},
      {"SetWindowPos",
       [](HWND w) { SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, 554000,
       false},
      {"BringWindowToTop", [](HWND w) { BringWindowToTop(w); }, 554000, false},
      {"ShowWindowAsync", [](HWND w) { ShowWindowAsync(w, SW_SHOWMAXIMIZED); }, 0, false},
      {"SetWindowPos async",
       [](HWND w) {
         SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_ASYNCWINDOWPOS);
       },
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    HWND hung = fake::AddWindow("hung").Rect(0, 0, 10, 10).HungFor(554000);
    fake::AddWindow("cover").Rect(0, 0, 10, 10);
    fake::SetForeground(fake::ZOrder().back());
    std::swap(fake::ZOrder().front(), fake::ZOrder().back());  // a copy: the order stays
    EXPECT_EQ(IsHungAppWindow(hung), TRUE);
    c.call(hung);
    EXPECT_EQ(fake::Clock(), c.clock);
    EXPECT_EQ(fake::WindowModel(hung)->maximized, c.maximizedAtOnce);
    EXPECT_EQ(IsHungAppWindow(hung), c.clock != 0 ? FALSE : TRUE);
  }
  // What was posted is carried out once the thread pumps again.
  fake::Reset();
  HWND hung = fake::AddWindow("hung").Rect(0, 0, 10, 10).HungFor(1000);
  fake::AddWindow("cover");
  EXPECT_EQ(ShowWindowAsync(hung, SW_SHOWMAXIMIZED), TRUE);
  Sleep(1000);
  BringWindowToTop(hung);  // needs its thread: it has woken up by now
  EXPECT_TRUE(fake::WindowModel(hung)->maximized);
}

BOOL WINAPI WaitsForTheRest(DWORD event) {
  if (event != CTRL_CLOSE_EVENT) return FALSE;
  for (int i = 0; i < 3; ++i) Sleep(100);
  return TRUE;
}

BOOL WINAPI TakesForever(DWORD) {
  for (;;) Sleep(1000);
}

BOOL WINAPI ExitsAtOnce(DWORD) {
  ExitProcess(3);
  return FALSE;
}

TEST_F(FakeDesktopTest, ClosingTheConsoleRunsTheHandlersOnTheirOwnThreadAndEndsTheProcess) {
  struct Case {
    const char* name;
    PHANDLER_ROUTINE handler;  // null: none installed
    int programPauses;         // how many of its 100 pauses the program made
    uint32_t handlerTime;
    int exitCode;
  } cases[] = {
      {"no handler", nullptr, 1, 0, -1},
      {"a handler that takes 300 ms", WaitsForTheRest, 4, 300, -1},
      {"a handler that never returns", TakesForever, 51, 5000, -1},
      {"a handler that exits", ExitsAtOnce, 1, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake::Reset();
    if (c.handler != nullptr) SetConsoleCtrlHandler(c.handler, TRUE);
    int pauses = 0;
    const bool ended = fake::RunUntilInterrupted(
        [&] {
          for (int i = 0; i < 100; ++i) {
            if (i == 1) fake::CloseConsole();
            ++pauses;
            Sleep(100);
          }
        },
        1000);
    EXPECT_TRUE(ended);
    EXPECT_EQ(pauses, c.programPauses);
    EXPECT_EQ(fake::CloseHandlerTime(), c.handlerTime);
    EXPECT_EQ(fake::ExitCode(), c.exitCode);
  }
  // The program's own end ends a handler that still waits.
  fake::Reset();
  SetConsoleCtrlHandler(TakesForever, TRUE);
  EXPECT_FALSE(fake::RunUntilInterrupted([] { fake::CloseConsole(); }, 1000));
  EXPECT_EQ(fake::CloseHandlerTime(), 0u);
  EXPECT_EQ(fake::Clock(), 0u);
}

TEST_F(FakeDesktopTest, CodePagesOfTheProgramAndTheConsole) {
  EXPECT_EQ(GetACP(), 65001u);
  EXPECT_EQ(GetConsoleOutputCP(), 850u);
  EXPECT_EQ(SetConsoleOutputCP(0), FALSE);
  EXPECT_EQ(SetConsoleOutputCP(65001), TRUE);
  EXPECT_EQ(GetConsoleOutputCP(), 65001u);
  fake::SetCodePage(1252);
  EXPECT_EQ(GetACP(), 1252u);
  fake::SetConsoleCodePage(0);  // no console
  EXPECT_EQ(GetConsoleOutputCP(), 0u);
  EXPECT_EQ(SetConsoleOutputCP(1252), FALSE);
  EXPECT_EQ(fake::ConsoleCodePage(), 0u);
}

TEST_F(FakeDesktopTest, VisibilityAndStyle) {
  HWND shown = fake::AddWindow("shown");
  HWND hidden = fake::AddWindow("hidden").Hidden();
  HWND minimized = fake::AddWindow("min").Minimized();
  HWND childOfHidden = fake::AddChildWindow(hidden, "child");
  struct Case {
    HWND window;
    BOOL visible;
    LONG style;
  } cases[] = {
      {shown, TRUE, WS_VISIBLE},
      {hidden, FALSE, 0},
      {minimized, TRUE, WS_VISIBLE | WS_MINIMIZE},
      {childOfHidden, FALSE, WS_VISIBLE | WS_CHILD},
      {reinterpret_cast<HWND>(0x5555), FALSE, 0},
      {nullptr, FALSE, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWindowVisible(c.window), c.visible) << fake::HandleId(c.window);
    EXPECT_EQ(GetWindowLongA(c.window, GWL_STYLE), c.style) << fake::HandleId(c.window);
  }
  EXPECT_EQ(GetWindowLongA(shown, -20), 0);
}

TEST_F(FakeDesktopTest, ShowWindowRestoresAndMaximisesLikeWine) {
  HWND w = fake::AddWindow("w").Rect(100, 50, 500, 350).Minimized();
  RECT r;
  ASSERT_TRUE(GetWindowRect(w, &r));
  EXPECT_TRUE(SameRect(r, RECT{-32000, -32000, -31600, -31700}));

  EXPECT_EQ(ShowWindow(w, SW_SHOWNORMAL), TRUE);
  GetWindowRect(w, &r);
  EXPECT_TRUE(SameRect(r, RECT{100, 50, 500, 350}));
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE) & WS_MINIMIZE, 0);

  ShowWindow(w, SW_SHOWMAXIMIZED);
  GetWindowRect(w, &r);
  EXPECT_TRUE(SameRect(r, RECT{-4, -4, 1028, 772}));
  EXPECT_NE(GetWindowLongA(w, GWL_STYLE) & WS_MAXIMIZE, 0);
  ShowWindow(w, SW_SHOWNORMAL);
  GetWindowRect(w, &r);
  EXPECT_TRUE(SameRect(r, RECT{100, 50, 500, 350}));

  HWND hidden = fake::AddWindow("h").Hidden();
  EXPECT_EQ(ShowWindow(hidden, SW_SHOWNORMAL), FALSE);  // it was hidden before
  EXPECT_EQ(IsWindowVisible(hidden), TRUE);

  // The desktop window never moves.
  ShowWindow(fake::DesktopWindow(), SW_SHOWMAXIMIZED);
  GetWindowRect(fake::DesktopWindow(), &r);
  EXPECT_TRUE(SameRect(r, RECT{0, 0, 1024, 768}));
}

TEST_F(FakeDesktopTest, TitleRequestsCopyAtMostTheLimitAndHungWindowsLeaveTheBuffer) {
  const std::string longTitle(300, 'L');
  const std::string highBytes = "caf\xE9 \x80\xFF";
  HWND longer = fake::AddWindow(longTitle);
  HWND high = fake::AddWindow(highBytes);
  HWND hung = fake::AddWindow("hung").Hung();
  HWND fails = fake::AddWindow("fails").TitleFails();

  EXPECT_EQ(Title(longer), std::string(254, 'L'));
  EXPECT_EQ(Title(high), highBytes);
  EXPECT_EQ(Title(high, 4), "caf");
  EXPECT_EQ(Title(fake::DesktopWindow()), "");

  for (HWND w : {hung, fails, reinterpret_cast<HWND>(0x6666)}) {
    char buffer[8] = "before";
    EXPECT_EQ(SendMessageTimeoutA(w, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer),
                                  SMTO_NORMAL, 1000, nullptr),
              0);
    EXPECT_STREQ(buffer, "before");
  }
  EXPECT_EQ(fake::TitleTimeouts(), (std::vector<DWORD>{1000}));
  EXPECT_EQ(
      fake::JournalOf("SendMessageTimeoutA")[4],
      "SendMessageTimeoutA " + std::to_string(fake::HandleId(hung)) + " 13 8 0 1000 -> timed out");

  DWORD_PTR copied = 99;
  char buffer[8];
  SendMessageTimeoutA(high, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, 1000,
                      &copied);
  EXPECT_EQ(copied, 2u);
}

TEST_F(FakeDesktopTest, RectanglesAndTheVirtualScreen) {
  HWND w = fake::AddWindow("w").Rect(10, 20, 30, 40);
  RECT r = {1, 2, 3, 4};
  EXPECT_EQ(GetWindowRect(reinterpret_cast<HWND>(0x8888), &r), FALSE);
  EXPECT_TRUE(SameRect(r, RECT{1, 2, 3, 4}));
  fake::RemoveWindow(w);
  EXPECT_EQ(GetWindowRect(w, &r), FALSE);
  EXPECT_TRUE(SameRect(r, RECT{1, 2, 3, 4}));

  fake::SetDisplay(800, 600, 16, -100, 5);
  GetWindowRect(fake::DesktopWindow(), &r);
  EXPECT_TRUE(SameRect(r, RECT{-100, 5, 700, 605}));
  EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -100);
  EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), 5);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 800);
  EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 600);
  EXPECT_EQ(GetSystemMetrics(0), 0);
  EXPECT_EQ(fake::DisplayBitsPerPixel(), 16);
}

// ---- Display and GDI -------------------------------------------------------

TEST_F(FakeDesktopTest, DisplayColoursAreReducedToTheDepth) {
  struct Case {
    int bits;
    uint32_t rgb;
    uint32_t shown;
  } cases[] = {
      {32, 0x123456, 0x123456}, {24, 0x123456, 0x123456},
      {16, 0x123456, 0x103452}, {16, 0xFFFFFF, 0xFFFFFF},
      {8, 0x123456, 0x003366},  {8, 0x808080, 0x828282},  // a grey, not the cube's 0x999999
      {4, 0xF00000, 0xFF0000},  {4, 0xB0B0B0, 0xC0C0C0},
      {1, 0x909090, 0xFFFFFF},  {1, 0xFF0000, 0x000000},
  };
  for (const Case& c : cases) {
    fake::SetDisplay(4, 4, c.bits);
    EXPECT_EQ(fake::DisplayColor(c.rgb), c.shown) << c.bits << " bits, " << std::hex << c.rgb;
  }
  EXPECT_EQ(fake::Palette(1).size(), 2u);
  EXPECT_EQ(fake::Palette(4).size(), 16u);
  EXPECT_EQ(fake::Palette(8).size(), 256u);
  EXPECT_EQ(fake::PaletteIndex(4, 0xFF0000), 9);
  EXPECT_EQ(fake::PaletteIndex(8, 0xFFFFFF), 215);
}

// Captures the whole display as the program does and gives the bitmap,
// selected nowhere.
HBITMAP CaptureDisplay(int width, int height) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
  DeleteDC(screen);
  DeleteDC(memory);
  return bitmap;
}

struct Dib {
  std::vector<BYTE> info = std::vector<BYTE>(40 + 257 * 4, 0xCD);
  std::vector<BYTE> bits;
  BITMAPINFOHEADER& header() { return *reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
  RGBQUAD color(int index) const {
    RGBQUAD q;
    memcpy(&q, info.data() + 40 + 4 * index, 4);
    return q;
  }
};

int ReadDib(HBITMAP bitmap, int width, int height, int bits, Dib& dib, UINT start = 0,
            UINT lines = 0) {
  BITMAPINFOHEADER& h = dib.header();
  h = BITMAPINFOHEADER{40, width, height, 1, static_cast<WORD>(bits), BI_RGB, 12345, 77, 88, 99, 0};
  dib.bits.assign(static_cast<size_t>((width * bits + 31) / 32 * 4 * height), 0xAB);
  HDC dc = GetDC(nullptr);
  const int rows = GetDIBits(dc, bitmap, start, lines == 0 ? height : lines, dib.bits.data(),
                             reinterpret_cast<LPBITMAPINFO>(dib.info.data()), DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  return rows;
}

// The top row white, red, blue; the bottom row black, white, black.
void PaintScene() {
  fake::PaintPixel(0, 0, 0xFFFFFF);
  fake::PaintPixel(1, 0, 0xFF0000);
  fake::PaintPixel(2, 0, 0x0000FF);
  fake::PaintPixel(1, 1, 0xFFFFFF);
}

TEST_F(FakeDesktopTest, GetDIBitsConvertsToEachDepthBottomUp) {
  struct Case {
    int bits;
    int rowSize;
    std::vector<BYTE> bottomRow, topRow;  // pixel bytes only, without pad
  } cases[] = {
      {1, 4, {0x40}, {0x80}},
      {4, 4, {0x0F, 0x00}, {0xF9, 0xC0}},
      {8, 4, {0, 215, 0}, {215, 180, 5}},
      {16, 8, {0, 0, 0xFF, 0x7F, 0, 0}, {0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00}},
      {24, 12, {0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0}},
      {32,
       12,
       {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0},
       {0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF, 0, 0xFF, 0, 0, 0}},
  };
  fake::SetDisplay(3, 2, 32);
  PaintScene();
  HBITMAP bitmap = CaptureDisplay(3, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Dib dib;
    ASSERT_EQ(ReadDib(bitmap, 3, 2, c.bits, dib), 2);
    ASSERT_EQ(dib.bits.size(), static_cast<size_t>(2 * c.rowSize));
    const size_t pixelBytes = c.bottomRow.size();
    EXPECT_EQ(std::vector<BYTE>(dib.bits.begin(), dib.bits.begin() + pixelBytes), c.bottomRow);
    EXPECT_EQ(
        std::vector<BYTE>(dib.bits.begin() + c.rowSize, dib.bits.begin() + c.rowSize + pixelBytes),
        c.topRow);
    for (size_t i = pixelBytes; i < static_cast<size_t>(c.rowSize); ++i) {
      EXPECT_EQ(dib.bits[i], 0xAB) << "pad byte " << i;
    }
    EXPECT_EQ(dib.header().biSizeImage, static_cast<DWORD>(2 * c.rowSize));
    EXPECT_EQ(dib.header().biClrUsed, 0u);
    EXPECT_EQ(dib.header().biXPelsPerMeter, 0);
    EXPECT_EQ(dib.header().biYPelsPerMeter, 0);
    EXPECT_EQ(dib.header().biWidth, 3);  // the rest of the header stays
    const int entries = c.bits <= 8 ? 1 << c.bits : 0;
    for (int i = 0; i < entries; ++i) {
      EXPECT_EQ(
          memcmp(&fake::Palette(c.bits)[static_cast<size_t>(i)], dib.info.data() + 40 + 4 * i, 4),
          0);
    }
    EXPECT_EQ(dib.info[40 + 4 * entries], 0xCD);  // nothing past the table
  }
  Dib vga;
  ReadDib(bitmap, 3, 2, 4, vga);
  EXPECT_EQ(vga.color(9).rgbRed, 0xFF);
  EXPECT_EQ(vga.color(9).rgbGreen, 0);
  EXPECT_EQ(DeleteObject(bitmap), TRUE);
}

TEST_F(FakeDesktopTest, GetDIBitsCountsStartAndLinesFromTheBottom) {
  fake::SetDisplay(3, 2, 32);
  PaintScene();
  HBITMAP bitmap = CaptureDisplay(3, 2);
  Dib dib;
  ASSERT_EQ(ReadDib(bitmap, 3, 2, 24, dib, 1, 5), 1);  // only the top row is left
  EXPECT_EQ(dib.bits[0], 0xFF);
  EXPECT_EQ(dib.bits[5], 0xFF);   // red's R
  EXPECT_EQ(dib.bits[12], 0xAB);  // the second row was not written
  EXPECT_EQ(ReadDib(bitmap, 3, 2, 24, dib, 2, 1), 0);
}

TEST_F(FakeDesktopTest, CaptureAtLowDepthsReadsBackWhatTheDisplayHolds) {
  for (int bits : {16, 8, 4, 1}) {
    SCOPED_TRACE(bits);
    fake::Reset();
    fake::SetDisplay(2, 1, bits);
    fake::PaintPixel(0, 0, 0x123456);
    fake::PaintPixel(1, 0, 0xE0E0E0);
    HBITMAP bitmap = CaptureDisplay(2, 1);
    BITMAP description;
    ASSERT_EQ(GetObjectA(bitmap, sizeof description, &description),
              static_cast<int>(sizeof description));
    EXPECT_EQ(description.bmBitsPixel, bits);
    Dib dib;
    ASSERT_EQ(ReadDib(bitmap, 2, 1, 32, dib), 1);
    for (int x = 0; x < 2; ++x) {
      const uint32_t expected = fake::DisplayColor(x == 0 ? 0x123456 : 0xE0E0E0);
      const uint32_t got = (uint32_t{dib.bits[4 * x + 2]} << 16) |
                           (uint32_t{dib.bits[4 * x + 1]} << 8) | dib.bits[4 * x];
      EXPECT_EQ(got, expected) << x;
    }
  }
}

TEST_F(FakeDesktopTest, CopyReachingPastTheScreenIsAllBlackAndCopiesUseScreenCoordinates) {
  fake::SetDisplay(4, 4, 32, -2, 0);  // the screen spans x -2..1
  fake::PaintRect(RECT{-2, 0, 2, 4}, 0x00FF00);
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
  SelectObject(memory, bitmap);

  EXPECT_EQ(BitBlt(memory, 0, 0, 4, 4, screen, -2, 0, SRCCOPY), TRUE);
  EXPECT_EQ(PatBlt(memory, 3, 3, 1, 1, BLACKNESS), TRUE);
  HDC second = CreateCompatibleDC(screen);
  HBITMAP copy = CreateCompatibleBitmap(screen, 4, 4);
  SelectObject(second, copy);
  BitBlt(second, 0, 0, 4, 4, memory, 0, 0, SRCCOPY);
  EXPECT_EQ(BitBlt(memory, 0, 0, 4, 4, screen, -1, 0, SRCCOPY), TRUE);  // one pixel too far right
  EXPECT_EQ(BitBlt(memory, 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY), FALSE);
  EXPECT_EQ(BitBlt(nullptr, 0, 0, 4, 4, screen, 0, 0, SRCCOPY), FALSE);
  for (HDC dc : {screen, memory, second}) DeleteDC(dc);

  Dib dib;
  ReadDib(copy, 4, 4, 24, dib);
  EXPECT_EQ(dib.bits[1], 0xFF);           // bottom-left green
  EXPECT_EQ(dib.bits[3 * 3 + 1], 0);      // bottom-right blackened by PatBlt
  EXPECT_EQ(dib.bits[3 * 12 + 1], 0xFF);  // top row, from the memory DC
  ReadDib(bitmap, 4, 4, 24, dib);
  for (size_t i = 0; i < dib.bits.size(); ++i) EXPECT_EQ(dib.bits[i], 0) << i;
  DeleteObject(bitmap);
  DeleteObject(copy);
}

TEST_F(FakeDesktopTest, LayeredWindowsShowOnlyInCopiesWithCaptureBlt) {
  fake::SetDisplay(8, 8, 32);
  fake::PaintRect(RECT{0, 0, 8, 8}, 0x0000FF);
  fake::AddWindow("tip").Rect(2, 2, 6, 6).Layered(0x00FF00);
  fake::AddWindow("hidden tip").Rect(0, 0, 8, 8).Layered(0xFF0000).Hidden();
  for (DWORD rop : {SRCCOPY, SRCCOPY | CAPTUREBLT}) {
    SCOPED_TRACE(rop);
    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
    SelectObject(memory, bitmap);
    EXPECT_EQ(BitBlt(memory, 0, 0, 4, 4, screen, 1, 1, rop), TRUE);
    DeleteDC(screen);
    DeleteDC(memory);
    Dib dib;
    ReadDib(bitmap, 4, 4, 24, dib);
    const bool layered = (rop & CAPTUREBLT) != 0;
    // Bottom-up rows: (1,1) of the bitmap is row 2 of the file, screen (2,2).
    const BYTE* inside = &dib.bits[2 * 12 + 3];
    EXPECT_EQ(inside[1], layered ? 0xFF : 0x00);  // green from the tip
    EXPECT_EQ(inside[0], layered ? 0x00 : 0xFF);  // else the blue under it
    EXPECT_EQ(dib.bits[3 * 12 + 0], 0xFF);        // (0,0): screen (1,1), outside the tip
    DeleteObject(bitmap);
  }
}

TEST_F(FakeDesktopTest, SelectionRulesAndTheLedger) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC a = CreateCompatibleDC(screen);
  HDC b = CreateCompatibleDC(nullptr);
  HDC window = GetDC(nullptr);
  EXPECT_EQ(CreateDCA("WINSPOOL", nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(fake::LiveDeviceContexts(), 4);

  HBITMAP bitmap = CreateCompatibleBitmap(screen, 10, 10);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(fake::LiveBitmaps(), 1);
  EXPECT_EQ(SelectObject(screen, bitmap), nullptr);
  HGDIOBJ stock = SelectObject(a, bitmap);
  ASSERT_NE(stock, nullptr);
  EXPECT_TRUE(fake::IsSelected(bitmap));
  EXPECT_EQ(SelectObject(b, bitmap), nullptr);  // already in a
  EXPECT_EQ(SelectObject(a, bitmap), bitmap);
  EXPECT_EQ(SelectObject(a, nullptr), nullptr);
  EXPECT_EQ(SelectObject(nullptr, bitmap), nullptr);

  Dib dib;
  EXPECT_EQ(ReadDib(bitmap, 10, 10, 24, dib), 0);  // Windows wants it selected nowhere
  EXPECT_EQ(DeleteObject(bitmap), FALSE);
  EXPECT_EQ(fake::LiveBitmaps(), 1);

  EXPECT_EQ(DeleteDC(window), FALSE);  // GetDC's DC goes back with ReleaseDC
  EXPECT_EQ(ReleaseDC(nullptr, screen), 0);
  EXPECT_EQ(ReleaseDC(nullptr, window), 1);
  EXPECT_EQ(DeleteDC(a), TRUE);
  EXPECT_FALSE(fake::IsSelected(bitmap));
  EXPECT_EQ(ReadDib(bitmap, 10, 10, 24, dib), 10);
  EXPECT_EQ(DeleteObject(bitmap), TRUE);
  EXPECT_EQ(DeleteObject(bitmap), FALSE);
  EXPECT_EQ(DeleteDC(a), FALSE);
  EXPECT_EQ(DeleteObject(stock), TRUE);  // the stock bitmap: no effect
  EXPECT_EQ(SelectObject(b, stock), stock);
  DeleteDC(b);
  DeleteDC(screen);
  EXPECT_EQ(fake::LiveDeviceContexts(), 0);
  EXPECT_EQ(fake::LiveBitmaps(), 0);
}

TEST_F(FakeDesktopTest, CreateCompatibleBitmapSizesAndFormats) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  struct Case {
    HDC dc;
    int cx, cy;
    bool made;
    LONG widthBytes;
    WORD bitsPixel;
  } cases[] = {
      {screen, 3, 2, true, 12, 32},
      {memory, 17, 2, true, 4, 1},  // a fresh memory DC holds a monochrome bitmap
      {screen, 0, 5, true, 2, 1},   // the stock 1x1 bitmap
      {screen, -1, 5, false, 0, 0},
      {screen, 100000, 100000, false, 0, 0},
      {nullptr, 3, 3, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cx) + "x" + std::to_string(c.cy));
    HBITMAP bitmap = CreateCompatibleBitmap(c.dc, c.cx, c.cy);
    ASSERT_EQ(bitmap != nullptr, c.made);
    if (!c.made) continue;
    BITMAP d;
    EXPECT_EQ(GetObjectA(bitmap, sizeof d - 1, &d), 0);
    ASSERT_EQ(GetObjectA(bitmap, sizeof d, &d), static_cast<int>(sizeof d));
    EXPECT_EQ(d.bmWidthBytes, c.widthBytes);
    EXPECT_EQ(d.bmBitsPixel, c.bitsPixel);
    EXPECT_EQ(d.bmPlanes, 1);
    EXPECT_EQ(d.bmBits, nullptr);
    DeleteObject(bitmap);
  }
  EXPECT_EQ(fake::LiveBitmaps(), 0);

  fake::SetDisplay(1024, 768, 8);
  BITMAP d;
  HBITMAP odd = CreateCompatibleBitmap(screen, 3, 1);
  GetObjectA(odd, sizeof d, &d);
  EXPECT_EQ(d.bmWidthBytes, 4);  // rounded up to an even count
  DeleteObject(odd);
  DeleteDC(memory);
  DeleteDC(screen);
}

TEST_F(FakeDesktopTest, HugeBitmapsStayBlack) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  fake::SetDisplay(1024, 768, 8);
  HBITMAP huge = CreateCompatibleBitmap(screen, 30000, 30000);  // 900 MB at 8 bits
  ASSERT_NE(huge, nullptr);
  SelectObject(memory, huge);
  EXPECT_EQ(PatBlt(memory, 0, 0, 30000, 30000, WHITENESS), TRUE);
  SelectObject(memory, CreateCompatibleBitmap(screen, 0, 0));
  Dib dib;
  dib.header() = BITMAPINFOHEADER{40, 30000, 30000, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  dib.bits.assign(30000, 0xAB);
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDIBits(dc, huge, 29999, 1, dib.bits.data(),
                      reinterpret_cast<LPBITMAPINFO>(dib.info.data()), DIB_RGB_COLORS),
            1);
  EXPECT_EQ(dib.bits[0], 0);
  EXPECT_EQ(dib.bits[29999], 0);
  ReleaseDC(nullptr, dc);
  DeleteObject(huge);
  DeleteDC(memory);
  DeleteDC(screen);
}

// ---- Failure injection and journal -----------------------------------------

// One case per call: the call made with arguments that would work, which
// must give the failure value and change nothing (CloseHandle excepted).
BOOL WINAPI TakesCtrlC(DWORD) { return TRUE; }

struct FailureCase {
  const char* name;
  std::function<bool()> failsQuietly;
};

class FailureInjectionTest : public FakeDesktopTest {
 protected:
  void SetUp() override {
    FakeDesktopTest::SetUp();
    folder = support::MakeTempFolder("fake_desktop_test_");
    path = folder + "/file";
  }

  // A fresh desktop with a window in front, DCs, bitmaps and files.
  void Build() {
    fake::Reset();
    unlink((folder + "/moved").c_str());
    unlink((folder + "/new").c_str());
    window = fake::AddWindow("W").Rect(0, 0, 4, 4).Foreground();
    other = fake::AddWindow("Other");
    screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    memory = CreateCompatibleDC(screen);
    bitmap = CreateCompatibleBitmap(screen, 4, 4);
    loose = CreateCompatibleBitmap(screen, 4, 4);
    windowDc = GetDC(nullptr);
    SelectObject(memory, bitmap);
    std::ofstream(path) << "x";
    file = CreateFileA((folder + "/open").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                       nullptr);
  }
  void TearDown() override {
    fake::Reset();
    EXPECT_TRUE(support::RemoveTree(folder));
  }

  std::vector<FailureCase> Cases();

  HWND window, other;
  HDC screen, memory, windowDc;
  HBITMAP bitmap, loose;
  HANDLE file;
  std::string folder, path;
};

std::vector<FailureCase> FailureInjectionTest::Cases() {
  return {
      {"GetForegroundWindow", [] { return GetForegroundWindow() == nullptr; }},
      {"GetAncestor", [&] { return GetAncestor(window, GA_ROOTOWNER) == nullptr; }},
      {"GetConsoleWindow",
       [&] {
         fake::SetConsoleWindow(window);
         return GetConsoleWindow() == nullptr;
       }},
      {"GetDesktopWindow", [] { return GetDesktopWindow() == nullptr; }},
      {"GetWindow", [&] { return GetWindow(other, GW_HWNDFIRST) == nullptr; }},
      {"IsWindowVisible", [&] { return IsWindowVisible(window) == FALSE; }},
      {"SendMessageTimeoutA",
       [&] {
         char buffer[4] = "abc";
         return SendMessageTimeoutA(window, WM_GETTEXT, 4, reinterpret_cast<LPARAM>(buffer), 0,
                                    1000, nullptr) == 0 &&
                strcmp(buffer, "abc") == 0;
       }},
      {"GetWindowRect",
       [&] {
         RECT r = {7, 7, 7, 7};
         return GetWindowRect(window, &r) == FALSE && r.left == 7;
       }},
      {"GetWindowLongA", [&] { return GetWindowLongA(window, GWL_STYLE) == 0; }},
      {"ShowWindow",
       [&] {
         return ShowWindow(window, SW_SHOWMAXIMIZED) == FALSE &&
                !fake::WindowModel(window)->maximized;
       }},
      {"SetActiveWindow",
       [&] { return SetActiveWindow(other) == nullptr && SetActiveWindow(window) == nullptr; }},
      {"SetForegroundWindow",
       [&] { return SetForegroundWindow(other) == FALSE && fake::Foreground() == window; }},
      {"SetWindowPos",
       [&] {
         return SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE) == FALSE &&
                fake::ZOrder().front() != other;
       }},
      {"GetUpdateRect",
       [&] {
         fake::AddWindow("unpainted").PaintsAfter(100);
         HWND fresh = fake::ZOrder().back();
         SetWindowPos(fresh, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
         return GetUpdateRect(fresh, nullptr, FALSE) == FALSE;
       }},
      {"GetSystemMetrics", [] { return GetSystemMetrics(SM_CXVIRTUALSCREEN) == 0; }},
      {"GetDC", [] { return GetDC(nullptr) == nullptr && fake::LiveDeviceContexts() == 3; }},
      {"ReleaseDC",
       [&] { return ReleaseDC(nullptr, windowDc) == 0 && fake::LiveDeviceContexts() == 3; }},
      {"CreateDCA",
       [] {
         return CreateDCA("DISPLAY", nullptr, nullptr, nullptr) == nullptr &&
                fake::LiveDeviceContexts() == 3;
       }},
      {"CreateCompatibleDC", [&] { return CreateCompatibleDC(screen) == nullptr; }},
      {"CreateCompatibleBitmap",
       [&] { return CreateCompatibleBitmap(screen, 2, 2) == nullptr && fake::LiveBitmaps() == 2; }},
      {"SelectObject",
       [&] { return SelectObject(memory, loose) == nullptr && !fake::IsSelected(loose); }},
      {"BitBlt", [&] { return BitBlt(memory, 0, 0, 4, 4, screen, 0, 0, SRCCOPY) == FALSE; }},
      {"PatBlt", [&] { return PatBlt(memory, 0, 0, 4, 4, BLACKNESS) == FALSE; }},
      {"DeleteDC", [&] { return DeleteDC(screen) == FALSE && fake::LiveDeviceContexts() == 3; }},
      {"GetObjectA",
       [&] {
         BITMAP d;
         return GetObjectA(loose, sizeof d, &d) == 0;
       }},
      {"GetDIBits",
       [&] {
         Dib dib;
         return ReadDib(loose, 4, 4, 24, dib) == 0 && dib.bits[0] == 0xAB &&
                dib.header().biSizeImage == 12345;
       }},
      {"DeleteObject", [&] { return DeleteObject(loose) == FALSE && fake::LiveBitmaps() == 2; }},
      {"IsHungAppWindow",
       [] {
         HWND hung = fake::AddWindow("hung").Hung();
         return IsHungAppWindow(hung) == FALSE;
       }},
      {"ShowWindowAsync",
       [&] {
         return ShowWindowAsync(window, SW_SHOWMAXIMIZED) == FALSE &&
                !fake::WindowModel(window)->maximized;
       }},
      {"BringWindowToTop",
       [&] { return BringWindowToTop(other) == FALSE && fake::ZOrder().front() != other; }},
      {"GetWindowThreadProcessId",
       [&] {
         DWORD process = 7;
         return GetWindowThreadProcessId(window, &process) == 0 && process == 7;
       }},
      {"AttachThreadInput",
       [&] {
         return AttachThreadInput(GetCurrentThreadId(), GetWindowThreadProcessId(window, nullptr),
                                  TRUE) == FALSE &&
                fake::AttachedInputs() == 0;
       }},
      {"SendInput",
       [&] {
         fake::EnforceForegroundLock();
         INPUT input = {};
         return SendInput(1, &input, sizeof input) == 0 && SetForegroundWindow(other) == FALSE;
       }},
      {"Sleep",
       [] {
         Sleep(5);
         return fake::Pauses().empty();
       }},
      {"GetCurrentProcessId", [] { return GetCurrentProcessId() == 0; }},
      {"GetCurrentThreadId", [] { return GetCurrentThreadId() == 0; }},
      {"GetTickCount",
       [] {
         fake::SetClock(777);
         return GetTickCount() == 0;
       }},
      {"GetACP", [] { return GetACP() == 0; }},
      {"GetConsoleOutputCP", [] { return GetConsoleOutputCP() == 0; }},
      {"SetConsoleOutputCP",
       [] { return SetConsoleOutputCP(65001) == FALSE && fake::ConsoleCodePage() == 850; }},
      {"CreateFileA",
       [&] {
         const std::string made = folder + "/new";
         struct stat st;
         return CreateFileA(made.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr) ==
                    INVALID_HANDLE_VALUE &&
                stat(made.c_str(), &st) != 0;
       }},
      {"WriteFile",
       [&] {
         DWORD written = 5;
         struct stat st;
         return WriteFile(file, "abc", 3, &written, nullptr) == FALSE &&
                stat((folder + "/open").c_str(), &st) == 0 && st.st_size == 0;
       }},
      // A failing close still releases the handle, as close(2) does.
      {"CloseHandle", [&] { return CloseHandle(file) == FALSE && fake::OpenFiles() == 0; }},
      {"MoveFileExA",
       [&] {
         return MoveFileExA(path.c_str(), (folder + "/moved").c_str(), 0) == FALSE &&
                access(path.c_str(), F_OK) == 0;
       }},
      {"DeleteFileA",
       [&] { return DeleteFileA(path.c_str()) == FALSE && access(path.c_str(), F_OK) == 0; }},
      {"ReplaceFileA",
       [&] {
         const std::string replaced = folder + "/replaced";
         std::ofstream(replaced) << "y";
         return ReplaceFileA(replaced.c_str(), path.c_str(), nullptr, 0, nullptr, nullptr) ==
                    FALSE &&
                access(path.c_str(), F_OK) == 0;
       }},
      {"GetFileType", [&] { return GetFileType(file) == FILE_TYPE_UNKNOWN; }},
      {"GetFileInformationByHandle",
       [&] {
         BY_HANDLE_FILE_INFORMATION information = {};
         information.nNumberOfLinks = 7;
         return GetFileInformationByHandle(file, &information) == FALSE &&
                information.nNumberOfLinks == 7;
       }},
      {"rand_s",
       [] {
         unsigned int value = 7;
         return rand_s(&value) != 0 && value == 7;
       }},
      {"GetModuleHandleA",
       [] {
         LoadLibraryExA("dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
         return GetModuleHandleA("dwmapi.dll") == nullptr;
       }},
      {"LoadLibraryExA",
       [] {
         return LoadLibraryExA("dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32) == nullptr &&
                GetModuleHandleA("dwmapi.dll") == nullptr;
       }},
      {"GetProcAddress",
       [] {
         return GetProcAddress(LoadLibraryExA("dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32),
                               "DwmGetWindowAttribute") == nullptr;
       }},
      {"DwmGetWindowAttribute",
       [&] {
         RECT frame = {7, 7, 7, 7};
         return DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame,
                                      sizeof frame) == E_FAIL &&
                frame.left == 7;
       }},
      {"SetConsoleCtrlHandler",
       [] {
         return SetConsoleCtrlHandler(TakesCtrlC, TRUE) == FALSE &&
                fake::RunUntilInterrupted([] { fake::PressCtrlC(); }, 1000);
       }},
      {"ExitProcess",
       [] {
         return !fake::RunUntilInterrupted([] { ExitProcess(3); }, 1000) &&
                fake::ExitCode() == -1;
       }},
      {"GetLastError",
       [&] {
         DeleteFileA((folder + "/none").c_str());
         return GetLastError() == 0;
       }},
      {"GetEnvironmentVariableA",
       [] {
         fake::SetEnvironment("DISPLAY", ":7");
         char value[8] = "kept";
         return GetEnvironmentVariableA("DISPLAY", value, sizeof value) == 0 &&
                strcmp(value, "kept") == 0;
       }},
      {"InternalGetWindowText",
       [&] {
         WCHAR title[8] = {u'k', 0};
         return InternalGetWindowText(window, title, 8) == 0 && title[0] == u'k';
       }},
      {"WideCharToMultiByte",
       [] {
         const WCHAR wide[] = {u'a', 0};
         char bytes[4] = "k";
         return WideCharToMultiByte(CP_UTF8, 0, wide, -1, bytes, 4, nullptr, nullptr) == 0 &&
                bytes[0] == 'k';
       }},
      {"FormatMessageA",
       [] {
         char text[128] = "kept";
         return FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, ERROR_ACCESS_DENIED, 0, text, sizeof text,
                               nullptr) == 0 &&
                strcmp(text, "kept") == 0;
       }},
  };
}

TEST_F(FailureInjectionTest, EveryCallFailsOnRequestJournaledAndWithoutEffect) {
  std::vector<std::string> listed;
#define PIXNAB_NAME_OF_CALL(ret, name, params) listed.push_back(#name);
  PIXNAB_WIN32_CALLS(PIXNAB_NAME_OF_CALL)
#undef PIXNAB_NAME_OF_CALL
  std::vector<FailureCase> cases = Cases();
  std::vector<std::string> covered;
  for (const FailureCase& c : cases) covered.push_back(c.name);
  EXPECT_EQ(covered, listed);

  for (const FailureCase& c : cases) {
    Build();
    EXPECT_FALSE(c.failsQuietly()) << c.name << " fails without being asked to";
    Build();
    fake::FailCall(c.name);
    fake::ClearJournal();
    EXPECT_TRUE(c.failsQuietly()) << c.name;
    const std::vector<std::string> entries = fake::JournalOf(c.name);
    ASSERT_FALSE(entries.empty()) << c.name;
    const std::string suffix = " -> failed";
    EXPECT_EQ(entries.back().substr(entries.back().size() - suffix.size()), suffix) << c.name;
  }
}

TEST_F(FakeDesktopTest, FailCallWithACountFailsOnlyThatCall) {
  HWND w = fake::AddWindow("w");
  fake::FailCall("IsWindowVisible", 2);
  EXPECT_EQ(IsWindowVisible(w), TRUE);
  EXPECT_EQ(IsWindowVisible(w), FALSE);
  EXPECT_EQ(IsWindowVisible(w), TRUE);
  EXPECT_EQ(GetWindowLongA(w, GWL_STYLE), WS_VISIBLE);
  const std::string id = std::to_string(fake::HandleId(w));
  EXPECT_EQ(
      fake::JournalOf("IsWindowVisible"),
      (std::vector<std::string>{"IsWindowVisible " + id, "IsWindowVisible " + id + " -> failed",
                                "IsWindowVisible " + id}));
}

TEST_F(FakeDesktopTest, JournalRecordsCallsWithTheirArguments) {
  HWND w = fake::AddWindow("w", reinterpret_cast<HWND>(static_cast<intptr_t>(0x700000000 + 70000)));
  EXPECT_EQ(fake::HandleId(w), 70000);  // low 32 bits only
  ShowWindow(w, SW_SHOWMAXIMIZED);
  Sleep(20);
  SetForegroundWindow(w);
  GetWindowLongA(w, GWL_STYLE);
  CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(fake::Journal(),
            (std::vector<std::string>{"ShowWindow 70000 3", "Sleep 20", "SetForegroundWindow 70000",
                                      "GetWindowLongA 70000 -16", "CreateDCA DISPLAY (null)"}));
  EXPECT_EQ(fake::JournalOf({"Sleep", "ShowWindow"}),
            (std::vector<std::string>{"ShowWindow 70000 3", "Sleep 20"}));
  EXPECT_EQ(fake::CallCount("ShowWindow"), 1);
  EXPECT_EQ(fake::CallCount("Show"), 0);
  fake::ClearJournal();
  EXPECT_TRUE(fake::Journal().empty());
  EXPECT_EQ(fake::Pauses(), (std::vector<DWORD>{20}));  // pauses outlive the journal
}

TEST_F(FakeDesktopTest, ResetForgetsEverything) {
  HWND w = fake::AddWindow("w").Foreground();
  fake::SetDisplay(10, 10, 8);
  fake::FailCall("GetWindow");
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  CreateCompatibleBitmap(dc, 5, 5);
  Sleep(1);
  fake::Reset();
  EXPECT_EQ(fake::WindowModel(w), nullptr);
  EXPECT_EQ(fake::Foreground(), nullptr);
  EXPECT_EQ(fake::DisplayBitsPerPixel(), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 1024);
  EXPECT_EQ(fake::LiveDeviceContexts(), 0);
  EXPECT_EQ(fake::LiveBitmaps(), 0);
  EXPECT_TRUE(fake::Pauses().empty());
  HWND again = fake::AddWindow("again");
  EXPECT_EQ(GetWindow(again, GW_HWNDFIRST), again);
  EXPECT_EQ(fake::Journal().size(), 2u);
}

// ---- Files -----------------------------------------------------------------

class FakeFilesTest : public FakeDesktopTest {
 protected:
  void SetUp() override {
    FakeDesktopTest::SetUp();
    folder_ = support::MakeTempFolder("fake_files_test_");
  }
  void TearDown() override {
    fake::Reset();
    EXPECT_TRUE(support::RemoveTree(folder_));
  }
  std::string At(const char* name) const { return folder_ + "/" + name; }
  HANDLE Create(const char* name, DWORD disposition, DWORD share = 0) {
    return CreateFileA(At(name).c_str(), GENERIC_WRITE, share, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::string Read(const char* name) const {
    std::ifstream in(At(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Write(HANDLE h, const std::string& bytes, DWORD* written = nullptr) {
    DWORD count = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &count, nullptr);
    if (written != nullptr) *written = count;
    return ok == TRUE;
  }
  std::string folder_;
};

TEST_F(FakeFilesTest, CreateWriteCloseMoveDelete) {
  HANDLE h = Create("a", CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(fake::OpenFiles(), 1);
  EXPECT_TRUE(Write(h, std::string("one\0two", 7)));
  EXPECT_EQ(Create("a", CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(MoveFileExA(At("a").c_str(), At("b").c_str(), MOVEFILE_REPLACE_EXISTING),
            FALSE);  // open
  EXPECT_EQ(DeleteFileA(At("a").c_str()), FALSE);
  EXPECT_EQ(CloseHandle(h), TRUE);
  EXPECT_EQ(CloseHandle(h), FALSE);
  EXPECT_EQ(fake::OpenFiles(), 0);
  EXPECT_EQ(Read("a"), std::string("one\0two", 7));

  h = Create("b", CREATE_ALWAYS);
  Write(h, "bee");
  CloseHandle(h);
  EXPECT_EQ(MoveFileExA(At("a").c_str(), At("b").c_str(), 0), FALSE);  // b exists
  EXPECT_EQ(MoveFileExA(At("a").c_str(), At("b").c_str(), MOVEFILE_REPLACE_EXISTING), TRUE);
  EXPECT_EQ(Read("b"), std::string("one\0two", 7));
  h = Create("b", CREATE_ALWAYS);  // empties it
  CloseHandle(h);
  EXPECT_EQ(Read("b"), "");
  EXPECT_EQ(DeleteFileA(At("b").c_str()), TRUE);
  EXPECT_EQ(DeleteFileA(At("b").c_str()), FALSE);
  EXPECT_EQ(
      CreateFileA(At("no/such").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
      INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetCurrentProcessId(), 4242u);
}

TEST_F(FakeFilesTest, FullDiskWritesWhatFitsThenFails) {
  HANDLE h = Create("a", CREATE_ALWAYS, 0x4);  // FILE_SHARE_DELETE: may be renamed while open
  fake::LimitDiskSpace(5);
  DWORD written = 0;
  EXPECT_TRUE(Write(h, "abc", &written));
  EXPECT_FALSE(Write(h, "defg", &written));
  EXPECT_EQ(written, 2u);
  EXPECT_FALSE(Write(h, "h", &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(MoveFileExA(At("a").c_str(), At("b").c_str(), 0), TRUE);
  CloseHandle(h);
  EXPECT_EQ(Read("b"), "abcde");
}

// Who may open, rename or delete a file that is open already: each open
// must allow the other's access, and only FILE_SHARE_DELETE lets it be
// renamed, replaced or deleted.
TEST_F(FakeFilesTest, SharingDecidesWhatOthersMayDoWithAnOpenFile) {
  constexpr DWORD kRead = GENERIC_READ, kWrite = GENERIC_WRITE;
  constexpr DWORD kR = FILE_SHARE_READ, kW = FILE_SHARE_WRITE, kD = FILE_SHARE_DELETE;
  struct Case {
    DWORD heldAccess, heldShare, access, share;
    bool opens;
  } cases[] = {
      {kRead, kR | kW, kWrite, kR | kW, true},
      {kRead, kR | kW, kWrite, kW, false},       // would deny the holder its reading
      {kRead, kR, kWrite, kR | kW, false},       // the holder allows no writer
      {kWrite, kW, kWrite, kW, true},
      {kRead | kWrite, kR | kW, kWrite, kR, false},  // would deny the holder its writing
      {kRead | kWrite, kR | kW | kD, kRead | kWrite, kR | kW, true},
      {kWrite, 0, kRead, kR | kW | kD, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.heldAccess << " " << c.heldShare << " / "
                                    << c.access << " " << c.share);
    std::ofstream(At("held")) << "old";
    HANDLE held = CreateFileA(At("held").c_str(), c.heldAccess, c.heldShare, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    HANDLE again = CreateFileA(At("held").c_str(), c.access, c.share, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(again != INVALID_HANDLE_VALUE, c.opens);
    if (again != INVALID_HANDLE_VALUE) {
      CloseHandle(again);
      EXPECT_EQ(Read("held"), "");  // CREATE_ALWAYS empties it
    } else {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
      EXPECT_EQ(Read("held"), "old");  // refused before it is emptied
    }
    std::ofstream(At("other")) << "new";
    const bool deletable = (c.heldShare & kD) != 0;
    EXPECT_EQ(MoveFileExA(At("other").c_str(), At("held").c_str(), MOVEFILE_REPLACE_EXISTING),
              deletable ? TRUE : FALSE);
    if (!deletable) { EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION); }
    // What is left of "other" goes: renamed onto "held", or still itself.
    EXPECT_EQ(DeleteFileA(At(deletable ? "held" : "other").c_str()), TRUE);
    if (!deletable) {
      EXPECT_EQ(DeleteFileA(At("held").c_str()), FALSE);
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    CloseHandle(held);
    unlink(At("held").c_str());
  }
  EXPECT_EQ(fake::OpenFiles(), 0);
}

// Each failure of the fake's own rules leaves the code Windows gives for it,
// for GetLastError. The failures of the host's file system are the cases of
// tests/contract, which the native POSIX calls answer alike.
TEST_F(FakeFilesTest, FailuresSayWhyAsWindowsDoes) {
  std::ofstream(At("there")) << "x";
  const std::string tooLong = folder_ + "/" + std::string(MAX_PATH - folder_.size() - 1, 'n');
  HANDLE readOnly = CreateFileA(At("there").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  struct Case {
    const char* what;
    std::function<bool()> fails;
    DWORD error;
  } cases[] = {
      {"a name at the path limit",
       [&] {
         return CreateFileA(tooLong.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr) == INVALID_HANDLE_VALUE;
       },
       ERROR_FILENAME_EXCED_RANGE},
      {"write a file open for reading", [&] { return !Write(readOnly, "abc"); },
       ERROR_ACCESS_DENIED},
      {"a call made to fail",
       [&] {
         fake::FailCall("DeleteFileA", 1);
         return DeleteFileA(At("there").c_str()) == FALSE;
       },
       ERROR_GEN_FAILURE},
      {"a full disk",
       [&] {
         HANDLE h = Create("full", CREATE_ALWAYS);
         fake::LimitDiskSpace(2);
         const bool failed = !Write(h, "abc");
         CloseHandle(h);
         return failed;
       },
       ERROR_DISK_FULL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(GetLastError(), c.error);
  }
  CloseHandle(readOnly);
  EXPECT_EQ(Read("there"), "x");
}

TEST_F(FakeDesktopTest, FormatMessageGivesTheSystemsTextsAsWindowsWordsThem) {
  const DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  char text[256];
  EXPECT_EQ(FormatMessageA(flags, nullptr, ERROR_PATH_NOT_FOUND, 0, text, sizeof text, nullptr),
            44u);
  EXPECT_STREQ(text, "The system cannot find the path specified.\r\n");
  EXPECT_GT(FormatMessageA(flags, nullptr, ERROR_SHARING_VIOLATION, 0, text, sizeof text,
                           nullptr),
            0u);
  EXPECT_STREQ(text,
               "The process cannot access the file because it is being used by another "
               "process.\r\n");
  struct Refusal {
    DWORD flags, code, size, error;
  } refusals[] = {
      {flags, ERROR_PATH_NOT_FOUND, 44, ERROR_INSUFFICIENT_BUFFER},  // no room for the NUL
      {flags, 4242, sizeof text, ERROR_MR_MID_NOT_FOUND},
      {FORMAT_MESSAGE_IGNORE_INSERTS, ERROR_PATH_NOT_FOUND, sizeof text, ERROR_INVALID_PARAMETER},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(FormatMessageA(r.flags, nullptr, r.code, 0, text, r.size, nullptr), 0u);
    EXPECT_EQ(GetLastError(), r.error);
  }
  EXPECT_EQ(fake::JournalOf("FormatMessageA").front(), "FormatMessageA 4608 3 0 256");
}

// ---- Time and interruption -------------------------------------------------

// The console's part: handlers, the last installed first, until one takes
// the event; none, and the process ends, as it does by ExitProcess.
std::vector<std::string> g_handled;
BOOL WINAPI First(DWORD event) {
  g_handled.push_back("first " + std::to_string(event));
  return TRUE;
}
BOOL WINAPI Second(DWORD event) {
  g_handled.push_back("second " + std::to_string(event));
  return FALSE;
}
BOOL WINAPI Ends(DWORD) {
  ExitProcess(7);
  return TRUE;
}

TEST_F(FakeDesktopTest, CtrlCReachesTheHandlersAndEndsTheProcessWhenNoneTakesIt) {
  g_handled.clear();
  EXPECT_TRUE(fake::RunUntilInterrupted([] { fake::PressCtrlC(); }, 1000));  // no handler
  EXPECT_EQ(fake::ExitCode(), -1);
  ASSERT_EQ(SetConsoleCtrlHandler(First, TRUE), TRUE);
  ASSERT_EQ(SetConsoleCtrlHandler(Second, TRUE), TRUE);
  EXPECT_FALSE(fake::RunUntilInterrupted([] { fake::PressCtrlC(CTRL_BREAK_EVENT); }, 1000));
  EXPECT_EQ(g_handled, (std::vector<std::string>{"second 1", "first 1"}));
  EXPECT_EQ(SetConsoleCtrlHandler(First, FALSE), TRUE);
  EXPECT_EQ(SetConsoleCtrlHandler(First, FALSE), FALSE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(fake::RunUntilInterrupted([] { fake::PressCtrlC(); }, 1000));  // Second passes it on
  ASSERT_EQ(SetConsoleCtrlHandler(Ends, TRUE), TRUE);
  int loops = 0;
  // At the pause RunUntilInterrupted was given, Ctrl+C reaches the handler.
  EXPECT_TRUE(fake::RunUntilInterrupted(
      [&] {
        for (;;) {
          ++loops;
          Sleep(10);
        }
      },
      2));
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(fake::ExitCode(), 7);
  EXPECT_EQ(fake::JournalOf({"SetConsoleCtrlHandler", "ExitProcess"}).back(), "ExitProcess 7");
  fake::Reset();
  EXPECT_EQ(fake::ExitCode(), -1);
  EXPECT_TRUE(fake::RunUntilInterrupted([] { fake::PressCtrlC(); }, 1000));  // handlers forgotten
}

TEST_F(FakeDesktopTest, CallHooksRunWhenTheirCallIsMadeWithItsCount) {
  std::vector<int> seen;
  fake::OnCall("GetWindowLongA", [&](int call) {
    seen.push_back(call);
    EXPECT_EQ(fake::Journal().back(), "GetWindowLongA 0 -16");  // journaled first
  });
  GetWindowLongA(nullptr, GWL_STYLE);
  GetDesktopWindow();
  GetWindowLongA(nullptr, GWL_STYLE);
  fake::OnCall("GetWindowLongA", nullptr);
  GetWindowLongA(nullptr, GWL_STYLE);
  EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}

TEST_F(FakeDesktopTest, SleepRecordsAndRunsTheHookAndInterruptionEndsTheRun) {
  HWND w = fake::AddWindow("w");
  std::vector<int> seen;
  fake::OnSleep([&](int pause) {
    seen.push_back(pause);
    if (pause == 2) fake::RemoveWindow(w);
  });
  int loops = 0;
  bool returned = false;
  const bool interrupted = fake::RunUntilInterrupted(
      [&] {
        for (;;) {
          ++loops;
          Sleep(1000);
        }
        returned = true;
      },
      3);
  EXPECT_TRUE(interrupted);
  EXPECT_FALSE(returned);
  EXPECT_EQ(loops, 3);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(fake::WindowModel(w), nullptr);
  EXPECT_EQ(fake::Pauses(), (std::vector<DWORD>{1000, 1000, 1000}));

  // Afterwards pauses return again, and a run that ends by itself says so.
  Sleep(7);
  EXPECT_FALSE(fake::RunUntilInterrupted([] { Sleep(1); }, 2));
  EXPECT_TRUE(fake::RunUntilInterrupted(
      [] {
        Sleep(1);
        Sleep(2);
        Sleep(3);
      },
      2));
  EXPECT_EQ(fake::Pauses(), (std::vector<DWORD>{1000, 1000, 1000, 7, 1, 1, 2}));
}

}  // namespace
