// The test run's one display and Wine prefix (a GoogleTest environment).
//
// Set-up: a free display number with Xvfb :N at 1024x768x24, WINEDEBUG=-all,
// a prefix cached in the build folder with Wine's virtual desktop turned on,
// and a persistent wineserver. Tear-down stops that wineserver (this
// prefix's only) and the X servers and window manager it started.
//
// Two other desktops, chosen with --desktop= on the driver's command line,
// use a prefix without the virtual desktop, so that Wine's windows are X
// windows of their own: "openbox", the same Xvfb with the openbox window
// manager, and "monitors", two 800x600 monitors side by side (Xephyr with
// Xinerama inside an Xvfb of 1600x600).
//
// A session may also outlive its driver (RunSession): CTest starts one per
// desktop as a fixture, runs each case as a test of its own in it, and ends
// it; a Wine start-up is paid once per desktop, not per case.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace e2e {

enum class Desktop { kVirtual, kOpenbox, kMonitors };

class WineSession : public ::testing::Environment {
 public:
  // Takes --desktop=virtual|openbox|monitors out of the arguments; false
  // for an unknown desktop.
  static bool ChooseDesktop(int& argc, char** argv);
  // --session=start sets a session up and leaves it running for the drivers
  // that run after it (each of them then uses it instead of its own);
  // --session=stop ends it. The exit code of the driver.
  static int RunSession(const std::string& command);
  void SetUp() override;
  void TearDown() override;
  static std::string Prefix();

 private:
  static std::string Begin();
  static bool StartDisplay();
  static bool StartOpenbox();
  static bool PreparePrefix();
};

}  // namespace e2e
