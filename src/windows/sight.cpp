#include "sight.h"

DesktopLimits DesktopSight() { return GetDesktopLimits(); }
