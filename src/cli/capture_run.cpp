#include "capture_run.h"

#include <cstdio>
#include <cstring>

#include "capture/capture.h"
#include "messages.h"
#include "windows/pause.h"
#include "windows/window_lookup.h"

namespace {

constexpr const char* kLargestNumberedPart = "_4294967295.bmp";

const char* ExtensionFor(const RunSettings& settings) {
  return settings.jpegOutput ? ".jpg" : ".bmp";
}

// The extension, lowercased in place, decides the format; false after the
// message for one we can't write.
bool ChooseFormat(char* extension, RunSettings& settings) {
  LowercaseAscii(extension);
  if (strcmp(extension, ".bmp") == 0) {
    settings.jpegOutput = false;
  } else if (strcmp(extension, ".jpg") == 0 || strcmp(extension, ".jpeg") == 0) {
    settings.jpegOutput = true;
  } else {
    PrintMessageQuoted("Fileformat is not supported: ", extension);
    return false;
  }
  return true;
}

// Refuses a name that would not fit its buffer once completed, with a timer
// including the largest picture number.
bool FitsCompleted(const RunSettings& settings, size_t baseLength, size_t length) {
  size_t completed = settings.intervalMs != 0 ? baseLength + strlen(kLargestNumberedPart)
                                              : length;
  if (completed < sizeof settings.outputName) return true;
  PrintMessageQuoted("Filename is too long: ", settings.outputName);
  return false;
}

bool ResolveTarget(char** argv, RunSettings& settings) {
  if (settings.windowNameArg != 0) {
    settings.targetWindow = FindWindowByTitle(argv[settings.windowNameArg]);
  } else if (settings.targetWindow == nullptr) {
    settings.targetWindow = DesktopWindow();
  }
  // A non-zero x1 lets a failed search fall back to the desktop area.
  if (settings.targetWindow == nullptr && settings.windowNameArg != 0 &&
      settings.coords[0] == 0) {
    PrintMessageQuoted("Can't find unique window matches with ",
                       argv[settings.windowNameArg]);
    return false;
  }
  return true;
}

// At least four digits, zero-padded: screen_0001.bmp, ..., screen_10000.bmp.
void NumberName(RunSettings& settings, size_t numberPosition) {
  snprintf(settings.outputName + numberPosition, sizeof settings.outputName - numberPosition,
           "_%04u%s", static_cast<unsigned>(settings.pictureNumber), ExtensionFor(settings));
}

LONG ClampToLong(long long value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(value);
}

// With x2 given, the coordinates count from the target's top-left corner.
void ApplyCoordinates(const RunSettings& settings, RECT& rect) {
  if (settings.coords[2] == 0) return;
  long long left = rect.left;
  long long top = rect.top;
  rect.left = ClampToLong(left + settings.coords[0]);
  rect.top = ClampToLong(top + settings.coords[1]);
  rect.right = ClampToLong(left + settings.coords[2]);
  rect.bottom = ClampToLong(top + settings.coords[3]);
}

// One picture; false when the target has gone away.
bool TakePicture(RunSettings& settings, size_t numberPosition) {
  if (settings.intervalMs != 0) NumberName(settings, numberPosition);
  ActivateWindow(settings.targetWindow, settings.maximize);
  RECT rect = {0, 0, 0, 0};
  if (!QueryWindowRect(settings.targetWindow, rect, false)) {
    PrintMessage(kWindowGone);
    return false;
  }
  ApplyCoordinates(settings, rect);
  CaptureAreaToFile(rect, settings.outputName,
                    settings.jpegOutput ? ImageFormat::kJpeg : ImageFormat::kBmp);
  return true;
}

}  // namespace

bool SettleOutputName(RunSettings& settings) {
  char* name = settings.outputName;
  char* dot = strrchr(name, '.');
  if (dot != nullptr && !ChooseFormat(dot, settings)) return false;
  size_t length = strlen(name);
  size_t baseLength = dot != nullptr ? static_cast<size_t>(dot - name) : length;
  const char* extension = dot != nullptr ? "" : ExtensionFor(settings);
  if (!FitsCompleted(settings, baseLength, length + strlen(extension))) return false;
  strcat(name, extension);
  return true;
}

void CaptureRun(char** argv, RunSettings& settings) {
  if (!SettleOutputName(settings) || !ResolveTarget(argv, settings)) return;
  // Numbered names put "_" and the number where the extension began.
  size_t numberPosition = static_cast<size_t>(strrchr(settings.outputName, '.') -
                                              settings.outputName);
  if (settings.intervalMs != 0) PrintMessage("Hit <Ctrl>+C or <Strg>+C to stop...");
  do {
    if (!TakePicture(settings, numberPosition)) return;
    ++settings.pictureNumber;
    if (settings.intervalMs != 0) PauseFor(settings.intervalMs);
  } while (settings.intervalMs != 0);
}
