// Switch processing: applies the recorded switches in command-line order.
// Setting switches change the run settings; the first action switch carries
// out its action and ends the run.
#pragma once

#include "run_settings.h"

// False when an action was carried out or a message printed.
bool ProcessSwitches(char** argv, RunSettings& settings);
