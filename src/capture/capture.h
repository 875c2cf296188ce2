// The capture: one picture of a screen area, from the screen into a file.
#pragma once

#include "platform/platform.h"
#include "save.h"
#include "screen_capture.h"

// Copies the area of the screen into a new bitmap, converts that into an
// image and saves it as the file at path in the format, creating and
// freeing every GDI object on the way. Prints "Error 1 ...", "Error 2 ..."
// or "Error 3 ..." when creating, selecting or copying the bitmap fails;
// what could be captured is saved all the same. True when the file was
// written; else writeFailure, when given, has the reason, as SaveImage
// gives it (0 when nothing could be captured to write). With `borders`, a
// window's invisible borders are black in the picture. With `broughtUp`,
// for a window brought to the front just now, the screen is read again
// until two reads in a row agree (for at most about 250 ms), where the
// screen may show it late (ScreenMayLag); the last read is the picture.
bool CaptureAreaToFile(const RECT& area, const char* path, ImageFormat format,
                       DWORD* writeFailure = nullptr, const HiddenBorders* borders = nullptr,
                       bool broughtUp = false);
