// The fake desktop's state, shared by its files (fake_desktop.cpp: journal,
// failures, time; fake_windows.cpp; fake_display.cpp; fake_gdi.cpp;
// fake_files.cpp). Not part of what tests see: they use fake_desktop.h.
#pragma once

#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <string>
#include <type_traits>
#include <vector>

#include "fake_desktop.h"

namespace fake {
namespace detail {

enum class DcKind { kScreen, kWindow, kMemory };  // CreateDCA, GetDC, CreateCompatibleDC

struct DeviceContext {
  DcKind kind = DcKind::kScreen;
  intptr_t bitmap = 0;  // the selected bitmap of a memory DC
};

// Pixels are 0xRRGGBB, already reduced to the bitmap's depth. A new bitmap
// holds kPoison, not black: Windows promises nothing about a fresh bitmap's
// pixels, so whatever the program leaves unpainted shows. Storage comes with
// the first write of a colour other than `blank`, and never for bitmaps above
// kMaxStoredPixels, which are black and stay so: the program may create big
// bitmaps without the tests paying for them.
struct Bitmap {
  int width = 0;
  int height = 0;
  int bits = 1;
  uint32_t blank = 0;            // the colour of every pixel while `pixels` is empty
  std::vector<uint32_t> pixels;  // empty: all `blank`
};
constexpr int64_t kMaxStoredPixels = int64_t{1} << 26;
constexpr uint32_t kPoison = 0xFF00FF;

struct OpenFile {
  int fd = -1;
  DWORD access = 0;  // GENERIC_READ, GENERIC_WRITE
  DWORD share = 0;   // FILE_SHARE_*
};

struct FailRule {
  std::string name;
  int nth = 0;   // 0: every call
  int seen = 0;  // calls of that name since the rule was set
};

// The thread a console control event runs its handlers on (CloseConsole),
// and the turns it takes with the program's thread: only one of them runs
// at a time, so the rest of the fake needs no lock. Their pauses overlap:
// the clock goes to whichever pause ends first.
struct HandlerThread {
  std::thread thread;
  std::mutex mutex;
  std::condition_variable turn;
  bool handlersTurn = false;
  bool active = false;  // started and not yet joined
  bool done = false;    // the handlers have returned (or were cut off)
  bool ended = false;   // the process is to end: the program's thread stops at its next turn
  std::jmp_buf cutOff;  // where the handler thread goes when the process ends under it
  DWORD event = 0;
  uint32_t startedAt = 0;
  uint32_t wakeAt = 0;  // the clock when its pause ends
  uint32_t ranFor = 0;
};

constexpr DWORD kProgramProcess = 4242;  // GetCurrentProcessId
constexpr DWORD kProgramThread = 4243;   // GetCurrentThreadId
constexpr uint32_t kHungForever = 600000;  // 10 minutes

struct State {
  // Windows. zOrder holds the top-level windows, highest first; children
  // lists the children of each window, highest first.
  std::map<intptr_t, Window> windows;
  std::vector<HWND> zOrder;
  std::map<intptr_t, std::vector<HWND>> children;
  intptr_t nextWindow = 0x20002;
  HWND foreground = nullptr;
  HWND consoleWindow = nullptr;
  HWND active = nullptr;
  Window desktop;
  DWORD nextThread = 5000;

  // The foreground lock (off unless EnforceForegroundLock).
  bool foregroundRules = false;
  ForegroundLock lock;
  uint32_t lastInputAt = 0;
  bool lastInputOurs = false;
  std::set<std::pair<DWORD, DWORD>> attached;

  // dwmapi.
  Dwm dwm = Dwm::kWindows;
  bool dwmLoaded = false;

  // Display: pixels of the virtual screen, row by row, reduced to its depth;
  // empty while all of it is black.
  int width = 1024;
  int height = 768;
  int bits = 32;
  int originX = 0;
  int originY = 0;
  std::vector<uint32_t> screen;
  bool screenMayLag = true;  // see SetScreenMayLag
  DesktopLimits limits;  // what the desktop hides from programs
  std::map<HWND, DesktopLimits> windowLimits;  // for a capture of that window

  // GDI objects; the stock bitmap lives in `bitmaps` too.
  std::map<intptr_t, DeviceContext> dcs;
  std::map<intptr_t, Bitmap> bitmaps;
  intptr_t nextDc = 0x01000004;
  intptr_t nextBitmap = 0x05000004;

  // Files.
  std::map<intptr_t, OpenFile> files;
  intptr_t nextFile = 0x70000004;
  uint64_t diskSpace = UINT64_MAX;
  std::vector<std::string> closedFolders;  // see RefuseNewFilesIn
  int64_t bitmapPixelLimit = INT64_MAX;  // see LimitBitmapPixels

  // What GetLastError gives: set by every call that fails.
  DWORD lastError = 0;

  // Journal, failures and time.
  std::vector<std::string> journal;
  bool journaling = true;  // off: neither calls nor pauses are kept
  std::vector<FailRule> failures;
  std::vector<DWORD> pauses;
  size_t pauseCount = 0;   // counted also while journaling is off
  std::vector<DWORD> titleTimeouts;
  uint32_t clock = 0;

  // The environment (GetEnvironmentVariableA), and a display connection
  // that has gone: GetWindowRect fails from then on.
  std::map<std::string, std::string> environment;
  bool displayLost = false;

  // Code pages.
  UINT codePage = 65001;
  UINT consoleCodePage = 850;
  std::function<void(int)> onSleep;
  std::jmp_buf* interrupt = nullptr;  // set while RunUntilInterrupted runs
  size_t interruptAt = 0;             // the pause count that presses Ctrl+C

  // The console and the process.
  std::vector<PHANDLER_ROUTINE> ctrlHandlers;  // in the order installed
  struct CallHook {
    std::function<void(int)> hook;
    int calls = 0;
  };
  std::map<std::string, CallHook> callHooks;
  int exitCode = -1;
};

// Lives outside State: Reset must not move its thread or mutex.
HandlerThread& Handler();

State& S();

constexpr intptr_t kDesktopHandle = 0x10010;
constexpr intptr_t kStockBitmap = 0x05000000;

inline intptr_t Id(const void* handle) { return reinterpret_cast<intptr_t>(handle); }
template <typename T>
T* Handle(intptr_t id) {
  return reinterpret_cast<T*>(id);
}

// Journal arguments: texts as they are, handles as HandleId, numbers in
// decimal.
inline std::string Arg(const char* text) { return text != nullptr ? text : "(null)"; }
inline std::string Arg(const std::string& text) { return text; }
template <typename T>
std::string Arg(T* handle) {
  return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(Id(handle))));
}
template <typename T, typename = std::enable_if_t<std::is_integral<T>::value>>
std::string Arg(T number) {
  return std::to_string(number);
}

// Journals the call and tells whether it is to fail (see FailCall); a
// failing call's entry ends in " -> failed", and GetLastError then gives
// ERROR_GEN_FAILURE.
bool Failing(const std::string& name);
void Journal(std::string entry, bool failed);
// Runs the hook OnCall set for this call, if any.
void RunCallHook(const char* name);

template <typename... Args>
bool Call(const char* name, const Args&... args) {
  std::string entry = name;
  ((entry += ' ', entry += Arg(args)), ...);
  const bool failed = Failing(name);
  Journal(std::move(entry), failed);
  RunCallHook(name);
  return failed;
}
// Adds a note to the last journal entry, as " -> timed out".
void NoteOutcome(const char* outcome);
// Sets what GetLastError gives; returns `result`, so that a failing model
// can say `return Fail(ERROR_ACCESS_DENIED, FALSE);`.
template <typename T>
T Fail(DWORD error, T result) {
  S().lastError = error;
  return result;
}

// Reset helpers of the parts.
void ResetWindows();
void ResetDisplay();
void ResetGdi();
void ResetFiles();
// Closes every file handle, as the end of the process does.
void CloseFiles();

// The display's and GDI's colour reduction: the colour a surface of that
// depth holds for rgb.
uint32_t Reduce(int bits, uint32_t rgb);
// Whether displays and DIBs come in this many bits per pixel.
bool IsKnownDepth(int bitsPerPixel);
const Window* DesktopRecord();
// Paints the pictures of windows that are due on the screen by now
// (ShowsLate): called before every read of the screen.
void ShowDuePictures();

}  // namespace detail
}  // namespace fake
