// The native pixnab on a compositor of the tests' own
// (helpers/toplevel_compositor) that offers only wlr-foreign-toplevel-
// management: what sway never sends, minimised and maximised windows, one
// that won't come to the front, hostile titles and state arrays. The
// compositor's journal shows what pixnab asked of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "model_session.h"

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

}  // namespace
}  // namespace wle2e
