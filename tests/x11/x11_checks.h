// What every end-to-end test of the native pixnab checks, and the fixture
// that runs a test on each kind of X desktop.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "x11_support.h"

namespace x11e2e {

// Pixnab's run with the checks that hold for every run: it ends by itself
// with exit code 0 and LF line ends. Standard error is the caller's to check.
inline RunResult PixnabTelling(const std::string& display, const std::vector<std::string>& args,
                               const RunOptions& options = {}) {
  RunResult run = RunPixnab(display, args, options);
  EXPECT_FALSE(run.timedOut) << "pixnab did not end";
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.out.find('\r'), std::string::npos) << "line ends are not LF";
  return run;
}

// The same, with nothing on standard error.
inline RunResult Pixnab(const std::string& display, const std::vector<std::string>& args,
                        const RunOptions& options = {}) {
  RunResult run = PixnabTelling(display, args, options);
  EXPECT_EQ(run.errors, "");
  return run;
}

// The rows of a window list: every line between the rule and the empty line.
inline std::vector<std::string> ListRows(const std::string& text) {
  std::vector<std::string> rows;
  bool inRows = false;
  for (const std::string& line : SplitLines(text)) {
    if (line == std::string(60, '-')) inRows = true;
    else if (inRows && line.empty()) break;
    else if (inRows) rows.push_back(line);
  }
  return rows;
}

// Only the rows of the given windows, in the order listed.
inline std::vector<std::string> RowsOf(const std::vector<std::string>& rows,
                                       const std::vector<uint32_t>& ids) {
  std::vector<std::string> picked;
  for (const std::string& row : rows) {
    for (uint32_t id : ids) {
      if (row.rfind(std::to_string(id) + "\t", 0) == 0) picked.push_back(row);
    }
  }
  return picked;
}

inline std::string Id(uint32_t id) { return std::to_string(id); }

// How many pixels of the picture have the colour.
inline int CountColour(const BmpFile& bmp, uint32_t rgb) {
  int count = 0;
  for (int32_t y = 0; y < bmp.Height(); ++y) {
    for (int32_t x = 0; x < bmp.Width(); ++x) count += bmp.Pixel(x, y) == rgb;
  }
  return count;
}

// The terminal the user types in (an xterm in the display's bottom-right
// corner, started once per display), made the active window.
inline bool ActivateUserTerminal(const std::string& display) {
  static std::map<std::string, std::unique_ptr<Client>> terminals;
  std::unique_ptr<Client>& terminal = terminals[display];
  if (terminal == nullptr) {
    terminal = std::make_unique<Client>();
    if (!terminal->Start(display, {"xterm", "-T", "X11 User Terminal", "-geometry", "16x2-0-0"},
                         "X11 User Terminal")) {
      return false;
    }
  }
  Look look(display);
  return look.Activate(terminal->window());
}

// A test that runs on each desk it is instantiated with.
class OnDesk : public ::testing::TestWithParam<Desk> {
 protected:
  void SetUp() override {
    display_ = DisplayOf(GetParam());
    ASSERT_FALSE(display_.empty()) << "no X server for " << DeskName(GetParam());
  }
  bool HasWm() const { return GetParam() != Desk::kBare; }
  // The user typed the command in a terminal: it is the active window.
  void UserTypesInTerminal() { ASSERT_TRUE(ActivateUserTerminal(display_)); }
  std::string display_;
};

inline std::string DeskParamName(const ::testing::TestParamInfo<Desk>& param) {
  return DeskName(param.param);
}

}  // namespace x11e2e
