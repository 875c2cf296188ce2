#include "switches.h"

#include <cstdint>
#include <cstring>

#include "args.h"
#include "help.h"
#include "messages.h"
#include "windows/window_list.h"
#include "windows/window_lookup.h"

namespace {

// The most seconds whose milliseconds still fit the 32-bit interval.
constexpr int32_t kLongestIntervalSeconds = 4294967;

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

bool SetOutputName(const SwitchUse& use, RunSettings& settings) {
  const char* name = use.parameter();
  size_t length = strlen(name);
  if (length >= sizeof settings.outputName) {
    PrintMessageQuoted("Filename is too long: ", name);
    return false;
  }
  // The rest of the field is cleared: nothing of an earlier name survives.
  memset(settings.outputName, 0, sizeof settings.outputName);
  memcpy(settings.outputName, name, length);
  return true;
}

bool ShowList(const SwitchUse& use, RunSettings& settings) {
  char everything[] = "";
  ListWindows(settings.windowNameArg != 0 ? use.argv[settings.windowNameArg] : everything);
  return false;
}

// Only the parameter counts; a non-zero number is an ID of any size.
bool ShowChosenWindow(const SwitchUse& use, RunSettings& settings) {
  int32_t id = ReadNumber(use.parameter());
  HWND window = nullptr;
  if (id != 0) {
    if (!IsValidWindowId(id)) {
      PrintMessage("No valid ID...");
      return false;
    }
    window = WindowFromId(id);
  } else {
    window = FindWindowByTitle(use.parameter());
  }
  ActivateWindow(window, settings.maximize);
  return false;
}

bool ShowHelp(const SwitchUse&, RunSettings&) {
  PrintUsage(kBanner);
  return false;
}

bool SetInterval(const SwitchUse& use, RunSettings& settings) {
  int32_t seconds = ReadNumber(use.parameter());
  if (seconds < 1 || seconds > kLongestIntervalSeconds) {
    PrintMessageWithSwitch("A number (of seconds) needed after ", use.text());
    return false;
  }
  settings.intervalMs = static_cast<uint32_t>(seconds) * 1000u;
  return true;
}

// A window name that finds no single window leaves the null handle, which
// reports the desktop.
bool ReportGeometry(const SwitchUse& use, RunSettings& settings) {
  HWND window = settings.targetWindow;
  if (settings.windowNameArg != 0) window = FindWindowByTitle(use.argv[settings.windowNameArg]);
  RECT rect;
  if (!QueryWindowRect(window, rect, true)) PrintMessage(kWindowGone);
  return false;
}

bool SetMaximize(const SwitchUse&, RunSettings& settings) {
  settings.maximize = true;
  return true;
}

bool SetJpeg(const SwitchUse&, RunSettings& settings) {
  settings.jpegOutput = true;
  return true;
}

bool ShowExamples(const SwitchUse&, RunSettings&) {
  PrintExamples(kBanner);
  return false;
}

struct SwitchGroup {
  const char* texts[3];  // unused entries are null
  SwitchEffect effect;
};

// "-x" belongs to no group: it passes the scan and has no effect.
constexpr SwitchGroup kGroups[] = {
    {{"-o", "-outfile"}, SetOutputName},
    {{"-l", "-list"}, ShowList},
    {{"-s", "-show"}, ShowChosenWindow},
    {{"-h", "-help", "-?"}, ShowHelp},
    {{"-t", "-time"}, SetInterval},
    {{"-i", "-info"}, ReportGeometry},
    {{"-m", "-maxi"}, SetMaximize},
    {{"-j", "-jpg"}, SetJpeg},
    {{"-e", "-exmpl"}, ShowExamples},
};

const SwitchGroup* GroupOf(const char* text) {
  for (const SwitchGroup& group : kGroups) {
    for (const char* entry : group.texts) {
      if (entry != nullptr && strcmp(text, entry) == 0) return &group;
    }
  }
  return nullptr;
}

}  // namespace

bool ProcessSwitches(char** argv, RunSettings& settings) {
  for (uint32_t k = 0; k < settings.switchCount; ++k) {
    SwitchUse use{argv, settings.switchArgs[k]};
    const SwitchGroup* group = GroupOf(use.text());
    if (group != nullptr && !group->effect(use, settings)) return false;
  }
  return true;
}
