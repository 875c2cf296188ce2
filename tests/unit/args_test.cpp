// The argument scan: every message with arguments that raise it, and the
// accepted command lines with what the scan recorded.
#include <string>
#include <vector>

#include <map>

#include "cli/args.h"
#include "cli/numbers.h"
#include "cli/switches.h"
#include "test_support.h"
#include "windows/window_lookup.h"

namespace {

constexpr int32_t kNotepad = 70001;
constexpr int32_t kHidden = 70002;
constexpr int32_t kConsole = 70003;
constexpr int32_t kLowest = 65001;
constexpr int32_t kHighest = 2147483647;

struct ScanCase {
  std::vector<std::string> args;
  const char* printed;  // empty for an accepted command line
  std::vector<int32_t> switchArgs;
  int32_t windowNameArg;
  int32_t targetId;  // 0: no window ID
  std::vector<int32_t> coords;
};

std::ostream& operator<<(std::ostream& out, const ScanCase& c) {
  out << "pixnab";
  for (const std::string& arg : c.args) out << " '" << arg << "'";
  return out;
}

class Scan : public test::DesktopTest, public ::testing::WithParamInterface<ScanCase> {
 protected:
  void SetUp() override {
    test::DesktopTest::SetUp();
    fake::AddWindow("C:\\WINDOWS\\system32\\cmd.exe", WindowFromId(kConsole)).Foreground();
    fake::AddWindow("notepad", WindowFromId(kNotepad));
    fake::AddWindow("secret", WindowFromId(kHidden)).Hidden();
    fake::AddWindow("lowest", WindowFromId(kLowest));
    fake::AddWindow("highest", WindowFromId(kHighest));
  }
};

TEST_P(Scan, RecordsOrRefuses) {
  const ScanCase& c = GetParam();
  test::Args args(c.args);
  RunSettings settings;
  bool accepted = true;
  std::string printed =
      test::Output([&] { accepted = ScanArguments(args.argc(), args.argv(), settings); });
  EXPECT_EQ(printed, c.printed);
  EXPECT_EQ(accepted, printed.empty());
  for (int i = 1; i < args.argc(); ++i) EXPECT_EQ(args.text(i), c.args[i - 1]) << "changed";
  if (!accepted) return;
  std::vector<int32_t> switchArgs(settings.switchArgs,
                                  settings.switchArgs + settings.switchCount);
  EXPECT_EQ(switchArgs, c.switchArgs);
  EXPECT_EQ(settings.windowNameArg, c.windowNameArg);
  EXPECT_EQ(WindowId(settings.targetWindow), c.targetId);
  std::vector<int32_t> coords(settings.coords, settings.coords + settings.coordCount);
  EXPECT_EQ(coords, c.coords);
  for (uint32_t i = settings.coordCount; i < kMaxCoords; ++i) EXPECT_EQ(settings.coords[i], 0);
}

const char* const kInvalidSwitch = "\nInvalid switch...\n";
const char* const kTooManySwitches = "\nInvalid number of switches...\n";
const char* const kOnlyOne = "\nOnly one ID or searchstring is allowed!\n";
const char* const kNoValidId = "\nNo valid ID...\n";

INSTANTIATE_TEST_SUITE_P(
    Messages, Scan,
    ::testing::Values(
        ScanCase{{"-z", "-y"}, kInvalidSwitch, {}, 0, 0, {}},
        ScanCase{{"-M"}, kInvalidSwitch, {}, 0, 0, {}},
        ScanCase{{"-Help"}, kInvalidSwitch, {}, 0, 0, {}},
        ScanCase{{"--help"}, kInvalidSwitch, {}, 0, 0, {}},
        ScanCase{{"-"}, kInvalidSwitch, {}, 0, 0, {}},
        ScanCase{{"-t5"}, kInvalidSwitch, {}, 0, 0, {}},
        ScanCase{{"-mx"}, kInvalidSwitch, {}, 0, 0, {}},
        ScanCase{{"-h", "-q"}, kInvalidSwitch, {}, 0, 0, {}},
        ScanCase{{"-m", "-m", "-m", "-m", "-m", "-j"}, kTooManySwitches, {}, 0, 0, {}},
        ScanCase{{"-o", "a", "-t", "5", "-s", "x", "-m", "-x", "-l"},
                 kTooManySwitches, {}, 0, 0, {}},
        ScanCase{{"-o"}, "\nParameter expected after '-o'\n", {}, 0, 0, {}},
        ScanCase{{"-m", "-time"}, "\nParameter expected after '-time'\n", {}, 0, 0, {}},
        ScanCase{{"-o", "-j"}, "\nNo switch allowed after '-o'\n", {}, 0, 0, {}},
        ScanCase{{"-show", "-"}, "\nNo switch allowed after '-show'\n", {}, 0, 0, {}},
        ScanCase{{"notepad", "70001"}, kOnlyOne, {}, 0, 0, {}},
        ScanCase{{"70001", "70001"}, kOnlyOne, {}, 0, 0, {}},
        ScanCase{{"70001", "99999"}, kOnlyOne, {}, 0, 0, {}},
        ScanCase{{"99999"}, kNoValidId, {}, 0, 0, {}},
        ScanCase{{"70002"}, kNoValidId, {}, 0, 0, {}},
        ScanCase{{"1", "2", "3", "4", "5"}, "\nInvalid number of coordinates...\n", {}, 0, 0, {}},
        ScanCase{{"1", "2", "3"}, "\nAnother coordinate expected after '3'\n", {}, 0, 0, {}},
        ScanCase{{"1", "2", "x", "4"}, "\nAnother coordinate expected after '2'\n", {}, 0, 0,
                 {}},
        ScanCase{{"10", "-m", "20", "30", "40"}, "\nAnother coordinate expected after '10'\n",
                 {}, 0, 0, {}},
        ScanCase{{""}, "\nAnother coordinate expected after ''\n", {}, 0, 0, {}},
        // A window ID behind one of the first three coordinates leaves the
        // group incomplete, valid or not.
        ScanCase{{"1", "2", "3", "70001"}, "\nAnother coordinate expected after '3'\n", {}, 0,
                 0, {}},
        ScanCase{{"5", "65001", "1", "2"}, "\nAnother coordinate expected after '5'\n", {}, 0,
                 0, {}},
        ScanCase{{"70001", "notepad"}, "\nInvalid given parameters...\n", {}, 0, 0, {}},
        ScanCase{{"notepad", "editor"}, "\nInvalid number of given strings...\n", {}, 0, 0,
                 {}}), test::ShortName());

INSTANTIATE_TEST_SUITE_P(
    Accepted, Scan,
    ::testing::Values(
        ScanCase{{}, "", {}, 0, 0, {}},
        ScanCase{{"65000", "0", "00", "7"}, "", {}, 0, 0, {65000, 0, 0, 7}},
        ScanCase{{"65001"}, "", {}, 0, kLowest, {}},
        ScanCase{{"0065001"}, "", {}, 0, kLowest, {}},
        ScanCase{{"70003"}, "", {}, 0, kConsole, {}},  // the foreground window is valid
        // Too large for 32 bits: held at the largest value, never wrapped
        // (2^32 + 1 would otherwise be the coordinate 1).
        ScanCase{{"4294967297"}, "", {}, 0, kHighest, {}},
        ScanCase{{"99999999999999999999"}, "", {}, 0, kHighest, {}},
        ScanCase{{"1", "2", "3", "4", "-m"}, "", {5}, 0, 0, {1, 2, 3, 4}},
        ScanCase{{"1", "2", "3", "4", "name"}, "", {}, 5, 0, {1, 2, 3, 4}},
        ScanCase{{"1", "2", "3", "", "name"}, "", {}, 5, 0, {1, 2, 3, 0}},
        ScanCase{{"-o", "10"}, "", {1}, 0, 0, {}},
        ScanCase{{"-s", "746312"}, "", {1}, 0, 0, {}},
        ScanCase{{"-o", ""}, "", {1}, 0, 0, {}},
        ScanCase{{"-m", "-m", "-m", "-m", "-m"}, "", {1, 2, 3, 4, 5}, 0, 0, {}},
        ScanCase{{"-o", "a", "-t", "5", "-j", "-x", "-show", "notepad"}, "", {1, 3, 5, 6, 7},
                 0, 0, {}},
        ScanCase{{"-o", "shot", "-t", "5", "notepad", "0", "0", "400", "300"}, "", {1, 3}, 5,
                 0, {0, 0, 400, 300}},
        ScanCase{{"10", "20", "30", "40", "70001", "-i"}, "", {6}, 0, kNotepad,
                 {10, 20, 30, 40}},
        ScanCase{{"2nd"}, "", {}, 1, 0, {}},
        ScanCase{{"caf\xE9"}, "", {}, 1, 0, {}},
        ScanCase{{"\xB9\xB2"}, "", {}, 1, 0, {}},  // superscript digits in the ANSI code page
        ScanCase{{"+5"}, "", {}, 1, 0, {}}), test::ShortName());

// The texts a user may type, and whether the argument behind is their
// parameter: the one switch table holds exactly these, each once.
TEST(SwitchTable, HoldsExactlyTheseTexts) {
  const std::map<std::string, bool> expected = {
      {"-o", true},     {"-outfile", true}, {"-s", true},     {"-show", true},
      {"-t", true},     {"-time", true},    {"-e", false},    {"-exmpl", false},
      {"-x", false},    {"-l", false},      {"-list", false}, {"-h", false},
      {"-help", false}, {"-?", false},      {"-i", false},    {"-info", false},
      {"-m", false},    {"-maxi", false},   {"-j", false},    {"-jpg", false},
  };
  size_t count = 0;
  const SwitchEntry* table = SwitchTable(count);
  std::map<std::string, bool> found;
  for (const SwitchEntry* entry = table; entry != table + count; ++entry) {
    for (const char* text : entry->texts) {
      if (text == nullptr) continue;
      EXPECT_TRUE(found.emplace(text, entry->takesParameter).second) << text << " twice";
      EXPECT_EQ(FindSwitch(text), entry) << text;
      // "-x" alone has no effect.
      EXPECT_EQ(entry->effect == nullptr, std::string(text) == "-x") << text;
    }
  }
  EXPECT_EQ(found, expected);
  for (const char* text : {"-O", "-out", "-outfile ", "-t5", "-", "", "o", "-H", "--h", "-?x"}) {
    EXPECT_EQ(FindSwitch(text), nullptr) << text;
  }
}

// The scan reads the same table: every text is recorded with its entry, and
// a parameter switch takes the argument behind it, or asks for one.
TEST_F(Scan, EveryTableTextIsRecordedWithItsEntry) {
  size_t count = 0;
  const SwitchEntry* table = SwitchTable(count);
  for (const SwitchEntry* entry = table; entry != table + count; ++entry) {
    for (const char* text : entry->texts) {
      if (text == nullptr) continue;
      SCOPED_TRACE(text);
      test::Args alone{text};
      RunSettings settings;
      std::string printed =
          test::Output([&] { ScanArguments(alone.argc(), alone.argv(), settings); });
      if (entry->takesParameter) {
        EXPECT_EQ(printed, std::string("\nParameter expected after '") + text + "'\n");
        test::Args withParameter{text, "p", "notepad"};
        settings = RunSettings();
        printed = test::Output(
            [&] { ScanArguments(withParameter.argc(), withParameter.argv(), settings); });
        EXPECT_EQ(settings.windowNameArg, 3) << "the parameter was sorted as well";
      }
      EXPECT_EQ(printed, "");
      ASSERT_EQ(settings.switchCount, 1u);
      EXPECT_EQ(settings.switches[0], entry);
      EXPECT_EQ(settings.switchArgs[0], 1);
    }
  }
}

TEST(IsNumber, DigitsOnly) {
  for (const char* text : {"", "0", "0065001", "123456789012345678901234567890"}) {
    EXPECT_TRUE(IsNumber(text)) << text;
  }
  for (const char* text : {"+1", "-1", " 1", "1 ", "1.0", "2nd", "x", "\xB9", "1\xE9"}) {
    EXPECT_FALSE(IsNumber(text)) << text;
  }
}

}  // namespace
