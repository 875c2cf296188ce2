#include "messages.h"

#include <cstdio>

void PrintMessage(const char* message) { printf("\n%s\n", message); }

void PrintMessageQuoted(const char* message, const char* argument) {
  printf("\n%s'%s'\n", message, argument);
}

void PrintMessageWithSwitch(const char* message, const char* switchText) {
  printf("\n%s%s\n", message, switchText);
}
