// The fake desktop: its state, the journal, failure injection, pauses and
// interruption. The models of the calls are in fake_windows.cpp (user32),
// fake_gdi.cpp (gdi32, GetDC, ReleaseDC), fake_files.cpp (kernel32 files)
// and here (Sleep, GetCurrentProcessId).
//
// Journal entries, one per call, name and arguments separated by blanks
// (handles as HandleId, texts as they are, a null text as "(null)"); a call
// made to fail by FailCall ends in " -> failed":
//   GetForegroundWindow                 GetDesktopWindow
//   GetWindow <hwnd> <cmd>              IsWindowVisible <hwnd>
//   SendMessageTimeoutA <hwnd> <msg> <wParam> <flags> <timeout>
//       (" -> timed out" appended for a hung window)
//   GetWindowRect <hwnd>                GetWindowLongA <hwnd> <index>
//   ShowWindow <hwnd> <cmd>             SetActiveWindow <hwnd>
//   SetForegroundWindow <hwnd>          GetSystemMetrics <index>
//   GetDC <hwnd>                        ReleaseDC <hwnd> <hdc>
//   CreateDCA <driver> <device>         CreateCompatibleDC <hdc>
//   CreateCompatibleBitmap <hdc> <cx> <cy>
//   SelectObject <hdc> <object>
//   BitBlt <hdc> <x> <y> <cx> <cy> <hdcSrc> <x1> <y1> <rop>
//   PatBlt <hdc> <x> <y> <w> <h> <rop>  DeleteDC <hdc>
//   GetObjectA <object> <c>
//   GetDIBits <hdc> <hbm> <start> <lines> <biBitCount> <usage>
//       (biBitCount 0 when no header is given)
//   DeleteObject <object>               Sleep <ms>
//   GetCurrentProcessId
//   CreateFileA <name> <access> <share> <disposition> <attributes>
//   WriteFile <handle> <bytes>          CloseHandle <handle>
//   MoveFileExA <from> <to> <flags>     DeleteFileA <name>
#include <csetjmp>

#include "fake_state.h"

namespace fake {
namespace detail {

State& S() {
  static State state;
  return state;
}

bool Failing(const std::string& name) {
  bool failing = false;
  for (FailRule& rule : S().failures) {
    if (rule.name != name) continue;
    ++rule.seen;
    if (rule.nth == 0 || rule.seen == rule.nth) failing = true;
  }
  return failing;
}

void Journal(std::string entry, bool failed) {
  if (!S().journaling) return;
  if (failed) entry += " -> failed";
  S().journal.push_back(std::move(entry));
}

void NoteOutcome(const char* outcome) {
  std::vector<std::string>& journal = S().journal;
  if (S().journaling && !journal.empty()) journal.back() += std::string(" -> ") + outcome;
}

}  // namespace detail

using detail::S;

void Reset() {
  detail::ResetFiles();  // closes what a test left open
  detail::S() = detail::State();
  detail::ResetWindows();
  detail::ResetDisplay();
  detail::ResetGdi();
}

void FailCall(const std::string& name, int nth) {
  S().failures.push_back(detail::FailRule{name, nth, 0});
}

// ---- Journal ---------------------------------------------------------------

namespace {

bool IsEntryOf(const std::string& entry, const std::string& name) {
  return entry.compare(0, name.size(), name) == 0 &&
         (entry.size() == name.size() || entry[name.size()] == ' ');
}

}  // namespace

const std::vector<std::string>& Journal() { return S().journal; }

std::vector<std::string> JournalOf(const std::string& name) {
  return JournalOf(std::vector<std::string>{name});
}

std::vector<std::string> JournalOf(const std::vector<std::string>& names) {
  std::vector<std::string> entries;
  for (const std::string& entry : S().journal) {
    for (const std::string& name : names) {
      if (IsEntryOf(entry, name)) {
        entries.push_back(entry);
        break;
      }
    }
  }
  return entries;
}

std::vector<std::string> JournalOf(std::initializer_list<const char*> names) {
  return JournalOf(std::vector<std::string>(names.begin(), names.end()));
}

int CallCount(const std::string& name) { return static_cast<int>(JournalOf(name).size()); }

void ClearJournal() { S().journal.clear(); }

void SetJournaling(bool on) { S().journaling = on; }

std::vector<DWORD> Pauses() { return S().pauses; }

std::vector<DWORD> TitleTimeouts() { return S().titleTimeouts; }

// ---- Time and interruption -------------------------------------------------

void OnSleep(std::function<void(int pauseNumber)> hook) { S().onSleep = std::move(hook); }

bool RunUntilInterrupted(const std::function<void()>& run, int pauses) {
  detail::State& state = S();
  std::jmp_buf here;
  std::jmp_buf* const outer = state.interrupt;
  const size_t outerAt = state.interruptAt;
  state.interrupt = &here;
  // A count below 1 ends the run at its first pause.
  state.interruptAt = state.pauseCount + static_cast<size_t>(pauses < 1 ? 1 : pauses);
  if (setjmp(here) != 0) {
    S().interrupt = outer;
    S().interruptAt = outerAt;
    return true;
  }
  run();
  state.interrupt = outer;
  state.interruptAt = outerAt;
  return false;
}

}  // namespace fake

using fake::detail::S;

namespace {

void CallSleepHook(int pauseNumber) {
  // A copy, so that the hook may replace itself.
  std::function<void(int)> hook = S().onSleep;
  if (hook) hook(pauseNumber);
}

// Jumps back into RunUntilInterrupted; no frame between here and there is
// unwound, as when Ctrl+C ends the process.
void InterruptIfDue() {
  fake::detail::State& state = S();
  if (state.interrupt == nullptr || state.pauseCount < state.interruptAt) return;
  std::jmp_buf* target = state.interrupt;
  state.interrupt = nullptr;
  std::longjmp(*target, 1);
}

}  // namespace

// Never waits: the pause is recorded, the test's hook runs, and a run under
// RunUntilInterrupted may end here.
void WINAPI Sleep(DWORD dwMilliseconds) {
  if (fake::detail::Call("Sleep", dwMilliseconds)) return;
  fake::detail::State& state = S();
  if (state.journaling) state.pauses.push_back(dwMilliseconds);
  ++state.pauseCount;
  CallSleepHook(static_cast<int>(state.pauseCount));
  InterruptIfDue();
}

DWORD WINAPI GetCurrentProcessId(void) {
  if (fake::detail::Call("GetCurrentProcessId")) return 0;
  return 4242;
}
