#include "entry.h"

#include <cstdio>

#include "args.h"
#include "capture/interrupt.h"
#include "capture_run.h"
#include "messages.h"
#include "run_settings.h"
#include "switches.h"
#include "windows/console.h"

static bool PrepareRun(int argc, char** argv, RunSettings& settings) {
  if (argc <= 1) {
    printf("%s\n", kBanner);
    printf("%s\n", "Use '-?' for more info");
    return true;
  }
  return ScanArguments(argc, argv, settings) && ProcessSwitches(argv, settings);
}

int RunPixnab(int argc, char** argv) {
  RunSettings settings;
  ForgetNotices();
  // A Ctrl+C that ends a capture run early gives the console its code page
  // back too.
  SetInterruptEndAction(RestoreConsoleCodePage);
  SetWriteGivenUpAction(PrintWriteGivenUp);
  UseProgramCodePage();
  if (PrepareRun(argc, argv, settings)) CaptureRun(argv, settings);
  fflush(stdout);
  RestoreConsoleCodePage();
  return 0;
}
