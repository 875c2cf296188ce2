// Under the openbox window manager, without Wine's virtual desktop: openbox
// gives a covered window the input but leaves it below the window over it,
// and animates a restore from minimised. Both must still give the window's
// own pixels. Run on the openbox desktop (e2e.openbox.*).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

constexpr double kOwnPixels = 0.005;  // a blinking caret; a covering window: a quarter

// The share of pixels of the capture that are not the reference's, below
// the caption: Wine draws it as active or not as openbox's focus goes, which
// is not the question here.
double Differs(const std::string& name, const BmpFile& reference) {
  constexpr int32_t kBelowCaption = 30;
  BmpFile shot;
  if (!shot.Load(WorkDir() + "/" + name + ".bmp")) return 1;
  return shot.DifferingShare(reference, kBelowCaption);
}

class OpenboxNotepadUnderRegedit : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_WINE_ONLY("Wine's Notepad and Registry Editor");
    ASSERT_TRUE(notepad_.Start("notepad", "Notepad"));
    ASSERT_TRUE(regedit_.Start("regedit", "Registry Editor"));
    ASSERT_TRUE(PlaceWindow(notepad_.Id(), {"100", "100", "500", "400"}));
    ASSERT_TRUE(PlaceWindow(regedit_.Id(), {"50", "50", "700", "600"}));
    ASSERT_TRUE(ReferencePicture(notepad_.Id(), "reference", reference_)) << reference_.error;
  }

  RealProgram notepad_, regedit_;
  BmpFile reference_;
};

TEST_F(OpenboxNotepadUnderRegedit, ACoveredWindowIsRaisedAndCapturedWithItsOwnPixels) {
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(PlaceWindow(regedit_.Id()));
    std::string name = "covered" + std::to_string(i);
    std::string target = i % 2 == 0 ? std::to_string(notepad_.Id()) : "untitled - notepad";
    RunResult run = RunPixnab({"-o", name, target});
    EXPECT_EQ(run.text, "");
    // A picture not written says why on standard error.
    EXPECT_LE(Differs(name, reference_), kOwnPixels)
        << name << " by " << target << ": " << run.errors;
  }
  ProbeResult probe = Probe();
  EXPECT_EQ(probe.foreground, notepad_.Id());
  EXPECT_LT(probe.ZIndex(notepad_.Id()), probe.ZIndex(regedit_.Id()));
}

TEST_F(OpenboxNotepadUnderRegedit, AMinimisedWindowIsCapturedAfterItsRestore) {
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PlaceWindow(regedit_.Id()));
    ASSERT_TRUE(PlaceWindow(notepad_.Id(), {"minimize"}));
    std::string name = "restored" + std::to_string(i);
    RunResult run = RunPixnab({"-o", name, std::to_string(notepad_.Id())});
    EXPECT_EQ(run.text, "");
    EXPECT_LE(Differs(name, reference_), kOwnPixels) << name << ": " << run.errors;
  }
}

}  // namespace
}  // namespace e2e
