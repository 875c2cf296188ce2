// The rules of the foreign-toplevel window source apart from a compositor:
// a state event's array (outside bytes) and the window IDs, which a second
// run must find again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/wayland/toplevel_rules.h"

namespace {

using namespace wayland::toplevel;

TEST(ToplevelStates, KnownEntriesCountAndTheRestIsLeftOut) {
  struct Case {
    std::vector<uint32_t> entries;
    size_t cut;  // bytes left off the end
    unsigned states;
  } cases[] = {
      {{}, 0, 0},
      {{2}, 0, kActivated},
      {{0, 1, 2, 3}, 0, kMaximized | kMinimized | kActivated | kFullscreen},
      {{3, 3, 1}, 0, kFullscreen | kMinimized},
      {{4, 0xFFFFFFFFu, 2}, 0, kActivated},  // entries of later versions
      {{0, 2}, 1, kMaximized},               // a cut-off last entry
      {{2}, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries.size() << " entries, " << c.cut << " cut");
    std::vector<unsigned char> bytes(c.entries.size() * 4);
    if (!bytes.empty()) memcpy(bytes.data(), c.entries.data(), bytes.size());
    EXPECT_EQ(ParseStates(bytes.data(), bytes.size() - c.cut), c.states);
  }
  EXPECT_EQ(ParseStates(nullptr, 8), 0u);
}

// Another run, perhaps of another build, must make the same ID of the same
// window: the number is pinned, not only its range.
TEST(ToplevelIds, MadeAlikeEverywhereAndWithinTheirRange) {
  EXPECT_EQ(IdOf("foot", "wl-foot"), IdOf("foot", "wl-foot"));
  EXPECT_EQ(IdOf("foot", "wl-foot"), 681596601);
  EXPECT_NE(IdOf("ab", "c"), IdOf("a", "bc"));
  EXPECT_NE(IdOf("foot", "wl-foot"), IdOf("foot", "wl-Foot"));
  for (const char* title : {"", "x", "a much longer title \xE2\x80\x94 with UTF-8", "\x1B]0;\a"}) {
    int64_t id = IdOf("", title);
    EXPECT_GE(id, kFirstId) << title;
    EXPECT_LE(id, kLastId) << title;
  }
}

TEST(ToplevelIds, TwinsGetTheirOwnAndGivenOnesStay) {
  Naming older{"foot", "twin"}, newer{"foot", "twin"}, other{"xterm", "x-term"};
  // wlroots announces the newest first.
  std::vector<Naming*> toplevels = {&newer, &other, &older};
  Name(toplevels);
  EXPECT_EQ(older.id, IdOf("foot", "twin"));
  EXPECT_EQ(newer.id, older.id + 1);
  EXPECT_EQ(other.id, IdOf("xterm", "x-term"));
  // A third twin opens; the ones named keep their IDs, also after their
  // titles changed.
  Naming third{"foot", "twin"};
  older.title = "renamed";
  toplevels.insert(toplevels.begin(), &third);
  Name(toplevels);
  EXPECT_EQ(older.id, IdOf("foot", "twin"));
  EXPECT_EQ(newer.id, older.id + 1);
  EXPECT_EQ(third.id, older.id + 2);
}

}  // namespace
