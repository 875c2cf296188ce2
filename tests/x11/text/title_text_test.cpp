// Titles out of WM_NAME: COMPOUND_TEXT as Xlib reads it, on a server of the
// test's own (the conversion asks the display for its atoms), and STRING.
// The expected texts are the characters the sets give those codes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/x11/x11_text.h"
#include "support/xvfb.h"
#include "text/title_text.h"

namespace {

struct Case {
  const char* name;
  std::string bytes;
  std::string utf8;
};

const Case kCompoundText[] = {
    {"Latin1RightHalf", "caf\xe9", "caf\xc3\xa9"},
    {"Jis0208IntoGl", "\x1b$(B\x46\x7c\x4b\x5c", "\xe6\x97\xa5\xe6\x9c\xac"},  // 日本
    {"Jis0208IntoGr", "\x1b$)B\xc6\xfc\xcb\xdc", "\xe6\x97\xa5\xe6\x9c\xac"},
    {"Jis0208BetweenAscii", "x\x1b$)B\xc6\xfcy", "x\xe6\x97\xa5y"},
    {"Jis0212", "\x1b$)D\xb0\xa1", "\xe4\xb8\x82"},                            // 丂
    {"JisX0201Katakana", "\x1b)I\xb1", "\xef\xbd\xb1"},                        // ｱ
    {"Gb2312", "\x1b$)A\xd6\xd0\xce\xc4", "\xe4\xb8\xad\xe6\x96\x87"},         // 中文
    {"Ksc5601", "\x1b$)C\xc7\xd1\xb1\xdb", "\xed\x95\x9c\xea\xb8\x80"},        // 한글
    {"Greek", "\x1b-F\xe1\xe2", "\xce\xb1\xce\xb2"},                           // αβ
    {"Cyrillic", "\x1b-L\xd0\xd1", "\xd0\xb0\xd0\xb1"},                        // аб
    {"Utf8Segment", "\x1b%G\xc3\xa9\xe2\x82\xac\x1b%@!", "\xc3\xa9\xe2\x82\xac!"},
    // ESC % / 1 M L name STX bytes, M L the length of name, STX and bytes.
    {"ExtendedSegmentBig5", std::string("\x1b%/2\x80\x89" "big5-0\x02\xa4\x40", 15),
     "\xe4\xb8\x80"},  // 一
    // A direction change (CSI 1 ], CSI ]) is no character.
    {"DirectionSequencesSkipped", "a\x9b" "1]b\x9b]c", "abc"},
    {"SecondTextOfAListLeftOff", std::string("ab\0cd", 5), "ab"},
    {"UnknownSetLeftOut", "a\x1b$)Zb", "ab"},
    {"CutCharacterLeftOut", "a\x1b$)A\xd6", "a"},
    {"IllFormedUtf8SegmentLeftOut", "\x1b%G\xff\xc3(\xed\xa0\x80\x1b%@", ""},
    {"Empty", "", ""},
};

const Case kString[] = {
    {"Latin1", "caf\xe9", "caf\xc3\xa9"},
    {"Utf8StoredUnconverted", "caf\xc3\xa9 \xe6\x97\xa5", "caf\xc3\xa9 \xe6\x97\xa5"},
    // Not UTF-8 (an overlong '/', a surrogate): ISO 8859-1 then.
    {"OverlongIsLatin1", "\xc0\xaf", "\xc3\x80\xc2\xaf"},
    {"SurrogateIsLatin1", "\xed\xa0\x80", "\xc3\xad\xc2\xa0\xc2\x80"},
    {"UpToNul", std::string("ab\0\xe9", 4), "ab"},
};

class TitleText : public testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(support::StartXvfb("320x240x24", "title_text_xvfb.log", server_));
    setenv("DISPLAY", server_.display.c_str(), 1);
  }
  static void TearDownTestSuite() { support::StopXvfb(server_); }
  static support::XServer server_;
};
support::XServer TitleText::server_;

// Well-formed UTF-8 is what the repair leaves as it is.
bool IsWellFormed(const std::string& text) {
  std::string out(text.size() * 3 + 1, '\0');
  RepairUtf8(text.c_str(), &out[0], out.size());
  return out.c_str() == text;
}

class CompoundText : public TitleText {};
TEST_P(CompoundText, ReadsAsUtf8) {
  std::string utf8 = x11::CompoundTextToUtf8(GetParam().bytes);
  EXPECT_EQ(utf8, GetParam().utf8);
  EXPECT_TRUE(IsWellFormed(utf8));
}
INSTANTIATE_TEST_SUITE_P(Sets, CompoundText, testing::ValuesIn(kCompoundText),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

class StringText : public TitleText {};
TEST_P(StringText, ReadsAsUtf8) { EXPECT_EQ(x11::StringToUtf8(GetParam().bytes), GetParam().utf8); }
INSTANTIATE_TEST_SUITE_P(Texts, StringText, testing::ValuesIn(kString),
                         [](const testing::TestParamInfo<Case>& param) {
                           return std::string(param.param.name);
                         });

}  // namespace
