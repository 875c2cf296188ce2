// What the desktop keeps from pixnab, told before an action that needs it:
// one line on standard error per limit and run, and the action left undone
// where the limit would only give a black picture.
#pragma once

#include "platform/platform.h"

enum Needs : unsigned {
  kNeedsScreen = 1,    // any picture
  kNeedsDesktop = 2,   // a picture of the desktop
  kNeedsWindows = 4,   // a window found by name or ID, or the list
  kNeedsPlaces = 8,    // a window's rectangle
  kNeedsList = 16,     // the window list
  kNeedsWindowPicture = 32,  // a window's picture: its place, or its own picture
  kNeedsFront = 64,    // a window brought to the front
};

// Tells each limit that stands in the way of `needs` (of a capture of
// `window`, where one is given); false when a picture can't be taken (no
// screen, or the desktop through XWayland), so that no file is written.
bool FaceLimits(unsigned needs, HWND window = nullptr);
