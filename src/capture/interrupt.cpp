#include "interrupt.h"

#include <atomic>

#include "platform/platform.h"

namespace {

enum State : int {
  kIdle,       // no file on its way: a Ctrl+C ends the process
  kWriting,    // a file on its way: a Ctrl+C waits for it
  kStopAsked,  // a Ctrl+C came during the write: the run ends after it
  kStopped,    // that write is done (renamed, or its temporary file gone)
  kEnding,     // a Ctrl+C is ending the process
};

// Closing the console (also logoff and shutdown) ends the process about 5 s
// after the event, as soon as the handler returns: it waits for a write on
// its way that long at most, well inside those 5 s.
constexpr DWORD kCloseWaitMs = 3000;
constexpr DWORD kClosePollMs = 10;

std::atomic<int> g_state{kIdle};
std::atomic<void (*)()> g_endAction{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may be a signal handler");

bool IsCloseEvent(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// Ends the process at once with no write on its way, else asks the write to
// be the last; true when the write was asked (now or before), false when
// ExitProcess came back, which leaves the ending to the console's own
// handling.
bool EndOrStop() {
  for (;;) {
    int state = g_state.load();
    if (state == kIdle && g_state.compare_exchange_strong(state, kEnding)) {
      if (void (*action)() = g_endAction.load()) action();
      ExitProcess(0);
      return false;  // not reached; should it be, the console's own handling ends the process
    }
    if (state == kWriting && g_state.compare_exchange_strong(state, kStopAsked)) return true;
    if (state != kIdle && state != kWriting) return true;
    // The writer changed the state in between (a handler on its own thread).
  }
}

// The console calls this on a thread of its own, so for a closing console
// it can wait for the writer; where the handler interrupts the writer's
// own thread instead (a POSIX signal), the wait runs out and the write is
// left to finish as after a Ctrl+C.
BOOL WINAPI OnControl(DWORD event) {
  bool close = IsCloseEvent(event);
  if (!close && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (!EndOrStop()) return FALSE;
  if (!close) return TRUE;
  const DWORD start = GetTickCount();
  while (g_state.load() == kStopAsked && GetTickCount() - start < kCloseWaitMs) {
    Sleep(kClosePollMs);
  }
  return TRUE;
}

}  // namespace

void ForgetInterrupt() { g_state.store(kIdle); }

void InstallInterruptHandler() {
  ForgetInterrupt();
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void SetInterruptEndAction(void (*action)()) { g_endAction.store(action); }

bool BeginWrite() {
  int idle = kIdle;
  return g_state.compare_exchange_strong(idle, kWriting);
}

void EndWrite() {
  int writing = kWriting;
  if (g_state.compare_exchange_strong(writing, kIdle)) return;
  int asked = kStopAsked;
  g_state.compare_exchange_strong(asked, kStopped);
}

bool InterruptRequested() {
  int state = g_state.load();
  return state == kStopAsked || state == kStopped;
}
