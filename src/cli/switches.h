// Switch processing: applies the recorded switches in command-line order.
// Setting switches change the run settings; the first action switch carries
// out its action and ends the run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "run_settings.h"

// One recorded switch: its text, and its parameter for a parameter switch
// (the argument right behind it).
struct SwitchUse {
  char** argv;
  int32_t index;
  const char* text() const { return argv[index]; }
  char* parameter() const { return argv[index + 1]; }
};

// Each effect answers whether processing goes on with the next switch.
using SwitchEffect = bool (*)(const SwitchUse& use, RunSettings& settings);

// One entry of the switch table: the texts that name the switch (unused
// ones null), whether the argument behind it is its parameter, and its
// effect (null for none).
struct SwitchEntry {
  const char* texts[3];
  bool takesParameter;
  SwitchEffect effect;
};

// The entry whose texts hold exactly this text; null for none.
const SwitchEntry* FindSwitch(const char* text);
// The whole table, for the callers that go through it.
const SwitchEntry* SwitchTable(size_t& count);

// Applies the recorded switches. False when an action was carried out or a
// message printed.
bool ProcessSwitches(char** argv, RunSettings& settings);
