// What the desktop lets pixnab see of it (see platform/desktop_limits.h),
// for the command line to tell the user before it lists or captures.
#pragma once

#include "platform/desktop_limits.h"

// With `window`, for a capture of that window.
DesktopLimits DesktopSight(HWND window = nullptr);
