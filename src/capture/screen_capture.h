// Copying a screen rectangle into a new device-dependent bitmap.
#pragma once

#include "platform/platform.h"

// Sets bitmap to a new bitmap of the rectangle's screen content (null when
// none could be made) and returns 1. Prints "Error 1 ...", "Error 2 ..." or
// "Error 3 ..." when creating, selecting or copying fails. The caller owns
// the bitmap and frees it with DeleteObject.
int CaptureScreenArea(RECT area, HBITMAP& bitmap);
