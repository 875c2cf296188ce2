// Copying a screen rectangle into a new device-dependent bitmap; the first
// step of capture.h.
#pragma once

#include "platform/platform.h"

// A new bitmap of the rectangle's screen content, selected nowhere; null
// when none could be made. Prints "Error 1 ...", "Error 2 ..." or
// "Error 3 ..." when creating, selecting or copying fails. The caller frees
// the bitmap with DeleteObject.
HBITMAP CaptureScreenArea(RECT area);

// Which of "Error 1 ...", "Error 2 ..." and "Error 3 ..." a picture has said:
// one captured in several parts says each once.
struct CaptureErrors {
  bool said[3] = {false, false, false};
};
// With `borders`, what of the area lies between the window's rectangle and
// its visible frame is black.
struct HiddenBorders {
  RECT window;  // as GetWindowRect has it
  RECT frame;   // what the window manager draws of it, inside `window`
};
HBITMAP CaptureScreenArea(RECT area, CaptureErrors& errors,
                          const HiddenBorders* borders = nullptr);
