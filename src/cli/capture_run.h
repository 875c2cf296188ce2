// The capture run: settles the output name and format, resolves the target
// once, and takes one picture, or one after every interval until Ctrl+C.
#pragma once

#include "run_settings.h"

void CaptureRun(char** argv, RunSettings& settings);

// The first step of the run, on its own for the callers that test it: the
// extension decides the format, or the format gives the extension. False
// after a message.
bool SettleOutputName(RunSettings& settings);
