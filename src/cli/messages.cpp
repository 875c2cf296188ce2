#include "messages.h"

#include <cstdio>

void PrintMessage(const char* message) { printf("\n%s\n", message); }

void PrintMessageQuoted(const char* message, const char* argument) {
  printf("\n%s'%s'\n", message, argument);
}

void PrintMessageWithSwitch(const char* message, const char* switchText) {
  printf("\n%s%s\n", message, switchText);
}

void PrintWriteFailure(const char* path, DWORD reason) {
  char text[512];
  DescribeFailure(reason, text, sizeof text);
  fprintf(stderr, "pixnab: can't write '%s': %s\n", path, text);
}
