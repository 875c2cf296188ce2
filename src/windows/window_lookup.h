// The program's layer over the window manager: checking a window ID, finding
// a window by part of its title, bringing a window to the front, and reading
// (and reporting) its rectangle. The window walk, the title read and the
// title test are shared with the window list.
#pragma once

#include <cstdint>

#include "platform/platform.h"

constexpr int kTitleBufferSize = 256;
constexpr UINT kTitleTimeoutMs = 1000;

// The two buffers of a title read: the title as it is shown, and the
// window's own bytes, which the title test lowercases.
struct TitleBuffers {
  char title[kTitleBufferSize];
  char match[kTitleBufferSize];
};

// The walk over the top-level windows in Z order, highest first. It starts
// at the top of the Z order, so it visits every window also when no window
// has the input. Invisible windows are passed over.
HWND FirstVisibleWindow();
HWND NextVisibleWindow(HWND window);

// Reads the window's title (at most 254 bytes, cut on a character boundary,
// empty when the window does not answer in time): its own bytes into
// buffers.match, for the search, and into buffers.title as it is shown,
// one line of text: a UTF-8 title's ill-formed sequences as U+FFFD, control
// characters as '?' (text/title_text.h).
void ReadWindowTitle(HWND window, TitleBuffers& buffers);
// Lowercases pattern and buffers.match in place (A to Z only) and answers
// whether the title is not empty and contains the pattern.
bool TitleMatches(char* pattern, TitleBuffers& buffers);

// The window handle as the user sees it: its 32 bits, signed.
int32_t WindowId(HWND window);
HWND WindowFromId(int32_t id);

bool IsValidWindowId(int32_t id);
// The console the command was typed in, which the title search passes over
// and the list marks: the program's console window (for a console a
// terminal program hosts, the terminal's window, its root owner), else the
// foreground window, for a program started without a console window of its
// own.
HWND ConsoleWindow();
// The one visible window other than the console whose title contains
// pattern in any case of A to Z; null for none or several. The pattern is
// lowercased in place.
HWND FindWindowByTitle(char* pattern);
// The desktop window: the target of a run that names no window.
HWND DesktopWindow();
// The null handle and the desktop window: the whole desktop.
bool IsDesktop(HWND window);
// What became of a window brought up; the caller tells the user.
enum class ActivationResult {
  kInFront,     // in front (also the desktop, and a window that has gone away)
  kNotInFront,  // still not in front when the wait's bound ran out
  kHidItself,   // hidden or minimised again by the time the wait ended
  kNotResponding,  // hung: brought up without waiting for it, perhaps not in front
};
// Restores the window if it is minimised, activates it, brings it to the
// foreground (past a foreground lock if need be), maximises it on request,
// pauses, and then waits (about 1 s at most) until it is in front, has
// stopped moving and has painted. A window that does not respond gets the
// calls that don't wait for it. The desktop (or the null handle) changes no
// window and only pauses, and so does every window where the desktop brings
// none up (DesktopLimits::noActivation). With `broughtUp`, tells whether the window had to
// be brought up: it was not in front before, or its rectangle changed (a
// restore, a maximise); false for the desktop and a window already so.
ActivationResult ActivateWindow(HWND window, bool maximize, bool* broughtUp = nullptr);
// The name of the display the windows are on, as $DISPLAY gives it ("" when
// unset, as on Windows); size includes the NUL.
void ReadDisplayName(char* name, DWORD size);
// Right after a rectangle read failed: whether it failed because the
// connection to the display broke rather than because the window went.
bool DisplayLost();
// Reads the window's rectangle. The desktop's (also for the null handle) is
// the virtual screen: every monitor, with (0,0) the primary monitor's
// top-left corner. False when the rectangle could not be read (the window
// has gone away).
bool QueryWindowRect(HWND window, RECT& rect);
// Reads the rectangle as QueryWindowRect does and prints the geometry
// report; false, and nothing printed, when it could not be read.
bool ReportWindowRect(HWND window);
