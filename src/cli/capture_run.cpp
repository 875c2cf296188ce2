#include "capture_run.h"

#include <cstdio>
#include <cstring>

#include "capture/capture.h"
#include "capture/interrupt.h"
#include "capture/output_path.h"
#include "messages.h"
#include "platform/screen_lag.h"
#include "sight_notices.h"
#include "text/ascii.h"
#include "windows/dwm.h"
#include "windows/pause.h"
#include "windows/sight.h"
#include "windows/window_lookup.h"

namespace {

constexpr const char* kLargestNumberedPart = "_4294967295.bmp";

const char* ExtensionFor(const RunSettings& settings) {
  return settings.jpegOutput ? ".jpg" : ".bmp";
}

// The extension, in lower case, decides the format; false after the
// message for one we can't write.
bool ChooseFormat(const char* extension, RunSettings& settings) {
  char lowered[kOutputNameSize];
  snprintf(lowered, sizeof lowered, "%s", extension);
  LowercaseAscii(lowered);
  if (strcmp(lowered, ".bmp") == 0) {
    settings.jpegOutput = false;
  } else if (strcmp(lowered, ".jpg") == 0 || strcmp(lowered, ".jpeg") == 0) {
    settings.jpegOutput = true;
  } else {
    PrintMessageQuoted("Fileformat is not supported: ", lowered);
    return false;
  }
  return true;
}

// Refuses a name that would not fit its buffer once completed, with a timer
// including the largest picture number. The name is quoted as typed.
bool FitsCompleted(const RunSettings& settings, size_t baseLength, size_t length) {
  size_t completed = settings.intervalMs != 0 ? baseLength + strlen(kLargestNumberedPart)
                                              : length;
  if (completed < sizeof settings.outputName) return true;
  PrintMessageQuoted("Filename is too long: ", settings.outputName);
  return false;
}

bool ResolveTarget(char** argv, RunSettings& settings) {
  if (settings.windowNameArg != 0) {
    FaceLimits(kNeedsWindows);
    settings.targetWindow = FindWindowByTitle(argv[settings.windowNameArg]);
  } else if (settings.targetWindow == nullptr) {
    settings.targetWindow = DesktopWindow();
  }
  if (settings.targetWindow != nullptr || settings.windowNameArg == 0) return true;
  // A non-zero x1 lets a failed search fall back to the desktop area.
  if (settings.coords[0] != 0) {
    PrintNotice(Notice::kAreaOfDesktop, argv[settings.windowNameArg]);
    return true;
  }
  PrintMessageQuoted("Can't find unique window matches with ", argv[settings.windowNameArg]);
  return false;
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

// With x2 given, the coordinates count from the target's top-left corner;
// the desktop's is the primary monitor's, (0,0), also when the whole desktop
// reaches further left or up.
void ApplyCoordinates(const RunSettings& settings, RECT& rect) {
  if (settings.coords[2] == 0) return;
  bool desktop = IsDesktop(settings.targetWindow);
  long long left = desktop ? 0 : rect.left;
  long long top = desktop ? 0 : rect.top;
  rect.left = ClampToLong(left + settings.coords[0]);
  rect.top = ClampToLong(top + settings.coords[1]);
  rect.right = ClampToLong(left + settings.coords[2]);
  rect.bottom = ClampToLong(top + settings.coords[3]);
}

// What the cycles carry from one to the next besides RunSettings.
struct Cycles {
  size_t numberPosition = 0;  // where numbered names put "_" and the number
  DWORD reportedFailure = 0;  // the write failure said last; 0 once a picture is written
  char display[64] = "";      // the display's name, for the notice that it went
};

// A picture that could not be written is said once, on standard error, and
// in a timer run again only when the reason changes: standard output and
// the exit code stay what scripts read.
void CaptureAndSave(const RECT& rect, const HiddenBorders* borders, bool broughtUp,
                    const RunSettings& settings, Cycles& cycles) {
  DWORD failure = 0;
  if (CaptureAreaToFile(rect, settings.outputName,
                        settings.jpegOutput ? ImageFormat::kJpeg : ImageFormat::kBmp, &failure,
                        borders, broughtUp)) {
    cycles.reportedFailure = 0;
    return;
  }
  // The screen may have refused this picture (the screenshot portal).
  FaceLimits(kNeedsScreen);
  if (failure == 0 || failure == cycles.reportedFailure) return;
  cycles.reportedFailure = failure;
  PrintWriteFailure(settings.outputName, failure);
}

// A window may lose its own picture during a timer run (a twin of it
// opened): that picture is left out rather than made of something else.
bool StillPictured(const RunSettings& settings) {
  return settings.intervalMs == 0 || IsDesktop(settings.targetWindow) ||
         FaceLimits(kNeedsWindowPicture, settings.targetWindow);
}

// What bringing the target up came to, where the picture shows it: a
// window's own picture shows the window whatever covers it.
void TellActivation(HWND target, ActivationResult activation) {
  if (activation == ActivationResult::kNotInFront && DesktopSight(target).ownPicture) return;
  NoticeActivation(target, activation);
}

// One picture; false when the target has gone away.
bool TakePicture(RunSettings& settings, Cycles& cycles) {
  if (settings.intervalMs != 0) NumberName(settings, cycles.numberPosition);
  // Whether the window was brought up just now matters only where the screen
  // may show it late; elsewhere asking would cost a look at the stacking.
  bool broughtUp = false;
  ActivationResult activation = ActivateWindow(settings.targetWindow, settings.maximize,
                                               ScreenMayLag() ? &broughtUp : nullptr);
  RECT rect = {0, 0, 0, 0};
  if (!QueryWindowRect(settings.targetWindow, rect)) {
    bool lost = DisplayLost();
    PrintMessage(kWindowGone);
    if (lost) PrintNotice(Notice::kLostDisplay, cycles.display);
    return false;
  }
  if (!StillPictured(settings)) return true;
  TellActivation(settings.targetWindow, activation);
  // The window's invisible resize borders show what lies behind it: they
  // stay in the picture, its size and its coordinates, but black.
  HiddenBorders borders = {rect, rect};
  bool framed = !IsDesktop(settings.targetWindow) &&
                VisibleFrame(settings.targetWindow, rect, borders.frame);
  ApplyCoordinates(settings, rect);
  if (rect.right <= rect.left || rect.bottom <= rect.top) PrintNotice(Notice::kEmptyArea);
  // Only a window that came to the front just now may still be on its way
  // to the screen; one that did not come there shows what covers it anyway.
  CaptureAndSave(rect, framed ? &borders : nullptr,
                 broughtUp && activation == ActivationResult::kInFront, settings, cycles);
  return true;
}

}  // namespace

bool SettleOutputName(RunSettings& settings) {
  char* name = settings.outputName;
  char* dot = ExtensionOf(name);
  if (dot != nullptr && !ChooseFormat(dot, settings)) return false;
  size_t length = strlen(name);
  size_t baseLength = dot != nullptr ? static_cast<size_t>(dot - name) : length;
  const char* extension = dot != nullptr ? "" : ExtensionFor(settings);
  if (!FitsCompleted(settings, baseLength, length + strlen(extension))) return false;
  // The file is written with its extension in lower case.
  if (dot != nullptr) LowercaseAscii(dot);
  strcat(name, extension);
  // CON.bmp would be the console: nothing is opened.
  if (!NamesDevice(name)) return true;
  PrintNotice(Notice::kDeviceName, name);
  return false;
}

void CaptureRun(char** argv, RunSettings& settings) {
  // Taken before anything slow (the display's connection, the search, a huge
  // screen's first picture): until then a Ctrl+C gets the system's own
  // handling, which a process started ignoring it (a script's background
  // job) never sees.
  InstallInterruptHandler();
  if (!SettleOutputName(settings) || !ResolveTarget(argv, settings)) return;
  // A picture the desktop would give as black is not taken at all.
  unsigned needs = IsDesktop(settings.targetWindow) ? kNeedsDesktop : kNeedsWindowPicture;
  if (!FaceLimits(kNeedsScreen | needs, settings.targetWindow)) return;
  // Where no window can be brought up, the window is taken as it is: the
  // maximise asked for is said to be impossible.
  if (settings.maximize && !IsDesktop(settings.targetWindow)) FaceLimits(kNeedsFront);
  Cycles cycles;
  ReadDisplayName(cycles.display, sizeof cycles.display);
  // Numbered names put "_" and the number where the extension began.
  cycles.numberPosition = static_cast<size_t>(ExtensionOf(settings.outputName) -
                                              settings.outputName);
  if (settings.intervalMs != 0) PrintMessage("Hit <Ctrl>+C or <Strg>+C to stop...");
  do {
    if (!TakePicture(settings, cycles)) return;
    // A Ctrl+C that waited for this picture's write ends the run now.
    if (InterruptRequested()) return;
    ++settings.pictureNumber;
    if (settings.intervalMs != 0) PauseFor(settings.intervalMs);
  } while (settings.intervalMs != 0);
}
