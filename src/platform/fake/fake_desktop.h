// The fake desktop: a working model of the Windows window manager, the
// display, the GDI objects pixnab uses and the file calls, behind the same
// Win32 declarations the program is compiled against on the host.
//
// Unit tests script it (windows in Z order, a foreground window, hidden,
// minimised, child and hung windows, the display depth and its pixels,
// failing calls) and inspect it afterwards (a journal of the calls made, the
// pauses asked for, the device contexts, bitmaps and files still open).
//
// Start reading at Reset() and AddWindow(); every Win32 call in
// ../win32_api.h has its model in fake_desktop.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "../desktop_limits.h"
#include "../platform.h"

namespace fake {

// Forgets everything: no windows, no foreground window, a 1024x768 display
// at 32 bits per pixel showing black, an empty journal, no failures set.
void Reset();

// ---- Windows ---------------------------------------------------------------

// How a window takes SetForegroundWindow.
enum class Activation {
  kObeys,       // becomes the foreground window, at the top of the Z order
  kStaysUnder,  // becomes the foreground window but keeps its place in the Z
                // order, as under a window manager that does not raise it;
                // SetWindowPos(HWND_TOP) raises it
  kRefused,     // the foreground lock: FALSE, nothing changes
};

// The model of one window.
struct Window {
  HWND handle = nullptr;
  std::string title;
  RECT rect = {0, 0, 0, 0};     // outer rectangle in screen coordinates
  RECT normalRect = {0, 0, 0, 0};  // where SW_SHOWNORMAL puts it back
  bool visible = true;
  bool minimized = false;
  bool maximized = false;
  HWND parent = nullptr;        // non-null for a child window
  HWND owner = nullptr;         // the window that owns it (GetAncestor's GA_ROOTOWNER)
  bool hung = false;            // title request times out after its time-out
  bool titleFails = false;      // title request fails at once
  bool topmost = false;         // WS_EX_TOPMOST: stays above the other windows
  Activation activation = Activation::kObeys;
  // Bringing the window up (to the top, restored, maximised) leaves it with a
  // part to paint for this long (GetUpdateRect); a hung window never paints.
  DWORD paintDelayMs = 0;
  // A restore or maximise moves the rectangle that GetWindowRect reports
  // steadily from the old place to the new one over this time, as an
  // animation would.
  DWORD settleDelayMs = 0;
  bool paintPending = false;
  uint32_t paintedAt = 0;       // the clock when its pending paint is done
  // Bringing it up also sends its picture (pictureColor over its rectangle)
  // to the screen this long after its paint is done (ShowsLate).
  DWORD pictureDelayMs = 0;
  uint32_t pictureColor = 0;
  bool picturePending = false;
  uint32_t pictureAt = 0;       // the clock when the screen shows it
  bool moving = false;          // a move was started (see settledAt)
  uint32_t settledAt = 0;       // the clock when the rectangle reaches `rect`
  RECT settlingFrom = {0, 0, 0, 0};  // where the move started
  // What a real Windows desktop adds (see VisibleFrame, Cloaked, Layered,
  // OwnedBy, Hung and ForegroundLock below).
  RECT frameInset = {0, 0, 0, 0};  // the visible frame lies this far inside `rect`
  bool cloaked = false;            // DWMWA_CLOAKED: visible, yet not on screen
  bool layered = false;            // WS_EX_LAYERED: its pixels show only to CAPTUREBLT
  uint32_t layeredColor = 0;
  DWORD thread = 0;                // GetWindowThreadProcessId
  DWORD process = 0;
  uint32_t hungUntil = 0;          // the clock when a hung window's thread pumps again
  std::vector<int> postedShows;    // ShowWindowAsync commands waiting for that
  bool postedRaise = false;        // a SWP_ASYNCWINDOWPOS raise waiting for that
  bool flashing = false;           // a refused SetForegroundWindow flashed it instead
};

// Chained set-up of one window; converts to its handle.
class WindowBuilder {
 public:
  explicit WindowBuilder(HWND handle) : handle_(handle) {}
  WindowBuilder& Rect(LONG left, LONG top, LONG right, LONG bottom);
  WindowBuilder& Hidden();
  WindowBuilder& Minimized();  // WS_MINIMIZE set, parked at (-32000,-32000)
  // Its thread stops pumping messages until the clock has gone on by
  // `milliseconds` (Hung: 10 minutes). Meanwhile WM_GETTEXT times out (the
  // wait is recorded), SMTO_ABORTIFHUNG gives up at once, IsHungAppWindow is
  // TRUE, it never paints, and ShowWindow, SetWindowPos and BringWindowToTop
  // from another thread wait (on the clock) until it pumps again, while
  // ShowWindowAsync and SWP_ASYNCWINDOWPOS return at once and are carried out
  // then.
  WindowBuilder& Hung();
  WindowBuilder& HungFor(uint32_t milliseconds);
  WindowBuilder& TitleFails(); // WM_GETTEXT fails at once
  WindowBuilder& Foreground(); // becomes the foreground window
  WindowBuilder& Topmost();    // WS_EX_TOPMOST: at the top, kept above the others
  WindowBuilder& Activates(Activation activation);
  WindowBuilder& OwnedBy(HWND owner);
  // The program's console window (GetConsoleWindow), as a console the
  // command was typed in has.
  WindowBuilder& IsConsole();
  WindowBuilder& PaintsAfter(DWORD milliseconds);
  WindowBuilder& SettlesAfter(DWORD milliseconds);
  // Each time it is brought up, the screen shows its picture, rgb over its
  // rectangle, only `milliseconds` after it has painted and answered, as
  // under Wine, where its process sends the picture to the X server later
  // and no call tells when. Until then the screen shows what it showed.
  WindowBuilder& ShowsLate(uint32_t rgb, DWORD milliseconds);
  // The visible frame as the desktop window manager draws it
  // (DWMWA_EXTENDED_FRAME_BOUNDS): GetWindowRect inflated by invisible resize
  // borders of these widths, which show whatever lies behind the window.
  WindowBuilder& VisibleFrame(LONG left, LONG top, LONG right, LONG bottom);
  // DWMWA_CLOAKED non-zero: on another virtual desktop, or a suspended or
  // shell window; IsWindowVisible stays TRUE, but it shows nothing.
  WindowBuilder& Cloaked();
  // WS_EX_LAYERED, showing rgb over its rectangle: a screen copy shows it
  // only with CAPTUREBLT, else what lies under it.
  WindowBuilder& Layered(uint32_t rgb);
  // The thread and process that created it (each window has its own unless
  // set; the program's are GetCurrentThreadId and GetCurrentProcessId).
  WindowBuilder& OwnedBy(DWORD process, DWORD thread);
  HWND handle() const { return handle_; }
  operator HWND() const { return handle_; }

 private:
  HWND handle_;
};

// Adds a top-level window below all existing ones, so windows added one
// after another stand in Z order from the top down. Handles are above 65000,
// as the command line expects of window IDs; `handle` picks one explicitly.
WindowBuilder AddWindow(const std::string& title, HWND handle = nullptr);
// Adds a child window of `parent` (not top-level, never in the window walk).
WindowBuilder AddChildWindow(HWND parent, const std::string& title);

// Takes the window away: its handle no longer names a window.
void RemoveWindow(HWND window);
// Null clears the foreground window.
void SetForeground(HWND window);
// What GetConsoleWindow gives; null (no console window) after Reset.
void SetConsoleWindow(HWND window);
HWND Foreground();
// Null when the handle names no window.
const Window* WindowModel(HWND window);
// The top-level windows, highest first.
std::vector<HWND> ZOrder();
// The handle GetDesktopWindow gives.
HWND DesktopWindow();
// The handle as the window list prints it: its low 32 bits, signed.
int32_t HandleId(HWND window);

// ---- The rules of a real Windows desktop -----------------------------------

// The foreground lock as SetForegroundWindow's documentation states it. Off
// (the default, as under Wine) every request is obeyed. On, a request from
// the program succeeds only when there is no foreground window, the
// foreground window is the program's, or, unless the foreground process has
// locked it (LockSetForegroundWindow), when the lock time-out has passed
// since the user's last input, the program sent the last input itself
// (SendInput), or its thread's input is attached to the foreground thread
// (AttachThreadInput). The ALT key sent with SendInput lifts the lock, as
// the user's own ALT would. A refused window flashes instead. Under the
// rules SetActiveWindow works only on windows of attached threads, and
// SetWindowPos(HWND_TOP) and BringWindowToTop raise a window only for a
// program that may set the foreground window.
struct ForegroundLock {
  bool lockedByForeground = false;  // LockSetForegroundWindow(LSFW_LOCK)
  uint32_t timeoutMs = 200000;      // SPI_GETFOREGROUNDLOCKTIMEOUT's default
};
// Turns the rules on; the user's last input went to the foreground window
// just now.
void EnforceForegroundLock(const ForegroundLock& lock = ForegroundLock());
// Threads whose input is attached to another's right now (pairs as given).
int AttachedInputs();

// What dwmapi.dll answers.
enum class Dwm {
  kWindows,  // the visible frame and the cloak of each window (the default)
  kWine,     // as Wine 8 answers (measured): E_NOTIMPL for both attributes
  kMissing,  // there is no dwmapi.dll to load
};
void SetDwm(Dwm dwm);

// ---- Code pages ------------------------------------------------------------

// The program's code page (GetACP), 65001 (UTF-8) unless set.
void SetCodePage(UINT codePage);
// The console's output code page, 850 unless set; 0: no console, so that
// GetConsoleOutputCP gives 0 and SetConsoleOutputCP fails.
void SetConsoleCodePage(UINT codePage);
UINT ConsoleCodePage();

// ---- Environment -----------------------------------------------------------

// What GetEnvironmentVariableA gives for name; none is set after Reset.
void SetEnvironment(const std::string& name, const std::string& value);
// The connection to the display breaks, as when a native program's X server
// goes away: every GetWindowRect fails with ERROR_CONNECTION_ABORTED.
void LoseDisplay();

// ---- Display ---------------------------------------------------------------

// Sets the display's size and depth (1, 4, 8, 16, 24 or 32 bits per pixel)
// and blackens it. The virtual screen covers the display, with its top-left
// corner at (originX, originY) in screen coordinates; the desktop window's
// rectangle is (0, 0, width, height) when the origin is (0, 0).
void SetDisplay(int width, int height, int bitsPerPixel, int originX = 0,
                int originY = 0);
int DisplayBitsPerPixel();
// What ScreenMayLag answers: true (after Reset) as on Windows, false as on a
// native X server or compositor.
void SetScreenMayLag(bool mayLag);
// What the desktop hides from programs (GetDesktopLimits), as a Wayland
// compositor or XWayland does; nothing unless set.
void SetDesktopLimits(const DesktopLimits& limits);
// What it hides for a capture of this window (GetDesktopLimits(window)),
// where that differs: a compositor that gives some windows' own pictures.
void SetWindowLimits(HWND window, const DesktopLimits& limits);
// Screen pixels in 0xRRGGBB, in screen coordinates; writes outside the
// display are ignored. What a capture reads back is DisplayColor(rgb).
void PaintPixel(int x, int y, uint32_t rgb);
void PaintRect(const RECT& area, uint32_t rgb);
void FillScreen(const std::function<uint32_t(int x, int y)>& colorAt);
// The colour the display really holds for rgb at its depth: exact at 24 and
// 32 bits, 5-6-5 expanded at 16, the nearest palette entry at 8, 4 and 1.
uint32_t DisplayColor(uint32_t rgb);
// The colour a new bitmap of the display's depth holds (see below).
uint32_t UnpaintedColor();
// The colour table GetDIBits fills at 1, 4 and 8 bits (2, 16, 256 entries).
const std::vector<RGBQUAD>& Palette(int bitsPerPixel);
// Index of the palette entry nearest to rgb at that depth.
int PaletteIndex(int bitsPerPixel, uint32_t rgb);

// A new bitmap from CreateCompatibleBitmap holds UnpaintedColor() (magenta
// at its depth) until painted: Windows promises no colour, and a capture that
// forgets to paint part of it must show. Bitmaps of more than 2^26 pixels
// are not stored and stay black.

// GetDIBits overwrites these header fields of the caller's header, as real
// drivers may: biSizeImage with its own figure, biClrUsed and the two
// pixels-per-metre fields with 0. Saving must put its own header back.

// ---- Failures --------------------------------------------------------------

// Makes the named call (a name of ../win32_api.h) fail: with nth 0 every
// call from now on, else only the nth call from now on (1 = the next one).
// A failing call does nothing and returns its failure value (null, 0, FALSE,
// INVALID_HANDLE_VALUE).
// Only CloseHandle, made to fail, still releases the handle, as close(2)
// does after an I/O error.
void FailCall(const std::string& name, int nth = 0);
// Files may grow by at most this many bytes in all from now on; a WriteFile
// that would pass the limit writes what fits and fails, like a full disk.
void LimitDiskSpace(uint64_t bytes);
// The folder ("" for the current one) takes no new names from now on, as a
// folder whose access rights let files be changed but not created or
// removed: creating a file there, deleting one and renaming into or out of
// it fail with ERROR_ACCESS_DENIED; its files can still be written.
void RefuseNewFilesIn(const std::string& folder);
// CreateCompatibleBitmap fails (null) for a bitmap of more pixels than this,
// as a display driver that runs out of memory does.
void LimitBitmapPixels(int64_t pixels);

// ---- Journal ---------------------------------------------------------------

// Every call made, in order, as its name and its arguments in decimal,
// separated by blanks: "ShowWindow 65544 3", "Sleep 20",
// "SetForegroundWindow 65544". Handles appear as HandleId() numbers, texts
// as they are. See fake_desktop.cpp for each call's arguments.
const std::vector<std::string>& Journal();
// The journal entries of one call only.
std::vector<std::string> JournalOf(const std::string& name);
// The entries of the given calls only, in the order they were made.
std::vector<std::string> JournalOf(const std::vector<std::string>& names);
// The same for a braced list of names, JournalOf({"Sleep", "ShowWindow"}),
// which would otherwise be ambiguous.
std::vector<std::string> JournalOf(std::initializer_list<const char*> names);
int CallCount(const std::string& name);
void ClearJournal();
// Off: calls and pauses are no longer recorded (Journal, CallCount and
// Pauses stay as they were), so that a run of many cycles keeps the fake's
// memory flat; failures, OnSleep and RunUntilInterrupted work as before.
// Reset turns it back on.
void SetJournaling(bool on);
// The pauses asked for with Sleep, in ms, in order (never actually waited).
std::vector<DWORD> Pauses();
// Time-outs that title requests ran into, in ms (recorded, not waited for).
std::vector<DWORD> TitleTimeouts();

// ---- Ledger ----------------------------------------------------------------

// Device contexts from CreateDCA, CreateCompatibleDC and GetDC not yet given
// back with DeleteDC or ReleaseDC.
int LiveDeviceContexts();
// Bitmaps from CreateCompatibleBitmap not yet freed with DeleteObject. The
// stock 1x1 bitmap that a zero-sized request gives does not count.
int LiveBitmaps();
// The most pixels that bitmaps from CreateCompatibleBitmap held at once
// since Reset.
int64_t PeakBitmapPixels();
// File handles from CreateFileA not yet closed.
int OpenFiles();
// The numbers the next rand_s calls give, one each; after them a fixed
// sequence that Reset starts again.
void QueueRandom(const std::vector<uint32_t>& values);
// Whether the bitmap is selected into a device context right now.
bool IsSelected(HBITMAP bitmap);

// ---- Time and interruption -------------------------------------------------

// The clock GetTickCount reads, in ms. It starts at 0 and moves on only by
// the pauses (Sleep) and the time-outs of hung windows, so a test sees
// exactly how long the program waited. It wraps at 2^32 as the real one.
uint32_t Clock();
void SetClock(uint32_t milliseconds);

// Called at every Sleep with the count of pauses so far (1 for the first),
// before it returns; for instance to close a window during a timer run.
void OnSleep(std::function<void(int pauseNumber)> hook);

// Runs `run`, and presses Ctrl+C at the given pause (see PressCtrlC): with
// no handler of the program's that takes it, the process ends there, as the
// console's default handling ends it. The ending, there or by ExitProcess,
// abandons the frames of `run` without unwinding. That is well-defined only
// while no frame between `run` and that point holds an object with a
// destructor: the program keeps the picture's objects inside the capture
// call, which never pauses. The one exception is a write that is given up
// (a second Ctrl+C, a write that outlasts the wait): the picture is
// abandoned there, as the real ending abandons it, and is never freed.
// Returns true when the process ended, false when `run` returned by itself.
bool RunUntilInterrupted(const std::function<void()>& run, int pauses);

// Delivers a console control event (CTRL_C_EVENT, CTRL_BREAK_EVENT) as the
// console does: to the handlers installed with SetConsoleCtrlHandler, the
// last installed first, until one returns TRUE. When none does, the process
// ends (as above). Unlike the Windows console, which calls the handlers on
// a thread of its own, the fake calls them right here, as a POSIX signal
// would; the program must work both ways.
void PressCtrlC(DWORD event = CTRL_C_EVENT);

// Delivers CTRL_CLOSE_EVENT (the console window is closed), or
// CTRL_LOGOFF_EVENT or CTRL_SHUTDOWN_EVENT, as Windows does: the handlers run
// on a thread of their own, the last installed first, until one returns
// TRUE, and the process ends when they are done, whatever they return, or
// 5 s after the event (on the clock) should they take longer. The program
// and the handler take turns: the handler runs until it pauses (Sleep), the
// program then until its next pause, or until `run` returns, which ends the
// process too. Call it inside RunUntilInterrupted on the program's thread
// (from a call hook, for instance).
void CloseConsole(DWORD event = CTRL_CLOSE_EVENT);
// How long the handlers of the last CloseConsole ran, on the clock.
uint32_t CloseHandlerTime();

// Called when the named call (a name of ../win32_api.h) is made, after it
// is journaled and before its model acts, with the count of such calls
// since the hook was set (1 for the first): for instance to press Ctrl+C in
// the middle of a write. One hook per name; an empty one removes it, but
// not from inside the hook itself.
void OnCall(const std::string& name, std::function<void(int callNumber)> hook);

// The code that ExitProcess was given, or -1 while it has not been called.
int ExitCode();

}  // namespace fake
