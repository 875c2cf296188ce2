// The test run's one display and Wine prefix (a GoogleTest environment).
//
// Set-up: a free display number with Xvfb :N at 1024x768x24, WINEDEBUG=-all,
// a prefix cached in the build folder with Wine's virtual desktop turned on,
// and a persistent wineserver. Tear-down stops that wineserver (this
// prefix's only) and that Xvfb.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace e2e {

class WineSession : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
  static std::string Prefix();

 private:
  bool StartDisplay();
  bool PreparePrefix();
};

}  // namespace e2e
