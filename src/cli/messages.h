// The three ways the program reports on its command line, the one line it
// writes to standard error, and its banner.
#pragma once

#include "capture/file_output.h"

constexpr const char* kBanner = "Pixnab v1.2";
// A window given by name or ID that has been closed since.
constexpr const char* kWindowGone = "Window no longer exists...";

// "\n%s\n": the message alone.
void PrintMessage(const char* message);
// "\n%s'%s'\n": the message and, in single quotes, the argument it is about.
void PrintMessageQuoted(const char* message, const char* argument);
// "\n%s%s\n": the message and the switch, unquoted.
void PrintMessageWithSwitch(const char* message, const char* switchText);

// "pixnab: can't write '%s': %s\n" on standard error: the file and the
// system's text for the reason (an error code as GetLastError gives it).
void PrintWriteFailure(const char* path, DWORD reason);
