// The argument scan: sorts every argument into a switch, a window ID, a
// coordinate or a window name, checks the rules, and records what it found.
#pragma once

#include <cstdint>

#include "run_settings.h"

// False after the one message of the first broken rule. A switch is
// recorded with its entry of the switch table (switches.h).
bool ScanArguments(int argc, char** argv, RunSettings& settings);
