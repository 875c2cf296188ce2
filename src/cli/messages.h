// The three ways the program reports on its command line, the lines it
// writes to standard error, and its banner.
#pragma once

#include "capture/file_output.h"
#include "pixnab_version.h"
#include "windows/window_lookup.h"

constexpr const char* kBanner = "Pixnab v" PIXNAB_VERSION;
// A window given by name or ID that has been closed since.
constexpr const char* kWindowGone = "Window no longer exists...";

// "\n%s\n": the message alone.
void PrintMessage(const char* message);
// "\n%s'%s'\n": the message and, in single quotes, the argument it is about.
void PrintMessageQuoted(const char* message, const char* argument);
// "\n%s%s\n": the message and the switch, unquoted.
void PrintMessageWithSwitch(const char* message, const char* switchText);

// "pixnab: can't write '%s': %s\n" on standard error: the file and the
// system's text for the reason (an error code as GetLastError gives it).
void PrintWriteFailure(const char* path, DWORD reason);

// "pixnab: can't write '%s': the write did not finish and was given up\n"
// on standard error: a Ctrl+C ended the process while the picture's write
// hung. It runs on the thread that gives the write up, as the process ends.
void PrintWriteGivenUp(const char* path);

// What the program tells the user on standard error when it does something
// other than asked: standard output and the exit code stay what scripts
// read. Each reason is told once per run, however many pictures it takes.
enum class Notice {
  kInfoOfDesktop,    // -i: no single window matched the name
  kNothingShown,     // -s: no single window matched the name
  kAreaOfDesktop,    // the name matched nothing, the coordinates took the desktop
  kHidItself,        // the target hid or minimised itself
  kNotInFront,       // the target did not come to the front within the bound
  kNotResponding,    // the target is hung: captured without waiting for it
  kEmptyArea,        // the area to capture is empty or inverted
  kLostDisplay,      // the display connection is gone
  kDeviceName,       // the output name is a device's (CON, NUL, ...)
  kXWaylandOnly,     // X11 through XWayland: X programs only, no desktop picture
  kNoCapture,        // the compositor lets no program read the screen
  kNoWindowList,     // the compositor tells nothing about other windows
  kNoPlaces,         // the compositor tells nothing about where windows are
  kNoActivation,     // the compositor lets no program bring a window up
  kScreenRefused,    // the screenshot portal gave no picture
  kNoPicture,        // the compositor's capture gave no picture
  kCount
};

// "pixnab: <text>\n" on standard error, the text of the reason with the
// argument (a window name, a title, a display) in it; nothing when the
// reason was told before in this run. In a console the line takes the same
// path as standard output, so that it shows in the same code page.
void PrintNotice(Notice reason, const char* argument = "");
// A new run: every reason may be told again.
void ForgetNotices();
// The notice for what ActivateWindow reports of the target, if any.
void NoticeActivation(HWND window, ActivationResult result);
