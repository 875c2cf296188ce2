// The help screen and the two pages of examples.
#pragma once

void PrintUsage(const char* banner);
// Pauses for one character of standard input between the two pages.
void PrintExamples(const char* banner);
