// What the desktop window manager knows of a window and GetWindowRect does
// not: the frame it draws (GetWindowRect includes invisible resize borders
// that show whatever lies behind the window) and whether it shows the
// window at all (a cloaked window is visible to IsWindowVisible, yet on
// another virtual desktop or suspended). dwmapi.dll is loaded at run time,
// from the system folder only, so that the program imports nothing more
// than every Windows has; without it, or when it can't tell (Wine answers
// E_NOTIMPL), a window counts as drawn whole and shown.
#pragma once

#include "platform/platform.h"

// The part of `rect` (the window's rectangle) that the window draws, when
// the window manager says it is a smaller, non-empty part of it.
bool VisibleFrame(HWND window, const RECT& rect, RECT& frame);
// Whether the window manager hides the window although it is visible.
bool IsCloaked(HWND window);
