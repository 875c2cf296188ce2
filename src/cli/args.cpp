#include "args.h"

#include <cstdint>

#include "messages.h"
#include "numbers.h"
#include "sight_notices.h"
#include "switches.h"
#include "windows/window_lookup.h"

namespace {

// All-digit arguments up to this value are coordinates, above it window IDs.
constexpr int32_t kLargestCoordinate = 65000;

bool IsCoordinate(const char* text) {
  return IsNumber(text) && ReadNumber(text) <= kLargestCoordinate;
}

bool RecordSwitch(int argc, char** argv, int32_t& j, RunSettings& settings) {
  const char* text = argv[j];
  const SwitchEntry* entry = FindSwitch(text);
  if (entry == nullptr) {
    PrintMessage("Invalid switch...");
    return false;
  }
  if (settings.switchCount == kMaxSwitches) {
    PrintMessage("Invalid number of switches...");
    return false;
  }
  settings.switches[settings.switchCount] = entry;
  settings.switchArgs[settings.switchCount++] = j;
  if (!entry->takesParameter) return true;
  if (j + 1 >= argc) {
    PrintMessageQuoted("Parameter expected after ", text);
    return false;
  }
  if (argv[j + 1][0] == '-') {
    PrintMessageQuoted("No switch allowed after ", text);
    return false;
  }
  ++j;  // the parameter belongs to its switch and is not sorted
  return true;
}

bool RecordWindowId(int32_t id, RunSettings& settings) {
  // Checked before validity: a second ID is refused whether or not it exists.
  if (settings.targetWindow != nullptr || settings.windowNameArg != 0) {
    PrintMessage("Only one ID or searchstring is allowed!");
    return false;
  }
  if (!IsValidWindowId(id)) {
    // Where the desktop names no windows at all, the user learns why.
    FaceLimits(kNeedsWindows);
    PrintMessage("No valid ID...");
    return false;
  }
  settings.targetWindow = WindowFromId(id);
  return true;
}

// The first three coordinates each need another coordinate right behind
// them, so the four always come as one complete group.
bool RecordCoordinate(int argc, char** argv, int32_t j, int32_t value,
                      RunSettings& settings) {
  if (settings.coordCount == kMaxCoords) {
    PrintMessage("Invalid number of coordinates...");
    return false;
  }
  if (settings.coordCount < kMaxCoords - 1 && (j + 1 >= argc || !IsCoordinate(argv[j + 1]))) {
    PrintMessageQuoted("Another coordinate expected after ", argv[j]);
    return false;
  }
  settings.coords[settings.coordCount++] = value;
  return true;
}

bool RecordNumber(int argc, char** argv, int32_t j, RunSettings& settings) {
  int32_t value = ReadNumber(argv[j]);
  if (value > kLargestCoordinate) return RecordWindowId(value, settings);
  return RecordCoordinate(argc, argv, j, value, settings);
}

bool RecordWindowName(int32_t j, RunSettings& settings) {
  if (settings.windowNameArg != 0) {
    PrintMessage("Invalid number of given strings...");
    return false;
  }
  if (settings.targetWindow != nullptr) {
    PrintMessage("Invalid given parameters...");
    return false;
  }
  settings.windowNameArg = j;
  return true;
}

}  // namespace

bool ScanArguments(int argc, char** argv, RunSettings& settings) {
  for (int32_t j = 1; j < argc; ++j) {
    bool accepted;
    if (argv[j][0] == '-') {
      accepted = RecordSwitch(argc, argv, j, settings);
    } else if (IsNumber(argv[j])) {
      accepted = RecordNumber(argc, argv, j, settings);
    } else {
      accepted = RecordWindowName(j, settings);
    }
    if (!accepted) return false;
  }
  return true;
}
