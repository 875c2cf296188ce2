#include "interrupt.h"

#include <atomic>

#include "platform/platform.h"

namespace {

enum State : int {
  kIdle,       // no file on its way: a Ctrl+C ends the process
  kWriting,    // a file on its way: a Ctrl+C waits for it
  kStopAsked,  // a Ctrl+C came during the write: the run ends after it
  kEnding,     // a Ctrl+C is ending the process
};

std::atomic<int> g_state{kIdle};
std::atomic<void (*)()> g_endAction{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may be a signal handler");

BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  for (;;) {
    int state = g_state.load();
    if (state == kIdle && g_state.compare_exchange_strong(state, kEnding)) {
      if (void (*action)() = g_endAction.load()) action();
      ExitProcess(0);
      return FALSE;  // not reached; should it be, the console's own handling ends the process
    }
    if (state == kWriting && g_state.compare_exchange_strong(state, kStopAsked)) return TRUE;
    if (state == kStopAsked || state == kEnding) return TRUE;
    // The writer changed the state in between (a handler on its own thread).
  }
}

}  // namespace

void InstallInterruptHandler() {
  g_state.store(kIdle);
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void SetInterruptEndAction(void (*action)()) { g_endAction.store(action); }

bool BeginWrite() {
  int idle = kIdle;
  return g_state.compare_exchange_strong(idle, kWriting);
}

void EndWrite() {
  int writing = kWriting;
  g_state.compare_exchange_strong(writing, kIdle);
}

bool InterruptRequested() { return g_state.load() == kStopAsked; }
