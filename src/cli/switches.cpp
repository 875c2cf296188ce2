#include "switches.h"

#include <cstdint>
#include <cstring>

#include "help.h"
#include "sight_notices.h"
#include "messages.h"
#include "numbers.h"
#include "windows/window_list.h"
#include "windows/window_lookup.h"

namespace {

// The most seconds whose milliseconds still fit the 32-bit interval.
constexpr int32_t kLongestIntervalSeconds = 4294967;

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
  FaceLimits(kNeedsWindows | kNeedsList);
  ListWindows(settings.windowNameArg != 0 ? use.argv[settings.windowNameArg] : everything);
  return false;
}

// Only the parameter counts; a non-zero number is an ID of any size.
bool ShowChosenWindow(const SwitchUse& use, RunSettings& settings) {
  int32_t id = ReadNumber(use.parameter());
  HWND window = nullptr;
  if (id != 0) {
    if (!IsValidWindowId(id)) {
      FaceLimits(kNeedsWindows);
      PrintMessage("No valid ID...");
      return false;
    }
    window = WindowFromId(id);
  } else {
    FaceLimits(kNeedsWindows);
    window = FindWindowByTitle(use.parameter());
    // The desktop stands in: nothing is shown, the pauses stay.
    if (window == nullptr) PrintNotice(Notice::kNothingShown, use.parameter());
  }
  // Where no window can be brought up, none is waited for.
  if (!IsDesktop(window) && !FaceLimits(kNeedsFront)) return false;
  NoticeActivation(window, ActivateWindow(window, settings.maximize));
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
// reports the desktop. A window whose place the desktop does not tell is
// not reported with a made-up one.
bool ReportGeometry(const SwitchUse& use, RunSettings& settings) {
  HWND window = settings.targetWindow;
  if (settings.windowNameArg != 0) {
    FaceLimits(kNeedsWindows);
    window = FindWindowByTitle(use.argv[settings.windowNameArg]);
    if (window == nullptr) PrintNotice(Notice::kInfoOfDesktop, use.argv[settings.windowNameArg]);
  }
  if (!IsDesktop(window) && !FaceLimits(kNeedsPlaces)) return false;
  if (!ReportWindowRect(window)) PrintMessage(kWindowGone);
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

// "-x" passes the scan and has no effect.
constexpr SwitchEntry kSwitches[] = {
    {{"-o", "-outfile"}, true, SetOutputName},
    {{"-l", "-list"}, false, ShowList},
    {{"-s", "-show"}, true, ShowChosenWindow},
    {{"-h", "-help", "-?"}, false, ShowHelp},
    {{"-t", "-time"}, true, SetInterval},
    {{"-i", "-info"}, false, ReportGeometry},
    {{"-m", "-maxi"}, false, SetMaximize},
    {{"-j", "-jpg"}, false, SetJpeg},
    {{"-e", "-exmpl"}, false, ShowExamples},
    {{"-x"}, false, nullptr},
};

}  // namespace

const SwitchEntry* FindSwitch(const char* text) {
  for (const SwitchEntry& entry : kSwitches) {
    for (const char* name : entry.texts) {
      if (name != nullptr && strcmp(text, name) == 0) return &entry;
    }
  }
  return nullptr;
}

const SwitchEntry* SwitchTable(size_t& count) {
  count = sizeof kSwitches / sizeof kSwitches[0];
  return kSwitches;
}

bool ProcessSwitches(char** argv, RunSettings& settings) {
  for (uint32_t k = 0; k < settings.switchCount; ++k) {
    const SwitchEffect effect = settings.switches[k]->effect;
    if (effect != nullptr && !effect({argv, settings.switchArgs[k]}, settings)) return false;
  }
  return true;
}
