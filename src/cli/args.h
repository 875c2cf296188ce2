// The argument scan: sorts every argument into a switch, a window ID, a
// coordinate or a window name, checks the rules, and records what it found.
#pragma once

#include <cstdint>

#include "run_settings.h"

// False after the one message of the first broken rule.
bool ScanArguments(int argc, char** argv, RunSettings& settings);
// True when every character is a decimal digit (the empty text too).
bool IsNumber(const char* text);
// A number as the command line writes it: leading white space, one optional
// sign, then the digits up to the first other character; no digits read as
// 0. An all-digit argument and a "-s" or "-t" parameter are read alike.
int32_t ReadNumber(const char* text);
bool IsParamSwitch(const char* text);
bool IsPlainSwitch(const char* text);
