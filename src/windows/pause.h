// Every pause of the program goes through here: what has been printed is
// flushed first, so it shows at once also when standard output is a pipe.
#pragma once

#include <cstdio>

#include "platform/platform.h"

inline void PauseFor(DWORD milliseconds) {
  fflush(stdout);
  Sleep(milliseconds);
}
