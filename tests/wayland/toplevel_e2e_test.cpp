// The native pixnab on a compositor of the tests' own
// (helpers/toplevel_compositor) that offers only wlr-foreign-toplevel-
// management: what sway never sends, minimised and maximised windows, one
// that won't come to the front, hostile titles and state arrays; and one
// that offers ext-foreign-toplevel-list, a list only. The compositor's
// journal shows what pixnab asked of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "helpers/model_pattern.h"
#include "model_session.h"
#include "support/files.h"

namespace wle2e {
namespace {

// The "ID<TAB>title" lines of the list, in its order.
std::vector<std::pair<std::string, std::string>> ListLines(const std::string& out) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || line.find_first_not_of("0123456789") != tab) {
      continue;
    }
    lines.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return lines;
}

// The active window first and marked, a minimised one listed too, every
// title shown as text; the states read through an array with an unknown
// state and stray bytes in it. The IDs stay when the compositor announces
// the windows in another order.
TEST(Toplevels, ListShowsEveryWindowSafelyUnderIdsThatKeep) {
  const std::vector<std::string> toplevels = {"foot|plain|", "odd|bad\x01ti\xFFtle|ah",
                                              "foot|mini|m"};
  Model model(toplevels);
  ASSERT_TRUE(model.Ready());
  RunResult run = model.Pixnab({"-l"});
  EXPECT_EQ(run.errors, "");
  auto lines = ListLines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0].second, "bad?ti\xEF\xBF\xBDtle (*)");
  EXPECT_EQ(lines[1].second, "mini");
  EXPECT_EQ(lines[2].second, "plain");

  Model reordered({toplevels[2], toplevels[1], toplevels[0]});
  ASSERT_TRUE(reordered.Ready());
  auto again = ListLines(reordered.Pixnab({"-l"}).out);
  ASSERT_EQ(again.size(), 3u);
  for (const auto& line : lines) {
    EXPECT_NE(std::find(again.begin(), again.end(), line), again.end()) << line.second;
  }
}

// What pixnab asks for to bring a window up: restored first where it is
// minimised, maximised on request (and not made fullscreen where the
// compositor has a maximised state); one that stays behind is said so
// after the usual bound.
TEST(Toplevels, BringingUpAsksForWhatTheWindowNeeds) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> requests;
    std::string errors;
  } cases[] = {
      {{"-s", "mini"}, {"unset_minimized mini", "activate mini"}, ""},
      {{"-m", "-s", "plain"}, {"activate plain", "set_maximized plain"}, ""},
      {{"-s", "stubborn"},
       {"activate stubborn"},
       "pixnab: 'stubborn' did not come to the front; the picture shows what covers it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Model model({"foot|terminal|a", "foot|plain|", "foot|mini|m", "foot|stubborn|s"});
    ASSERT_TRUE(model.Ready());
    RunResult run = model.Pixnab(c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(model.Requests(), c.requests);
  }
}

const std::string kNoPlaces =
    "pixnab: this compositor tells programs nothing about where windows are\n";
const std::string kNoFront =
    "pixnab: this compositor lets no program bring windows to the front or maximise them\n";

// The ID of the list line with this title ("" when there is none).
std::string IdOfTitle(const std::vector<std::pair<std::string, std::string>>& lines,
                      const std::string& title) {
  for (const auto& line : lines) {
    if (line.second == title) return line.first;
  }
  return "";
}

// The ext list alone: every open window listed, its title shown safely
// whatever its bytes, under an ID made from its identifier. Another run,
// on a compositor that lists the windows in another order under other
// titles, finds each under the same ID, and a window whose identifier is
// new under a new one, though its title is an old one's. An ID of a window
// gone names none.
TEST(ListedToplevels, IdsFollowTheIdentifierAcrossRuns) {
  const std::string longTitle(3000, 'L');
  Model first({"--toplevels=ext", "foot|alpha||id-a", "odd|bad\x01ti\xFFtle\x1B[31m\ttab||id-h",
               "foot|closed|c|id-c", "xterm|beta||id-b", "long|" + longTitle + "||id-l"});
  ASSERT_TRUE(first.Ready());
  RunResult run = first.Pixnab({"-l"});
  EXPECT_EQ(run.errors, "");
  auto lines = ListLines(run.out);
  ASSERT_EQ(lines.size(), 4u) << run.out;
  std::vector<std::string> titles;
  for (const auto& line : lines) {
    EXPECT_GE(std::stoll(line.first), 1000000 + (int64_t{1} << 30)) << line.second;
    EXPECT_LT(std::stoll(line.first), int64_t{1} << 31) << line.second;
    titles.push_back(line.second);
  }
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles[0].find_first_not_of('L'), std::string::npos);
  EXPECT_GT(titles[0].size(), 200u);
  EXPECT_EQ(titles[1], "alpha");
  EXPECT_EQ(titles[2], "bad?ti\xEF\xBF\xBDtle?[31m?tab");
  EXPECT_EQ(titles[3], "beta");
  // The same compositor again: the same list.
  EXPECT_EQ(ListLines(first.Pixnab({"-l"}).out), lines);

  Model second({"--toplevels=ext", "xterm|beta renamed||id-b", "foot|alpha||id-new",
                "foot|alpha again||id-a"});
  ASSERT_TRUE(second.Ready());
  auto again = ListLines(second.Pixnab({"-l"}).out);
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(IdOfTitle(again, "alpha again"), IdOfTitle(lines, "alpha"));
  EXPECT_EQ(IdOfTitle(again, "beta renamed"), IdOfTitle(lines, "beta"));
  EXPECT_NE(IdOfTitle(again, "alpha"), IdOfTitle(lines, "alpha"));
  // Found by ID and by title: the window is there, only its place is not told.
  struct Case {
    std::vector<std::string> args;
    std::string out, errors;
  } cases[] = {
      {{"-i", IdOfTitle(lines, "alpha")}, "", kNoPlaces},
      {{"-i", "renamed"}, "", kNoPlaces},
      {{"-i", IdOfTitle(lines, "bad?ti\xEF\xBF\xBDtle?[31m?tab")}, "\nNo valid ID...\n", ""},
      {{"-s", IdOfTitle(lines, "beta")}, "", kNoFront},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    RunResult found = second.Pixnab(c.args);
    EXPECT_EQ(found.exitCode, 0);
    EXPECT_EQ(found.out, c.out);
    EXPECT_EQ(found.errors, c.errors);
  }
  EXPECT_EQ(second.Requests(), std::vector<std::string>{});
}

// The list brings no window up and tells no place: -s, -m -s and -i say
// so in one line and ask the compositor nothing; where the compositor gives
// no window's own picture, a window's picture is not taken (no file),
// rather than one of whatever the screen shows there.
TEST(ListedToplevels, WhatTheListCantDoIsSaidAndNothingIsMadeUp) {
  const std::string noCapture = "pixnab: this compositor lets no program capture the screen\n";
  struct Case {
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {{"-s", "plain"}, kNoFront},
      {{"-m", "-s", "plain"}, kNoFront},
      {{"-s", "nothing"}, "pixnab: no single window matches 'nothing'; no window was shown\n"},
      {{"-i", "plain"}, kNoPlaces},
      {{"-o", "w.bmp", "plain"}, noCapture + kNoPlaces},
      {{"-m", "-o", "w.bmp", "other", "0", "0", "10", "10"}, noCapture + kNoPlaces},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Model model({"--toplevels=ext", "foot|plain|", "foot|other|"});
    ASSERT_TRUE(model.Ready());
    RunResult run = model.Pixnab(c.args);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(model.Requests(), std::vector<std::string>{});
    EXPECT_FALSE(support::FileExists(model.Path("w.bmp")));
  }
}

// What the tests' compositor shows of window `index` (its place on the
// command line) from (left, top) to (right, bottom).
Picture WindowArea(int index, int left, int top, int right, int bottom) {
  Picture expected;
  expected.width = right - left;
  expected.height = bottom - top;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) expected.pixels.push_back(model::WindowPixel(index, x, y));
  }
  return expected;
}

// pixnab run with `args` after "-o w.bmp" on a compositor of `arguments`:
// what it printed, what it asked of the compositor and the picture it
// wrote (none: 0 x 0).
struct Shot {
  bool ready = false;  // the compositor started
  RunResult run;
  std::vector<std::string> requests;
  bool written = false;
  Picture picture;
};

Shot Shoot(const std::vector<std::string>& arguments, const std::vector<std::string>& args) {
  Shot shot;
  Model model(arguments);
  shot.ready = model.Ready();
  if (!shot.ready) return shot;
  std::vector<std::string> all = {"-o", "w.bmp"};
  all.insert(all.end(), args.begin(), args.end());
  shot.run = model.Pixnab(all);
  shot.requests = model.Requests();
  shot.written = ReadBmp(model.Path("w.bmp"), shot.picture);
  return shot;
}

// `expected` 0 x 0: no file.
void ExpectPicture(const Shot& shot, const Picture& expected) {
  EXPECT_EQ(shot.written, expected.width != 0);
  EXPECT_EQ(shot.picture.width, expected.width);
  EXPECT_EQ(shot.picture.height, expected.height);
  EXPECT_TRUE(shot.picture.pixels == expected.pixels);
}

// Where the compositor gives a window's own picture (ext-image-copy-capture
// with its window sources), a window of the list is captured from it at
// by title and by ID, an area of it too, without asking for it to come up
// and without the line that it stayed behind; -m says it can't maximise.
TEST(ListedToplevels, AWindowIsCapturedFromItsOwnPicture) {
  const std::vector<std::string> arguments = {
      "--toplevels=ext", "--output=640,480,0,0", "--offer=ext-image-copy,ext-toplevel-source",
      "foot|plain||p", "foot|other||o"};
  std::string otherId;
  {
    Model model(arguments);
    ASSERT_TRUE(model.Ready());
    otherId = IdOfTitle(ListLines(model.Pixnab({"-l"}).out), "other");
  }
  ASSERT_NE(otherId, "");
  auto picture = WindowArea;
  struct Case {
    std::vector<std::string> args;
    std::string errors;
    Picture expected;
  } cases[] = {
      {{"plain"}, "", picture(0, 0, 0, 120, 80)},
      {{otherId}, "", picture(1, 0, 0, 120, 80)},
      {{"other", "10", "20", "50", "40"}, "", picture(1, 10, 20, 50, 40)},
      {{"-m", "plain"}, kNoFront, picture(0, 0, 0, 120, 80)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Shot shot = Shoot(arguments, c.args);
    ASSERT_TRUE(shot.ready);
    EXPECT_EQ(shot.run.exitCode, 0);
    EXPECT_EQ(shot.run.errors, c.errors);
    ExpectPicture(shot, c.expected);
  }
}

// Where the compositor offers both, wlr-foreign-toplevel-management serves:
// it knows which window is active and brings one up.
TEST(ListedToplevels, WlrServesWhereBothAreOffered) {
  Model model({"--toplevels=wlr,ext", "foot|terminal|a", "foot|plain|"});
  ASSERT_TRUE(model.Ready());
  auto lines = ListLines(model.Pixnab({"-l"}).out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].second, "terminal (*)");
  RunResult run = model.Pixnab({"-s", "plain"});
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(model.Requests(), std::vector<std::string>{"activate plain"});
}

// Where the compositor offers both lists and window pictures (labwc), wlr
// serves and brings the window up, and the picture is the window's own,
// through its twin on the ext list: the one alike in app_id and title. A
// window that has no single twin there (twins, one missing from the ext
// list, one whose title there is another) is not captured, with the line
// of a compositor that tells no places, and is not brought up. A minimised
// window is restored through wlr first; one that stays behind is captured
// without the line that the picture shows what covers it.
TEST(ListedToplevels, BesideWlrAWindowIsCapturedThroughItsTwin) {
  const std::vector<std::string> arguments = {
      "--toplevels=wlr,ext", "--output=640,480,0,0", "--offer=ext-image-copy,ext-toplevel-source",
      "foot|terminal|a",     "foot|plain|",          "foot|other|",
      "foot|twin|",          "foot|twin|",           "foot|lone|w",
      "foot|renamed|r",      "foot|mini|m",          "foot|stubborn|s"};
  std::vector<std::pair<std::string, std::string>> lines;
  {
    Model model(arguments);
    ASSERT_TRUE(model.Ready());
    lines = ListLines(model.Pixnab({"-l"}).out);
  }
  ASSERT_EQ(lines.size(), 9u);
  // wlr's IDs, made from app_id and title, below the ext list's.
  const std::string plainId = IdOfTitle(lines, "plain"), twinId = IdOfTitle(lines, "twin");
  EXPECT_LT(std::stoll(plainId), 1000000 + (int64_t{1} << 30));
  // The window's picture size is asked before it is brought up and again
  // for the capture.
  auto pictured = [](const std::string& title, std::vector<std::string> bringUp) {
    const std::string session = "ext session window " + title;
    bringUp.insert(bringUp.begin(), session);
    bringUp.push_back(session);
    bringUp.push_back("ext capture window " + title + " damage 0,0 120x80");
    return bringUp;
  };
  struct Case {
    std::vector<std::string> args;
    std::string errors;
    Picture expected;  // none: no file
    std::vector<std::string> requests;
  } cases[] = {
      {{"plain"}, "", WindowArea(1, 0, 0, 120, 80), pictured("plain", {"activate plain"})},
      {{plainId}, "", WindowArea(1, 0, 0, 120, 80), pictured("plain", {"activate plain"})},
      {{"other", "10", "20", "50", "40"}, "", WindowArea(2, 10, 20, 50, 40),
       pictured("other", {"activate other"})},
      {{"-m", "plain"}, "", WindowArea(1, 0, 0, 120, 80),
       pictured("plain", {"activate plain", "set_maximized plain"})},
      // A minimised window tells no picture size until it is restored.
      {{"mini"}, "", WindowArea(7, 0, 0, 120, 80),
       {"unset_minimized mini", "activate mini", "ext session window mini",
        "ext capture window mini damage 0,0 120x80"}},
      // One that stays behind shows itself in its own picture all the same.
      {{"stubborn"}, "", WindowArea(8, 0, 0, 120, 80), pictured("stubborn", {"activate stubborn"})},
      {{twinId}, kNoPlaces, {}, {}},
      {{"lone"}, kNoPlaces, {}, {}},
      {{"renamed"}, kNoPlaces, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    Shot shot = Shoot(arguments, c.args);
    ASSERT_TRUE(shot.ready);
    EXPECT_EQ(shot.run.exitCode, 0);
    EXPECT_EQ(shot.run.out, "");
    EXPECT_EQ(shot.run.errors, c.errors);
    EXPECT_EQ(shot.requests, c.requests);
    ExpectPicture(shot, c.expected);
  }
}

}  // namespace
}  // namespace wle2e
