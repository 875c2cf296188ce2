// The virtual screen: the bounding box of every monitor, in screen
// coordinates, in which the primary monitor's top-left corner is (0,0); a
// monitor left of or above the primary one has negative coordinates.
#pragma once

#include "platform.h"

// False when the system can't tell (a width or height that is not positive).
inline bool GetVirtualScreenRect(RECT& rect) {
  int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
  int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
  int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  if (width <= 0 || height <= 0) return false;
  rect = RECT{left, top, left + width, top + height};
  return true;
}
