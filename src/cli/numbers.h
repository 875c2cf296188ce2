// Numbers as the command line writes them, for the argument scan and the
// switch parameters alike.
#pragma once

#include <cstdint>

// True when every character is a decimal digit (the empty text too).
bool IsNumber(const char* text);
// A number as the command line writes it: leading white space, one optional
// sign, then the digits up to the first other character; no digits read as
// 0. An all-digit argument and a "-s" or "-t" parameter are read alike.
int32_t ReadNumber(const char* text);
