#include "window_lookup.h"

#include <cstdio>
#include <cstring>

#include "dwm.h"
#include "foreground.h"
#include "pause.h"
#include "sight.h"
#include "platform/virtual_screen.h"
#include "text/ascii.h"
#include "text/title_text.h"

namespace {

constexpr UINT kTitleRequestLimit = kTitleBufferSize - 1;  // characters, NUL included
constexpr DWORD kPauseAfterMaximize = 50;
constexpr DWORD kPauseAfterRestore = 50;
constexpr DWORD kClosingPause = 20;
constexpr LONG kMinimizedLimit = -31000;
// The wait for the target to be in front and painted. The bound keeps a
// hung window or one the window manager won't raise from holding up every
// picture for longer; restore and maximise animations (about 200 ms on
// Windows and under openbox) end well within it.
constexpr DWORD kInFrontBoundMs = 1000;
constexpr DWORD kPollMs = 10;
// After its rectangle changed, a window is left this long to finish moving:
// the rectangle is final at once while the animation still runs on screen.
constexpr DWORD kSettleAfterMoveMs = 250;
// After a raise the screen follows the new order a little later.
constexpr DWORD kSettleAfterRaiseMs = 50;

bool IsMinimized(HWND window) {
  return (GetWindowLongA(window, GWL_STYLE) & WS_MINIMIZE) != 0;
}

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool IsTopmost(HWND window) {
  return (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Whether a window above the target covers the area. Topmost windows stay
// above whatever the program does, so they count only above a topmost
// window; a cloaked window (another virtual desktop, a suspended or shell
// window) shows nothing, so it never counts.
bool Covers(HWND above, const RECT& rect, bool topmost) {
  RECT area;
  return (topmost || !IsTopmost(above)) && GetWindowRect(above, &area) && Overlap(area, rect) &&
         !IsCloaked(above);
}

// The window has the input and no window above it covers any of it.
bool IsInFront(HWND window, const RECT& rect) {
  if (GetForegroundWindow() != window) return false;
  bool topmost = IsTopmost(window);
  HWND above = FirstVisibleWindow();
  for (; above != nullptr && above != window; above = NextVisibleWindow(above)) {
    if (Covers(above, rect, topmost)) return false;
  }
  return above == window;
}

// A window's update region leaves out its child windows' own: Notepad's
// text is a child window that may still have to paint when its frame is
// done.
bool HasPartToPaint(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return true;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (HasPartToPaint(child)) return true;
  }
  return false;
}

// Nothing left to paint, and a round trip through the window's message
// queue: what it had to do about being brought up is done. The round trip
// alone is not enough: a sent message comes before a paint.
bool IsPainted(HWND window, DWORD timeoutMs) {
  if (HasPartToPaint(window)) return false;
  DWORD_PTR result = 0;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result) != 0;
}

// The wait for the target, from one poll to the next.
struct FrontWait {
  HWND window;
  RECT last;          // its rectangle at the previous poll
  bool hung;
  DWORD settledFrom;  // ms after the start from which its rectangle counts as still
  int step;           // the next way past the foreground lock
  bool raised;
};

// What one poll decided.
enum class PollResult { kInFront, kGiveUp, kPollAgain, kPause };

// A rectangle that changed is left kSettleAfterMoveMs to finish moving.
void NoteRect(FrontWait& wait, const RECT& now, DWORD elapsed) {
  if (SameRect(now, wait.last)) return;
  wait.last = now;
  wait.settledFrom = elapsed + kSettleAfterMoveMs;
}

// In front, still and painted. What the window did about the paint's round
// trip may have changed the front, so that is asked again. A hung window is
// not waited for: it would never paint.
bool IsReady(const FrontWait& wait, const RECT& now, bool inFront, DWORD elapsed) {
  if (!inFront || elapsed < wait.settledFrom) return false;
  if (wait.hung) return true;
  DWORD left = elapsed < kInFrontBoundMs ? kInFrontBoundMs - elapsed : kPollMs;
  return IsPainted(wait.window, left) && IsInFront(wait.window, now);
}

// The next way to the front, one a poll: the steps past the foreground lock
// while another window has the input, then a single raise. False when none
// is left.
bool TryNextWay(FrontWait& wait, bool inFront, DWORD elapsed) {
  if (wait.step < kForegroundSteps && GetForegroundWindow() != wait.window) {
    ForceForeground(wait.window, wait.step++);
    return true;
  }
  if (inFront || wait.raised) return false;
  RaiseTarget(wait.window, wait.hung);
  wait.raised = true;
  if (wait.settledFrom < elapsed + kSettleAfterRaiseMs) {
    wait.settledFrom = elapsed + kSettleAfterRaiseMs;
  }
  return true;
}

// One poll, `elapsed` ms into the bound.
PollResult PollFront(FrontWait& wait, DWORD elapsed) {
  RECT now;
  // A window gone away is for the rectangle's read to tell.
  if (!GetWindowRect(wait.window, &now)) return PollResult::kInFront;
  NoteRect(wait, now, elapsed);
  bool inFront = IsInFront(wait.window, now);
  if (IsReady(wait, now, inFront, elapsed)) return PollResult::kInFront;
  // The requests took the whole bound (natively each waits for the window
  // manager, a raise as long again): no further way is tried.
  if (elapsed >= kInFrontBoundMs) return PollResult::kGiveUp;
  return TryNextWay(wait, inFront, elapsed) ? PollResult::kPollAgain : PollResult::kPause;
}

// Polls until the window is in front, its rectangle has stopped changing and
// it has painted, for at most kInFrontBoundMs; a window that is already so
// costs one poll and no pause. `last` is its rectangle before it was brought
// up. A window that a foreground lock kept from the input gets the ways past
// it, one per poll; a window still not in front then is raised once, for a
// window manager that gave it the input but left it below the others. A
// hung window gets neither the ways past the lock nor a wait for its paint,
// which it would never do. The poll count bounds the wait too, in case the
// clock stands still. False when the bound ran out first. The bound
// includes `spentMs`, what the window manager took to carry out the
// requests that brought the window up (natively the backend waits for it):
// one bound for both. The first poll is always made, and when the requests
// took the whole bound it is the only one.
bool WaitUntilInFront(HWND window, RECT last, bool hung, DWORD spentMs) {
  const DWORD start = GetTickCount() - (spentMs < kInFrontBoundMs ? spentMs : kInFrontBoundMs);
  FrontWait wait = {window, last, hung, 0, hung ? kForegroundSteps : 0, false};
  // The ways to the front take a poll each, without a pause.
  for (DWORD poll = 0; poll <= kInFrontBoundMs / kPollMs + kForegroundSteps; ++poll) {
    DWORD elapsed = GetTickCount() - start;
    if (poll > 0 && elapsed >= kInFrontBoundMs) return false;
    switch (PollFront(wait, elapsed)) {
      case PollResult::kInFront: return true;
      case PollResult::kGiveUp: return false;
      case PollResult::kPause: PauseFor(kPollMs); break;
      case PollResult::kPollAgain: break;
    }
  }
  return false;
}

void PrintGeometry(const RECT& rect) {
  if (rect.left < kMinimizedLimit && rect.top < kMinimizedLimit) {
    printf("\nWindow is minimized (TASKBAR)\n");
    return;
  }
  // The differences are taken in 64 bits: a rectangle can span more than
  // 32 bits can hold.
  long long width = static_cast<long long>(rect.right) - rect.left;
  long long height = static_cast<long long>(rect.bottom) - rect.top;
  printf("\nLeft-Top Coordinates: %d, %d", static_cast<int>(rect.left),
         static_cast<int>(rect.top));
  printf("\nWidth : %lld", width);
  printf("\nHeight: %lld\n", height);
}

}  // namespace

int32_t WindowId(HWND window) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(window));
}

HWND WindowFromId(int32_t id) {
  // Window handles are 32-bit values, sign-extended in 64-bit processes.
  return reinterpret_cast<HWND>(static_cast<intptr_t>(id));
}

// The walk starts from the desktop's first child rather than from the
// foreground window, so that it also sees every window when nothing has
// the input (a program started from a service or a script).
HWND FirstVisibleWindow() {
  HWND window = GetWindow(GetDesktopWindow(), GW_CHILD);
  if (window != nullptr && !IsWindowVisible(window)) return NextVisibleWindow(window);
  return window;
}

HWND NextVisibleWindow(HWND window) {
  do {
    window = GetWindow(window, GW_HWNDNEXT);
  } while (window != nullptr && !IsWindowVisible(window));
  return window;
}

// A UTF-8 title cut at the byte limit may end inside a character: the
// character's first bytes go too.
void CutAtCharacter(char* title, size_t length) {
  size_t start = length;
  while (start > 0 && length - start < 3 &&
         (static_cast<unsigned char>(title[start - 1]) & 0xC0) == 0x80) {
    --start;
  }
  if (start == 0) return;
  unsigned char lead = static_cast<unsigned char>(title[start - 1]);
  size_t needed = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length - (start - 1) < needed) title[start - 1] = '\0';
}

// The title as the system keeps it, which needs no answer from the window:
// for one that is hung or fails the request. The first 254 bytes in the
// program's code page, cut on a character boundary by the caller.
void ReadTitleWithoutAnswer(HWND window, char* title) {
  WCHAR wide[kTitleBufferSize];
  if (InternalGetWindowText(window, wide, kTitleRequestLimit) <= 0) return;
  char bytes[kTitleBufferSize * 4];
  int length = WideCharToMultiByte(CP_ACP, 0, wide, -1, bytes, static_cast<int>(sizeof bytes),
                                   nullptr, nullptr);
  if (length <= 0) return;
  size_t kept = strnlen(bytes, kTitleRequestLimit - 1);
  memcpy(title, bytes, kept);
  title[kept] = '\0';
}

void ReadWindowTitle(HWND window, TitleBuffers& buffers) {
  // A window that fails or times out leaves the buffer as it was: start
  // empty so it never shows the previous window's title.
  buffers.title[0] = '\0';
  if (SendMessageTimeoutA(window, WM_GETTEXT, kTitleRequestLimit,
                          reinterpret_cast<LPARAM>(buffers.title), SMTO_NORMAL, kTitleTimeoutMs,
                          nullptr) == 0) {
    ReadTitleWithoutAnswer(window, buffers.title);
  }
  buffers.title[kTitleBufferSize - 1] = '\0';
  size_t length = strlen(buffers.title);
  const bool utf8 = GetACP() == CP_UTF8;
  if (length + 1 >= kTitleRequestLimit && utf8) CutAtCharacter(buffers.title, length);
  // The search sees the title's own bytes; what is shown is text only.
  memcpy(buffers.match, buffers.title, strlen(buffers.title) + 1);
  if (utf8) RepairUtf8(buffers.match, buffers.title, kTitleRequestLimit);
  ShowControlsAsQuestionMarks(buffers.title);
}

bool TitleMatches(char* pattern, TitleBuffers& buffers) {
  LowercaseAscii(pattern);
  LowercaseAscii(buffers.match);
  return buffers.match[0] != '\0' && strstr(buffers.match, pattern) != nullptr;
}

bool IsValidWindowId(int32_t id) {
  for (HWND window = FirstVisibleWindow(); window != nullptr;
       window = NextVisibleWindow(window)) {
    if (WindowId(window) == id) return true;
  }
  return false;
}

HWND ConsoleWindow() {
  HWND console = GetConsoleWindow();
  if (console == nullptr) return GetForegroundWindow();
  HWND owner = GetAncestor(console, GA_ROOTOWNER);
  return owner != nullptr ? owner : console;
}

HWND FindWindowByTitle(char* pattern) {
  // Lowercased also when no window is there to compare, so that the
  // messages quote it alike.
  LowercaseAscii(pattern);
  HWND console = ConsoleWindow();
  TitleBuffers buffers;
  HWND found = nullptr;
  int matches = 0;
  // A second match already settles the answer, so the walk stops there
  // instead of reading (and perhaps waiting for) the remaining titles.
  for (HWND window = FirstVisibleWindow(); window != nullptr && matches < 2;
       window = NextVisibleWindow(window)) {
    ReadWindowTitle(window, buffers);
    if (TitleMatches(pattern, buffers) && window != console) {
      ++matches;
      found = window;
    }
  }
  return matches == 1 ? found : nullptr;
}

HWND DesktopWindow() { return GetDesktopWindow(); }

bool IsDesktop(HWND window) { return window == nullptr || window == GetDesktopWindow(); }

// The desktop is never activated: that would take the input away from the
// window the user is in. Its pauses stay. Where the desktop brings no
// window up (a compositor's list only), a window is not asked for nor
// waited for either: its picture is then its own, whatever covers it.
ActivationResult ActivateWindow(HWND window, bool maximize, bool* broughtUp) {
  if (broughtUp != nullptr) *broughtUp = false;
  if (IsDesktop(window) || DesktopSight().noActivation) {
    if (maximize) PauseFor(kPauseAfterMaximize);
    PauseFor(kClosingPause);
    return ActivationResult::kInFront;
  }
  RECT before = {0, 0, 0, 0};
  GetWindowRect(window, &before);
  // Asked first: the calls that wait for the window's thread must not be
  // made on a window that does not respond.
  bool hung = IsHungAppWindow(window) != FALSE;
  bool minimized = IsMinimized(window);
  bool wasInFront = broughtUp != nullptr && !minimized && IsInFront(window, before);
  DWORD began = GetTickCount();
  if (minimized) ShowTarget(window, SW_SHOWNORMAL, hung);
  // Natively the restore asked the window manager for the activation too; one
  // that took the whole bound leaves no time to ask again.
  if (GetTickCount() - began < kInFrontBoundMs) {
    if (!hung) SetActiveWindow(window);
    SetForegroundWindow(window);
  }
  if (maximize) ShowTarget(window, SW_SHOWMAXIMIZED, hung);
  DWORD spent = GetTickCount() - began;
  if (maximize) PauseFor(kPauseAfterMaximize);
  if (minimized) PauseFor(kPauseAfterRestore);
  PauseFor(kClosingPause);
  bool inFront = WaitUntilInFront(window, before, hung, spent);
  // Gone away: the rectangle's read says so.
  RECT now;
  if (!GetWindowRect(window, &now)) return ActivationResult::kInFront;
  if (broughtUp != nullptr) *broughtUp = !wasInFront || !SameRect(before, now);
  // A hung window did not hide itself: what was asked of it waits for it.
  if (hung) return ActivationResult::kNotResponding;
  if (!IsWindowVisible(window) || IsMinimized(window)) return ActivationResult::kHidItself;
  return inFront ? ActivationResult::kInFront : ActivationResult::kNotInFront;
}

void ReadDisplayName(char* name, DWORD size) {
  DWORD length = GetEnvironmentVariableA("DISPLAY", name, size);
  if (length == 0 || length >= size) name[0] = '\0';
}

bool DisplayLost() { return GetLastError() == ERROR_CONNECTION_ABORTED; }

// The whole desktop is every monitor; the desktop window's own rectangle is
// the primary monitor only, and stands in when the system can't tell.
bool QueryWindowRect(HWND window, RECT& rect) {
  HWND desktop = GetDesktopWindow();
  if (window == nullptr) window = desktop;
  bool read = window == desktop && desktop != nullptr && GetVirtualScreenRect(rect);
  return read || GetWindowRect(window, &rect);
}

bool ReportWindowRect(HWND window) {
  RECT rect;
  if (!QueryWindowRect(window, rect)) return false;
  PrintGeometry(rect);
  return true;
}
