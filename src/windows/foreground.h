// Bringing another program's window to the front on a desktop that guards
// its foreground, and the calls that spare a window that does not respond.
//
// Windows lets a program that is not the foreground process set the
// foreground window only in documented cases (no recent input elsewhere,
// the lock time-out passed, the program sent the last input); otherwise
// SetForegroundWindow only flashes the window's taskbar button. The ways
// past it are tried one at a time, each checked with GetForegroundWindow.
#pragma once

#include "platform/platform.h"

// The steps after the plain SetForegroundWindow, in the order they are
// tried: 0 attaches this thread's input to the foreground window's thread
// for SetForegroundWindow and BringWindowToTop (attached threads share the
// active window), then detaches; 1 sends the ALT key, which lifts the lock
// as the user's own ALT does, and asks again.
constexpr int kForegroundSteps = 2;
void ForceForeground(HWND window, int step);

// ShowWindow, or for a window that does not respond its asynchronous form:
// ShowWindow waits for the window's thread, which may not come back for
// minutes.
void ShowTarget(HWND window, int command, bool hung);
// Raises the window to the top of the Z order, the same way.
void RaiseTarget(HWND window, bool hung);
