// The rules of the foreign-toplevel window sources apart from a compositor:
// a state event's array (outside bytes) and the window IDs, which a second
// run must find again: made from app_id and title on wlr, from the
// identifier on the ext list.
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

// The ext list's IDs follow the identifier, not the title, and stay in a
// range above sway's con_ids and Hyprland's 30 address bits. The number is
// pinned, as above; identifiers that break the protocol's rules (empty,
// long, not ASCII) still give an ID in the range.
TEST(ListedIds, MadeFromTheIdentifierWithinTheirOwnRange) {
  EXPECT_EQ(ListedIdOf("c0ffee", "foot", "wl-foot"), ListedIdOf("c0ffee", "xterm", "renamed"));
  EXPECT_EQ(ListedIdOf("c0ffee", "", ""), 1881343408);
  EXPECT_NE(ListedIdOf("c0ffee", "foot", "t"), ListedIdOf("c0ffef", "foot", "t"));
  // Without one, app_id and title stand in.
  EXPECT_EQ(ListedIdOf("", "foot", "t"), ListedIdOf("", "foot", "t"));
  EXPECT_NE(ListedIdOf("", "foot", "t"), ListedIdOf("", "foot", "u"));
  EXPECT_NE(ListedIdOf("", "ab", "c"), ListedIdOf("", "a", "bc"));
  for (const std::string& identifier :
       {std::string(), std::string("1"), std::string(4096, 'x'), std::string("\xFF\x00\x1B", 3)}) {
    int64_t id = ListedIdOf(identifier, "", "");
    EXPECT_GE(id, kFirstListedId) << identifier.size();
    EXPECT_LE(id, kLastId) << identifier.size();
  }
  EXPECT_GE(kFirstListedId, int64_t{1} << 30);
}

TEST(ListedIds, AnIdTakenGivesTheNextWithinTheRange) {
  Naming first{"foot", "a", 0, "one"}, second{"foot", "a", 0, "two"}, same{"x", "b", 0, "one"};
  std::vector<Naming*> toplevels = {&first, &second, &same};
  NameListed(toplevels);
  EXPECT_EQ(same.id, ListedIdOf("one", "", ""));
  EXPECT_EQ(first.id, same.id + 1);  // a compositor that broke the rule
  EXPECT_EQ(second.id, ListedIdOf("two", "", ""));
}

// Where a compositor offers both lists, a window of wlr's is pictured
// through its twin on the ext list: the one alike in app_id and title, and
// only where that names one window on each list.
TEST(ToplevelTwins, OnlyAWindowAloneOnEachListHasItsTwin) {
  const std::vector<Naming> served = {
      {"foot", "alpha", 10}, {"foot", "twin", 11}, {"foot", "twin", 12},
      {"xterm", "alpha", 13}, {"foot", "lone", 14}, {"foot", "renamed", 15},
      {"foot", "beta", 16}};
  const std::vector<Naming> listed = {
      {"xterm", "alpha", 23, "x"}, {"foot", "alpha", 20, "a"}, {"foot", "twin", 21, "t1"},
      {"foot", "twin", 22, "t2"},  {"foot", "renamed now", 25, "r"}, {"foot", "beta", 26, "b1"},
      {"foot", "beta", 27, "b2"}};
  struct Case {
    int64_t id;
    int64_t twin;
    const char* why;
  } cases[] = {
      {10, 20, "alike in app_id and title"},
      {13, 23, "the same title, another app_id"},
      {11, 0, "twins on both lists"},
      {12, 0, "twins on both lists"},
      {14, 0, "not on the ext list"},
      {15, 0, "another title on the ext list"},
      {16, 0, "twins on the ext list only"},
      {99, 0, "no such window"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwinOf(c.id, served, listed), c.twin) << c.why;
  }
  // Twins on wlr's list only: the one on the ext list may be either.
  const std::vector<Naming> twins = {{"foot", "alpha", 10}, {"foot", "alpha", 11}};
  EXPECT_EQ(TwinOf(10, twins, listed), 0);
  EXPECT_EQ(TwinOf(10, served, {}), 0);
}

}  // namespace
