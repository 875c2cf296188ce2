// Sway's window tree as the Wayland backend reads it: which nodes are
// windows, their order, the scratchpad, and trees that are not what sway
// sends (the reply is outside bytes).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wayland/sway_ipc.h"

namespace {

using wayland::sway::ParseTree;
using wayland::sway::View;

std::vector<int64_t> Ids(const std::vector<View>& views) {
  std::vector<int64_t> ids;
  for (const View& view : views) ids.push_back(view.id);
  return ids;
}

// Two outputs; on the first a workspace with two windows, the fullscreen
// one focused after the floating window, the tiled one last; the
// scratchpad holds one.
const char* const kTree = R"({"id":1,"type":"root","focus":[3,10],"nodes":[
  {"id":10,"type":"output","name":"__i3","nodes":[{"id":11,"type":"workspace","name":"__i3_scratch",
    "floating_nodes":[{"id":12,"type":"floating_con","name":"hidden","rect":{"x":5,"y":6,"width":7,"height":8},
      "visible":false,"nodes":[]}]}]},
  {"id":3,"type":"output","name":"HEADLESS-1","focus":[4],"nodes":[
    {"id":4,"type":"workspace","name":"1","focus":[5,6,9],"nodes":[
      {"id":5,"type":"con","name":"first","rect":{"x":0,"y":0,"width":640,"height":720},"visible":true,"nodes":[]},
      {"id":6,"type":"con","name":"second","rect":{"x":640,"y":0,"width":640,"height":720},"visible":true,
       "focused":true,"fullscreen_mode":1,"pid":4242,"nodes":[]}],
     "floating_nodes":[{"id":9,"type":"floating_con","name":"float","rect":{"x":10,"y":20,"width":30,"height":40},
       "visible":true,"pid":"77","nodes":[]}]}]}]})";

// In the order sway draws them: fullscreen over floating over tiled,
// whatever was focused last.
TEST(SwayTree, WindowsInStackingOrderWithTheirState) {
  std::vector<View> views;
  ASSERT_TRUE(ParseTree(kTree, strlen(kTree), views));
  EXPECT_EQ(Ids(views), (std::vector<int64_t>{6, 9, 5, 12}));
  ASSERT_EQ(views.size(), 4u);
  EXPECT_EQ(views[0].title, "second");
  EXPECT_TRUE(views[0].focused);
  EXPECT_TRUE(views[0].fullscreen);
  EXPECT_EQ(views[0].x, 640);
  EXPECT_EQ(views[0].width, 640);
  EXPECT_FALSE(views[2].focused);
  // Sway's "visible" says only what is on screen now: a window in the
  // scratchpad is there, minimised.
  EXPECT_TRUE(views[3].hidden);
  EXPECT_TRUE(views[3].visible);
  EXPECT_FALSE(views[2].hidden);
  EXPECT_EQ(views[1].y, 20);
  EXPECT_EQ(views[1].height, 40);
  // The focus order stays known, for the console rule: the tiled window
  // was focused first.
  EXPECT_EQ(views[2].focusRank, 0);
  EXPECT_EQ(views[0].focusRank, 1);
  EXPECT_EQ(views[1].focusRank, 2);
  EXPECT_EQ(views[3].focusRank, 3);
  // The process, for the console rule; one of another type is unknown.
  EXPECT_EQ(views[0].pid, 4242);
  EXPECT_EQ(views[1].pid, 0);
  EXPECT_EQ(views[2].pid, 0);
}

TEST(SwayTree, TreesThatAreNotSwaysGiveNothingOrWhatTheyHold) {
  struct Case {
    const char* tree;
    bool parsed;
    std::vector<int64_t> ids;
  } cases[] = {
      {"", false, {}},
      {"[1,2]", false, {}},
      {"{\"id\":1", false, {}},
      {"{}", true, {}},
      // Members of the wrong type read as missing.
      {R"({"type":"root","nodes":[{"type":"con","id":"7","name":3,"rect":[]}]})", true, {0}},
      {R"({"type":"root","nodes":{"type":"con","id":7}})", true, {}},
      {R"({"type":"root","focus":["x",null,7],"nodes":[{"type":"con","id":7,"nodes":5}]})", true,
       {7}},
      // A container with children is no window, whatever its type says.
      {R"({"type":"con","id":2,"nodes":[{"type":"con","id":3}]})", true, {3}},
      // Numbers beyond 32 bits are clamped, not wrapped.
      {R"({"type":"con","id":9,"rect":{"x":99999999999,"y":-99999999999,"width":1,"height":1}})",
       true, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    std::vector<View> views;
    EXPECT_EQ(ParseTree(c.tree, strlen(c.tree), views), c.parsed);
    EXPECT_EQ(Ids(views), c.ids);
  }
  std::vector<View> clamped;
  const char* big = cases[8].tree;
  ASSERT_TRUE(ParseTree(big, strlen(big), clamped));
  EXPECT_EQ(clamped.at(0).x, INT32_MAX);
  EXPECT_EQ(clamped.at(0).y, INT32_MIN);
}

// A tree nested deeper than sway makes is walked only so far.
TEST(SwayTree, DeepNestingIsBounded) {
  std::string tree;
  for (int i = 0; i < 5000; ++i) tree += R"({"type":"con","id":1,"nodes":[)";
  tree += R"({"type":"con","id":2})";
  for (int i = 0; i < 5000; ++i) tree += "]}";
  std::vector<View> views;
  EXPECT_TRUE(ParseTree(tree.data(), tree.size(), views));
  EXPECT_TRUE(views.empty());
}

}  // namespace
