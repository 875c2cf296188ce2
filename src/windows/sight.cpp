#include "sight.h"

DesktopLimits DesktopSight(HWND window) { return GetDesktopLimits(window); }
