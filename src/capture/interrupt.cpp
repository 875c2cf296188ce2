#include "interrupt.h"

#include <atomic>
#include <cstdio>

#include "platform/platform.h"

namespace {

enum State : int {
  kIdle,       // no file on its way: a Ctrl+C ends the process
  kWriting,    // a file on its way: a Ctrl+C waits for it
  kStopAsked,  // a Ctrl+C came during the write: the run ends after it
  kStopped,    // that write is done (renamed, or its temporary file gone)
  kEnding,     // a Ctrl+C is ending the process
};

// How long a Ctrl+C or a closing console waits for the write on its way
// before giving it up. Closing the console (also logoff and shutdown) ends
// the process about 5 s after the event, as soon as the handler returns:
// this is well inside those 5 s.
constexpr DWORD kWriteWaitMs = 3000;
constexpr DWORD kWaitPollMs = 10;

std::atomic<int> g_state{kIdle};
std::atomic<void (*)()> g_endAction{nullptr};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may be a signal handler");

// The writer's thread: a handler running there can't wait for the write.
thread_local bool t_writer = false;

// A name a handler may read while the writer notes the next one: the
// writer fills the buffer the handler is not reading.
class SharedName {
 public:
  // The writer's thread alone; null: none (any more).
  void Set(const char* name) {
    if (name == nullptr) {
      at_.store(-1);
      return;
    }
    const int next = lastFilled_ ^ 1;
    lastFilled_ = next;
    snprintf(names_[next], sizeof names_[next], "%s", name);
    at_.store(next);
  }
  const char* Get() const {
    const int at = at_.load();
    return at >= 0 ? names_[at] : nullptr;
  }

 private:
  char names_[2][MAX_PATH] = {};
  std::atomic<int> at_{-1};
  int lastFilled_ = 1;
};

// The file on its way (removed when the write is given up) and the name the
// write is for (told then); none once the picture is in its place.
SharedName g_onItsWay;
SharedName g_target;
std::atomic<void (*)(const char*)> g_givenUpAction{nullptr};

bool IsCloseEvent(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
}

// Ends the process; false when ExitProcess came back, which leaves the
// ending to the console's own handling.
bool EndNow() {
  if (void (*action)() = g_endAction.load()) action();
  ExitProcess(0);
  return false;  // not reached
}

enum class Stop { kAsked, kAskedBefore, kOver, kNotEnded };

// Ends the process at once with no write on its way, else asks the write to
// be the last; kAskedBefore when an earlier event asked it already, kOver
// when the write is done or the process is ending anyway.
Stop EndOrStop() {
  for (;;) {
    int state = g_state.load();
    if (state == kIdle && g_state.compare_exchange_strong(state, kEnding)) {
      EndNow();
      return Stop::kNotEnded;
    }
    if (state == kWriting && g_state.compare_exchange_strong(state, kStopAsked)) {
      return Stop::kAsked;
    }
    if (state == kStopAsked) return Stop::kAskedBefore;
    if (state != kIdle && state != kWriting) return Stop::kOver;
    // The writer changed the state in between (a handler on its own thread).
  }
}

// Gives the write on its way up: its file is removed and the process ends.
// Nothing to do once the write is done (the run is ending by itself).
bool GiveUpWrite() {
  int asked = kStopAsked;
  if (!g_state.compare_exchange_strong(asked, kEnding)) return true;
  if (const char* onItsWay = g_onItsWay.Get()) DeleteFileA(onItsWay);
  void (*tell)(const char*) = g_givenUpAction.load();
  const char* target = g_target.Get();
  if (tell != nullptr && target != nullptr) tell(target);
  return EndNow();
}

// Waits for the write that was asked to be the last, on a thread of the
// handler's own, and gives it up when it takes too long.
bool AwaitWrite() {
  const DWORD start = GetTickCount();
  while (g_state.load() == kStopAsked && GetTickCount() - start < kWriteWaitMs) {
    Sleep(kWaitPollMs);
  }
  return GiveUpWrite();
}

BOOL WINAPI OnControl(DWORD event) {
  if (!IsCloseEvent(event) && event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  switch (EndOrStop()) {
    case Stop::kNotEnded: return FALSE;
    case Stop::kOver: return TRUE;
    // A second event during the write, or one that interrupted the writer
    // itself, which can't finish while this waits.
    case Stop::kAskedBefore: return GiveUpWrite() ? TRUE : FALSE;
    case Stop::kAsked: break;
  }
  if (t_writer) return TRUE;
  return AwaitWrite() ? TRUE : FALSE;
}

}  // namespace

void ForgetInterrupt() {
  g_state.store(kIdle);
  g_onItsWay.Set(nullptr);
  g_target.Set(nullptr);
}

void InstallInterruptHandler() {
  ForgetInterrupt();
  SetConsoleCtrlHandler(OnControl, TRUE);
}

void SetInterruptEndAction(void (*action)()) { g_endAction.store(action); }

void SetWriteGivenUpAction(void (*action)(const char* target)) { g_givenUpAction.store(action); }

bool BeginWrite(const char* target) {
  // Noted before the write counts as on its way, when a handler may read
  // it, and never while one that gives a write up may still be reading.
  t_writer = false;
  if (g_state.load() != kIdle) return false;
  g_target.Set(target);
  int idle = kIdle;
  t_writer = g_state.compare_exchange_strong(idle, kWriting);
  return t_writer;
}

void EndWrite() {
  g_onItsWay.Set(nullptr);
  t_writer = false;
  int writing = kWriting;
  if (g_state.compare_exchange_strong(writing, kIdle)) return;
  int asked = kStopAsked;
  g_state.compare_exchange_strong(asked, kStopped);
}

void NoteFileOnItsWay(const char* path) { g_onItsWay.Set(path); }

void NoteFileInPlace() {
  g_onItsWay.Set(nullptr);
  g_target.Set(nullptr);
}

bool InterruptRequested() {
  int state = g_state.load();
  return state == kStopAsked || state == kStopped;
}
