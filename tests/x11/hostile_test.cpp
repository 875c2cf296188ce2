// The native pixnab among windows that lie: another client of the display
// (tests/x11/helpers/xhostile) sets stacking lists with duplicates and with
// hundreds of thousands of entries, frame extents past every coordinate and
// titles full of control characters or megabytes long. The walk, the list,
// the search and the capture stay bounded and right.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "x11_checks.h"

namespace x11e2e {
namespace {

// The hostile client with its windows, until the end of the scope.
class Hostile {
 public:
  bool Start(const std::string& display, const std::string& mode) {
    if (!process_.Start({BuildDir() + "/tests/x11/xhostile", mode}, display, WorkDir())) {
      return false;
    }
    std::string line;
    while (process_.ReadLine(line, 20)) {
      if (line == "ready") return !ids_.empty();
      if (line.rfind("window=", 0) == 0) ids_.push_back(static_cast<uint32_t>(std::stoul(line.substr(7))));
    }
    return false;
  }
  uint32_t Id(size_t n) const { return ids_.at(n); }

 private:
  Process process_;
  std::vector<uint32_t> ids_;
};

class Lies : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = DisplayOf(Desk::kHostile);
    ASSERT_FALSE(display_.empty());
  }
  // A run that must end by itself, soon, as every run does; the list's
  // rows besides.
  RunResult Run(const std::vector<std::string>& args) {
    RunOptions options;
    options.timeoutSeconds = 30;
    return Pixnab(display_, args, options);
  }
  std::string display_;
};

void ExpectPicture(const std::string& name, int width, int height) {
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(WorkDir() + "/" + name)) << bmp.error;
  EXPECT_EQ(bmp.Width(), width);
  EXPECT_EQ(bmp.Height(), height);
}

// Each window once, in the list and in the search, however often the
// stacking list names it; the walk ends.
TEST_F(Lies, AWindowListedOverAndOverIsWalkedOnce) {
  Hostile hostile;
  ASSERT_TRUE(hostile.Start(display_, "duplicates"));
  const uint32_t one = hostile.Id(0), two = hostile.Id(1);
  RunResult list = Run({"-l"});
  EXPECT_EQ(ListRows(list.out), (std::vector<std::string>{Id(one) + "\tX11 Hostile One",
                                                          Id(two) + "\tX11 Hostile Two"}));
  Run({"-o", "by_title.bmp", "hostile two"});
  ExpectPicture("by_title.bmp", 120, 90);
  Run({"-o", "by_id.bmp", Id(one)});
  ExpectPicture("by_id.bmp", 100, 80);
}

// A list of 262,144 entries, nearly all of them no window: the walk costs
// one step an entry, and the one real window is listed and found once.
TEST_F(Lies, AHugeStackingListIsWalkedInOnePass) {
  Hostile hostile;
  ASSERT_TRUE(hostile.Start(display_, "huge"));
  const uint32_t one = hostile.Id(0);
  RunResult list = Run({"-l"});
  EXPECT_EQ(ListRows(list.out), std::vector<std::string>{Id(one) + "\tX11 Hostile One"});
  Run({"-o", "found.bmp", "hostile one"});
  ExpectPicture("found.bmp", 100, 80);
}

// Extents no frame can have are not believed: the window keeps its own
// rectangle, and it is neither called minimised nor captured as such.
TEST_F(Lies, FrameExtentsPastEveryCoordinateAreNotBelieved) {
  Hostile hostile;
  ASSERT_TRUE(hostile.Start(display_, "extents"));
  RunResult info = Run({"-i", Id(hostile.Id(0))});
  EXPECT_EQ(info.out, "\nLeft-Top Coordinates: 50, 50\nWidth : 200\nHeight: 100\n");
  Run({"-o", "extents.bmp", Id(hostile.Id(0))});
  ExpectPicture("extents.bmp", 200, 100);
}

// A title is one row of text, whatever bytes it has: control characters
// show as '?', and a megabyte-long title as its first 254 bytes. The search
// still finds the window by its title's own bytes.
TEST_F(Lies, TitlesPrintAsOneRowEach) {
  Hostile hostile;
  ASSERT_TRUE(hostile.Start(display_, "titles"));
  RunResult list = Run({"-l"});
  const std::string huge = "X11 Hostile Huge" + std::string(254 - 16, 'x');
  EXPECT_EQ(ListRows(list.out),
            (std::vector<std::string>{
                Id(hostile.Id(1)) + "\t" + huge,
                Id(hostile.Id(0)) + "\tesc?]0;PWNED??[31mRED??4242424?FORGED LINE"}));
  EXPECT_EQ(list.out.find('\x1b'), std::string::npos);
  Run({"-o", "forged.bmp", "forged line"});
  ExpectPicture("forged.bmp", 100, 80);
  Run({"-o", "huge.bmp", "hostile huge"});
  ExpectPicture("huge.bmp", 100, 80);
}

}  // namespace
}  // namespace x11e2e
