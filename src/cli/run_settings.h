// The state of one run. main creates it, the argument scan and switch
// processing fill it, and the capture run reads it.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Room for an ordinary Windows path; a name that would not fit once it has
// its extension and picture number is refused, never cut or overrun.
constexpr int kOutputNameSize = MAX_PATH;
constexpr uint32_t kMaxSwitches = 5;
constexpr uint32_t kMaxCoords = 4;

struct SwitchEntry;  // switches.h

struct RunSettings {
  char outputName[kOutputNameSize] = "screen";
  int32_t windowNameArg = 0;        // argument index of the window name; 0 = none
  HWND targetWindow = nullptr;      // window ID from the command line, then the target
  uint32_t switchCount = 0;
  int32_t switchArgs[kMaxSwitches] = {};   // argument index of each switch
  const SwitchEntry* switches[kMaxSwitches] = {};  // and its table entry
  int32_t coords[kMaxCoords] = {};  // x1, y1, x2, y2 from the target's top-left corner
  uint32_t coordCount = 0;
  uint32_t pictureNumber = 1;
  bool maximize = false;
  uint32_t intervalMs = 0;          // 0: one picture only
  bool jpegOutput = false;
};
