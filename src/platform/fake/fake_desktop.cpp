// The fake desktop: its state, the journal, failure injection, pauses and
// interruption. The models of the calls are in fake_windows.cpp (user32),
// fake_gdi.cpp (gdi32, GetDC, ReleaseDC), fake_files.cpp (kernel32 files)
// and here (Sleep, GetCurrentProcessId, GetTickCount and the code pages).
//
// Journal entries, one per call, name and arguments separated by blanks
// (handles as HandleId, texts as they are, a null text as "(null)"); a call
// made to fail by FailCall ends in " -> failed":
//   GetForegroundWindow                 GetDesktopWindow
//   GetAncestor <hwnd> <flags>          GetConsoleWindow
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
//   GetCurrentProcessId                 GetTickCount
//   SetWindowPos <hwnd> <after> <x> <y> <cx> <cy> <flags>
//   GetUpdateRect <hwnd> <rect given: 1/0> <erase>
//   GetACP   GetConsoleOutputCP         SetConsoleOutputCP <code page>
//   CreateFileA <name> <access> <share> <disposition> <attributes>
//   WriteFile <handle> <bytes>          CloseHandle <handle>
//   MoveFileExA <from> <to> <flags>     DeleteFileA <name>
//   SetConsoleCtrlHandler <handler or (null)> <add>
//   IsHungAppWindow <hwnd>              ShowWindowAsync <hwnd> <cmd>
//       (ShowWindow, SetWindowPos and BringWindowToTop on a hung window end
//       in " -> blocked <ms> ms")
//   BringWindowToTop <hwnd>             GetWindowThreadProcessId <hwnd>
//   AttachThreadInput <id> <to> <attach>  SendInput <count> <size>
//   GetCurrentThreadId                  GetModuleHandleA <name>
//   LoadLibraryExA <name> <flags>       GetProcAddress <module> <name>
//   DwmGetWindowAttribute <hwnd> <attribute> <size>
//   ExitProcess <code>                  GetLastError
//   GetEnvironmentVariableA <name> <size>
//   InternalGetWindowText <hwnd> <max>  WideCharToMultiByte <code page> <units> <size>
//   FormatMessageA <flags> <message id> <language> <size>
#include <strings.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fake_state.h"
#include "platform/host/host_text.h"

namespace fake {
namespace detail {

State& S() {
  static State state;
  return state;
}

HandlerThread& Handler() {
  static HandlerThread handler;
  return handler;
}

bool Failing(const std::string& name) {
  bool failing = false;
  for (FailRule& rule : S().failures) {
    if (rule.name != name) continue;
    ++rule.seen;
    if (rule.nth == 0 || rule.seen == rule.nth) failing = true;
  }
  if (failing) S().lastError = ERROR_GEN_FAILURE;
  return failing;
}

void Journal(std::string entry, bool failed) {
  if (!S().journaling) return;
  if (failed) entry += " -> failed";
  S().journal.push_back(std::move(entry));
}

void RunCallHook(const char* name) {
  auto found = S().callHooks.find(name);
  if (found == S().callHooks.end()) return;
  const int number = ++found->second.calls;
  // Called where it is, not copied: a hook that ends the process skips the
  // destructors of the frames on the way (see PressCtrlC).
  found->second.hook(number);
}

void NoteOutcome(const char* outcome) {
  std::vector<std::string>& journal = S().journal;
  if (S().journaling && !journal.empty()) journal.back() += std::string(" -> ") + outcome;
}

}  // namespace detail

using detail::S;

namespace {
void StopHandlers();
}  // namespace

void Reset() {
  StopHandlers();        // a test that failed half-way may leave one waiting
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

uint32_t Clock() { return S().clock; }

void SetClock(uint32_t milliseconds) { S().clock = milliseconds; }

void SetCodePage(UINT codePage) { S().codePage = codePage; }

void SetDesktopLimits(const DesktopLimits& limits) { S().limits = limits; }
void SetWindowLimits(HWND window, const DesktopLimits& limits) { S().windowLimits[window] = limits; }

void SetConsoleCodePage(UINT codePage) { S().consoleCodePage = codePage; }

UINT ConsoleCodePage() { return S().consoleCodePage; }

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
  StopHandlers();
  state.interrupt = outer;
  state.interruptAt = outerAt;
  return false;
}

void OnCall(const std::string& name, std::function<void(int callNumber)> hook) {
  if (hook) {
    S().callHooks[name] = detail::State::CallHook{std::move(hook), 0};
  } else {
    S().callHooks.erase(name);
  }
}

int ExitCode() { return S().exitCode; }

namespace {

bool OnHandlerThread() {
  detail::HandlerThread& h = detail::Handler();
  return h.active && std::this_thread::get_id() == h.thread.get_id();
}

// Gives the turn to the other thread and waits until it comes back.
void PassTurn(bool toHandlers) {
  detail::HandlerThread& h = detail::Handler();
  std::unique_lock<std::mutex> lock(h.mutex);
  h.handlersTurn = toHandlers;
  h.turn.notify_all();
  h.turn.wait(lock, [&] { return h.handlersTurn != toHandlers; });
}

// The handler thread: waits for its first turn, runs the handlers (the
// last installed first, until one returns TRUE) and ends the process.
void RunHandlers() {
  detail::HandlerThread& h = detail::Handler();
  {
    std::unique_lock<std::mutex> lock(h.mutex);
    h.turn.wait(lock, [&] { return h.handlersTurn; });
  }
  if (setjmp(h.cutOff) == 0) {
    for (size_t i = S().ctrlHandlers.size(); i > 0; --i) {
      if (i > S().ctrlHandlers.size()) continue;
      if (S().ctrlHandlers[i - 1](h.event)) break;
    }
  }
  std::lock_guard<std::mutex> lock(h.mutex);
  h.ranFor = S().clock - h.startedAt;
  h.done = true;
  h.ended = true;
  h.handlersTurn = false;
  h.turn.notify_all();
}

// On the program's thread: the process has ended on the handlers' side.
bool HandlersEnded() {
  detail::HandlerThread& h = detail::Handler();
  if (!h.active || !h.done) return false;
  h.thread.join();
  h.active = false;
  return true;
}

// The process ends with the program's thread: a handler still running is
// cut off at its next pause.
void StopHandlers() {
  detail::HandlerThread& h = detail::Handler();
  if (!h.active || OnHandlerThread()) return;
  if (!h.done) {
    h.ended = true;
    PassTurn(true);
  }
  HandlersEnded();
}

constexpr uint32_t kCloseTimeoutMs = 5000;  // then the system ends the process

// A pause on the handler thread: the program runs until the pause is over
// (see ProgramPause); the system ends the process 5 s after the event.
void HandlerPause(DWORD milliseconds) {
  detail::HandlerThread& h = detail::Handler();
  h.wakeAt = S().clock + milliseconds;
  PassTurn(false);
  if (h.ended || S().clock - h.startedAt >= kCloseTimeoutMs) std::longjmp(h.cutOff, 1);
}

void EndProcessIfHandlersEnded();

// A pause on the program's thread: a handler whose pause ends first runs
// then, once or more, and may end the process before this pause is over.
void ProgramPause(DWORD milliseconds) {
  detail::HandlerThread& h = detail::Handler();
  const uint32_t wake = S().clock + milliseconds;
  while (h.active && !h.done) {
    const uint32_t cut = h.startedAt + kCloseTimeoutMs;
    const uint32_t due = static_cast<int32_t>(h.wakeAt - cut) < 0 ? h.wakeAt : cut;
    if (static_cast<int32_t>(wake - due) < 0) break;
    S().clock = due;
    PassTurn(true);
    EndProcessIfHandlersEnded();
  }
  S().clock = wake;
}

// Jumps back into RunUntilInterrupted; no frame between here and there is
// unwound, as when the process ends. On the handler thread it ends that
// thread instead; the program's thread stops at its next turn.
[[noreturn]] void EndProcess() {
  if (OnHandlerThread()) std::longjmp(detail::Handler().cutOff, 1);
  StopHandlers();
  detail::CloseFiles();  // as the system closes an ended process's handles
  detail::State& state = S();
  if (state.interrupt == nullptr) {
    fprintf(stderr, "fake desktop: the process ended outside RunUntilInterrupted\n");
    abort();
  }
  std::jmp_buf* target = state.interrupt;
  state.interrupt = nullptr;
  std::longjmp(*target, 1);
}

}  // namespace

// Nothing here may own memory: a handler may end the process, which skips
// the destructors of every frame up to RunUntilInterrupted.
void CloseConsole(DWORD event) {
  detail::HandlerThread& h = detail::Handler();
  if (h.active) return;
  h.event = event;
  h.startedAt = S().clock;
  h.done = false;
  h.ended = false;
  h.handlersTurn = false;
  h.active = true;
  h.thread = std::thread(RunHandlers);
  PassTurn(true);
  EndProcessIfHandlersEnded();
}

uint32_t CloseHandlerTime() { return detail::Handler().ranFor; }

namespace {

void EndProcessIfHandlersEnded() {
  if (HandlersEnded()) EndProcess();
}

}  // namespace

void PressCtrlC(DWORD event) {
  for (size_t i = S().ctrlHandlers.size(); i > 0; --i) {
    if (i > S().ctrlHandlers.size()) continue;  // a handler removed others
    if (S().ctrlHandlers[i - 1](event)) return;
  }
  EndProcess();
}

}  // namespace fake

using fake::detail::S;

namespace {

void CallSleepHook(int pauseNumber) {
  // A copy, so that the hook may replace itself.
  std::function<void(int)> hook = S().onSleep;
  if (hook) hook(pauseNumber);
}

// Presses Ctrl+C once, at the pause RunUntilInterrupted was given.
void InterruptIfDue() {
  fake::detail::State& state = S();
  if (state.interrupt == nullptr || state.pauseCount < state.interruptAt) return;
  state.interruptAt = SIZE_MAX;
  fake::PressCtrlC(CTRL_C_EVENT);
}

}  // namespace

// Never waits: the pause is recorded, the test's hook runs, and a run under
// RunUntilInterrupted may end here.
// A pause on a console handler's thread lets the program's thread run; one
// on the program's thread lets a waiting handler run.
void WINAPI Sleep(DWORD dwMilliseconds) {
  if (fake::detail::Call("Sleep", dwMilliseconds)) return;
  fake::detail::State& state = S();
  if (state.journaling) state.pauses.push_back(dwMilliseconds);
  if (fake::OnHandlerThread()) {
    fake::HandlerPause(dwMilliseconds);
    return;
  }
  fake::ProgramPause(dwMilliseconds);
  ++state.pauseCount;
  CallSleepHook(static_cast<int>(state.pauseCount));
  InterruptIfDue();
}

DWORD WINAPI GetCurrentProcessId(void) {
  if (fake::detail::Call("GetCurrentProcessId")) return 0;
  return fake::detail::kProgramProcess;
}

namespace {

constexpr intptr_t kDwmModule = 0x7FF80000;

bool IsDwmapi(LPCSTR name) { return name != nullptr && strcasecmp(name, "dwmapi.dll") == 0; }

}  // namespace

// Only dwmapi.dll is modelled, loaded from nowhere but the system folder.
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (fake::detail::Call("GetModuleHandleA", fake::detail::Arg(lpModuleName))) return nullptr;
  if (!IsDwmapi(lpModuleName) || !S().dwmLoaded) {
    return fake::detail::Fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  }
  return fake::detail::Handle<HINSTANCE__>(kDwmModule);
}

HMODULE WINAPI LoadLibraryExA(LPCSTR lpLibFileName, HANDLE hFile, DWORD dwFlags) {
  if (fake::detail::Call("LoadLibraryExA", fake::detail::Arg(lpLibFileName), dwFlags)) {
    return nullptr;
  }
  if (!IsDwmapi(lpLibFileName) || hFile != nullptr || S().dwm == fake::Dwm::kMissing) {
    return fake::detail::Fail(ERROR_MOD_NOT_FOUND, static_cast<HMODULE>(nullptr));
  }
  S().dwmLoaded = true;
  return fake::detail::Handle<HINSTANCE__>(kDwmModule);
}

FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
  if (fake::detail::Call("GetProcAddress", hModule, fake::detail::Arg(lpProcName))) return nullptr;
  if (fake::detail::Id(hModule) != kDwmModule || !S().dwmLoaded || lpProcName == nullptr ||
      strcmp(lpProcName, "DwmGetWindowAttribute") != 0) {
    return fake::detail::Fail(ERROR_PROC_NOT_FOUND, static_cast<FARPROC>(nullptr));
  }
  // Through void (*)(), which converts to every function type.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&DwmGetWindowAttribute));
}

DWORD WINAPI GetCurrentThreadId(void) {
  if (fake::detail::Call("GetCurrentThreadId")) return 0;
  return fake::detail::kProgramThread;
}

BOOL WINAPI SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
  if (fake::detail::Call("SetConsoleCtrlHandler", HandlerRoutine != nullptr ? "handler" : "(null)",
                         Add)) {
    return FALSE;
  }
  // A null routine (ignoring Ctrl+C altogether) is not modelled.
  if (HandlerRoutine == nullptr) return fake::detail::Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::vector<PHANDLER_ROUTINE>& handlers = S().ctrlHandlers;
  if (Add) {
    handlers.push_back(HandlerRoutine);
    return TRUE;
  }
  for (auto handler = handlers.rbegin(); handler != handlers.rend(); ++handler) {
    if (*handler == HandlerRoutine) {
      handlers.erase(std::next(handler).base());
      return TRUE;
    }
  }
  return fake::detail::Fail(ERROR_INVALID_PARAMETER, FALSE);
}

// Made to fail, it returns, which the real one never does.
void WINAPI ExitProcess(UINT uExitCode) {
  if (fake::detail::Call("ExitProcess", uExitCode)) return;
  S().exitCode = static_cast<int>(uExitCode);
  fake::EndProcess();
}

DWORD WINAPI GetLastError(void) {
  // The code to give is read before the call is journaled: a failing
  // GetLastError must not report its own failure.
  const DWORD last = S().lastError;
  if (fake::detail::Call("GetLastError")) return 0;
  return last;
}

namespace {

// The system's texts for the codes the fake's calls give, as Windows words
// them (English), each ending in CR LF as FormatMessageA gives it.
struct SystemText {
  DWORD code;
  const char* text;
};
constexpr SystemText kSystemTexts[] = {
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified.\r\n"},
    {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is invalid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command.\r\n"},
    {ERROR_WRITE_FAULT, "The system cannot write to the specified device.\r\n"},
    {ERROR_GEN_FAILURE, "A device attached to the system is not functioning.\r\n"},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process.\r\n"},
    {ERROR_FILE_EXISTS, "The file exists.\r\n"},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
    {ERROR_DISK_FULL, "There is not enough space on the disk.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small.\r\n"},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The specified module could not be found.\r\n"},
    {ERROR_PROC_NOT_FOUND, "The specified procedure could not be found.\r\n"},
};

}  // namespace

// Only the system's own message table, with inserts left alone, into the
// caller's buffer: the one way pixnab asks.
DWORD WINAPI FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId,
                            DWORD dwLanguageId, LPSTR lpBuffer, DWORD nSize, va_list* Arguments) {
  (void)lpSource;
  (void)Arguments;
  using fake::detail::Fail;
  if (fake::detail::Call("FormatMessageA", dwFlags, dwMessageId, dwLanguageId, nSize)) return 0;
  const DWORD known = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  if ((dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || (dwFlags & ~known) != 0 ||
      lpBuffer == nullptr) {
    return Fail(ERROR_INVALID_PARAMETER, DWORD{0});
  }
  for (const SystemText& entry : kSystemTexts) {
    if (entry.code != dwMessageId) continue;
    const size_t length = strlen(entry.text);
    if (length >= nSize) return Fail(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    memcpy(lpBuffer, entry.text, length + 1);
    return static_cast<DWORD>(length);
  }
  return Fail(ERROR_MR_MID_NOT_FOUND, DWORD{0});
}

DWORD WINAPI GetTickCount(void) {
  if (fake::detail::Call("GetTickCount")) return 0;
  return S().clock;
}

UINT WINAPI GetACP(void) {
  if (fake::detail::Call("GetACP")) return 0;
  return S().codePage;
}

namespace fake {

void SetEnvironment(const std::string& name, const std::string& value) {
  S().environment[name] = value;
}

void LoseDisplay() { S().displayLost = true; }

}  // namespace fake

// The length without the NUL when it fits, else the size it needs; 0 with
// ERROR_ENVVAR_NOT_FOUND's stand-in, ERROR_GEN_FAILURE, for none.
DWORD WINAPI GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize) {
  if (fake::detail::Call("GetEnvironmentVariableA", lpName, nSize)) return 0;
  auto found = S().environment.find(lpName);
  if (found == S().environment.end()) return fake::detail::Fail(ERROR_GEN_FAILURE, DWORD{0});
  const std::string& value = found->second;
  if (lpBuffer == nullptr || value.size() >= nSize) return static_cast<DWORD>(value.size() + 1);
  memcpy(lpBuffer, value.c_str(), value.size() + 1);
  return static_cast<DWORD>(value.size());
}

// CP_ACP is the program's code page; UTF-8 and the single-byte pages, whose
// first 256 characters are taken as they are.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD /*dwFlags*/, LPCWCH lpWideCharStr,
                               int cchWideChar, LPSTR lpMultiByteStr, int cbMultiByte,
                               LPCCH /*lpDefaultChar*/, LPBOOL /*lpUsedDefaultChar*/) {
  if (fake::detail::Call("WideCharToMultiByte", CodePage, cchWideChar, cbMultiByte)) return 0;
  UINT page = CodePage == CP_ACP ? S().codePage : CodePage;
  int made = host::WideToBytes(page == CP_UTF8, lpWideCharStr, cchWideChar, lpMultiByteStr,
                               cbMultiByte);
  return made != 0 ? made : fake::detail::Fail(ERROR_INSUFFICIENT_BUFFER, 0);
}

UINT WINAPI GetConsoleOutputCP(void) {
  if (fake::detail::Call("GetConsoleOutputCP")) return 0;
  return S().consoleCodePage;
}

// Fails without a console and for code page 0.
BOOL WINAPI SetConsoleOutputCP(UINT wCodePageID) {
  if (fake::detail::Call("SetConsoleOutputCP", wCodePageID)) return FALSE;
  if (S().consoleCodePage == 0 || wCodePageID == 0) return FALSE;
  S().consoleCodePage = wCodePageID;
  return TRUE;
}
