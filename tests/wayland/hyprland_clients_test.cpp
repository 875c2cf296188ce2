// Hyprland's window list as the Wayland backend reads it (j/clients and
// j/activewindow, shaped as Hyprland's documentation shows them): the
// order, the focus, the special workspaces, the IDs made of addresses
// (and the ones two windows share, which name neither), and replies that are not what Hyprland sends (they are outside bytes).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/wayland/hyprland_ipc.h"

namespace {

using wayland::View;
using wayland::hyprland::IdOfAddress;
using wayland::hyprland::ParseActive;
using wayland::hyprland::ParseAddressOf;
using wayland::hyprland::ParseClients;

std::vector<std::string> Titles(const std::vector<View>& views) {
  std::vector<std::string> titles;
  for (const View& view : views) titles.push_back(view.title);
  return titles;
}

// A terminal, a browser focused last and fullscreen (Hyprland 0.41's
// true), a window on a special workspace, one not mapped, and a newer
// Hyprland's mode number for fullscreen; one behind its group's tab.
const char* const kClients = R"([
 {"address":"0x55d1c2a3b4e0","mapped":true,"hidden":false,"at":[10,50],"size":[940,1020],
  "workspace":{"id":1,"name":"1"},"floating":false,"fullscreen":0,"title":"shell","pid":4242,
  "focusHistoryID":1},
 {"address":"0x55d1c2a3c5f0","mapped":true,"hidden":false,"at":[0,0],"size":[1920,1080],
  "workspace":{"id":1,"name":"1"},"floating":false,"fullscreen":true,"title":"page","pid":4343,
  "focusHistoryID":0},
 {"address":"0x55d1c2a3d600","mapped":true,"hidden":false,"at":[100,100],"size":[600,400],
  "workspace":{"id":-98,"name":"special:magic"},"floating":true,"fullscreen":0,"title":"volume",
  "focusHistoryID":2},
 {"address":"0x55d1c2a3e710","mapped":false,"hidden":false,"at":[0,0],"size":[0,0],
  "workspace":{"id":2,"name":"2"},"fullscreen":2,"title":"unmapped","focusHistoryID":3},
 {"address":"0x55d1c2a3f820","mapped":true,"hidden":true,"at":[10,50],"size":[940,1020],
  "workspace":{"id":1,"name":"1"},"fullscreen":0,"title":"tab","focusHistoryID":4}
])";

TEST(HyprlandClients, WindowsInFocusOrderWithTheirState) {
  std::vector<View> views;
  const char* reply = R"({"address":"0x55d1c2a3c5f0","title":"page"})";
  std::string active = ParseActive(reply, strlen(reply));
  ASSERT_EQ(active, "0x55d1c2a3c5f0");
  ASSERT_TRUE(ParseClients(kClients, strlen(kClients), active, views));
  ASSERT_EQ(Titles(views), (std::vector<std::string>{"page", "shell", "volume", "unmapped", "tab"}));
  const View &page = views[0], &shell = views[1], &volume = views[2], &unmapped = views[3];
  EXPECT_TRUE(page.focused);
  EXPECT_FALSE(shell.focused);
  EXPECT_TRUE(page.fullscreen);
  EXPECT_FALSE(shell.fullscreen);
  EXPECT_TRUE(unmapped.fullscreen);
  EXPECT_EQ(shell.x, 10);
  EXPECT_EQ(shell.y, 50);
  EXPECT_EQ(shell.width, 940);
  EXPECT_EQ(shell.height, 1020);
  EXPECT_EQ(shell.pid, 4242);
  EXPECT_TRUE(shell.visible);
  // A special workspace is Hyprland's scratchpad: minimised, there to be
  // found and shown again.
  EXPECT_TRUE(volume.hidden);
  EXPECT_TRUE(volume.visible);
  EXPECT_FALSE(unmapped.visible);
  EXPECT_FALSE(unmapped.hidden);
  EXPECT_TRUE(views[4].visible);
  EXPECT_FALSE(views[4].hidden);
  EXPECT_EQ(shell.id, IdOfAddress("0x55d1c2a3b4e0"));
  EXPECT_NE(shell.id, page.id);
}

TEST(HyprlandClients, IdsFromAddresses) {
  struct Case {
    const char* address;
    int64_t id;
  } cases[] = {
      {"0x55d1c2a3b4e0", (0x55d1c2a3b4e0 >> 4) & 0x3FFFFFFF},
      {"0x10", 1},
      {"0xffffffffffffffff", 0x3FFFFFFF},  // still an ID below 2^31 with the base added
      {"0x", 0},
      {"55d1c2a3b4e0", 0},
      {"0x12zz", 0},
      {"0x0", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(IdOfAddress(c.address), c.id);
  }
}

// The ID keeps bits 4 to 33 of the address: 0x10 and 0x400000010 both give
// ID 1. Neither is listed nor found by it, whatever the order; the others
// are.
TEST(HyprlandClients, AnIdTwoWindowsShareNamesNeither) {
  struct Case {
    const char* clients;
    std::vector<std::string> titles;
    int64_t id;
    const char* address;  // what a find by `id` acts on; "" for none
  } cases[] = {
      {R"([{"address":"0x10","title":"a"},{"address":"0x400000010","title":"b"},
           {"address":"0x20","title":"c"}])",
       {"c"}, 1, ""},
      {R"([{"address":"0x20","title":"c"},{"address":"0x400000010","title":"b"},
           {"address":"0x10","title":"a"}])",
       {"c"}, 1, ""},
      {R"([{"address":"0x10","title":"a"},{"address":"0x400000010","title":"b"},
           {"address":"0x20","title":"c"}])",
       {"c"}, 2, "0x20"},
      // One address twice is no window to act on either.
      {R"([{"address":"0x30","title":"d"},{"address":"0x30","title":"e"}])", {}, 3, ""},
      // Alone, either of them is found by it.
      {R"([{"address":"0x400000010","title":"b"},{"address":"0x20","title":"c"}])",
       {"b", "c"}, 1, "0x400000010"},
      // A member that is no window counts for no ID.
      {R"([{"title":"x"},5,{"address":"0x10","title":"a"}])", {"a"}, 1, "0x10"},
      {R"([{"address":"0x10","title":"a"}])", {"a"}, 4, ""},
      {"nope", {}, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clients);
    std::vector<View> views;
    ParseClients(c.clients, strlen(c.clients), "", views);
    EXPECT_EQ(Titles(views), c.titles);
    EXPECT_EQ(ParseAddressOf(c.clients, strlen(c.clients), c.id), c.address);
  }
  EXPECT_EQ(IdOfAddress("0x400000010"), IdOfAddress("0x10"));
}

TEST(HyprlandClients, RepliesThatAreNotHyprlandsGiveNothingOrWhatTheyHold) {
  struct Case {
    const char* clients;
    bool parsed;
    std::vector<std::string> titles;
  } cases[] = {
      {"", false, {}},
      {"{}", false, {}},
      {"[", false, {}},
      {"unknown request", false, {}},
      {"[]", true, {}},
      // No address we could name again: left out.
      {R"([{"title":"a"},{"address":7,"title":"b"},{"address":"0x20","title":"c"}])", true, {"c"}},
      // Members of the wrong type read as missing; no history goes last.
      {R"([{"address":"0x30","title":1,"at":"x","size":[1],"focusHistoryID":"0"},
           {"address":"0x40","title":"d","at":[1,2,3],"focusHistoryID":0},5,null])",
       true, {"d", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clients);
    std::vector<View> views;
    EXPECT_EQ(ParseClients(c.clients, strlen(c.clients), "", views), c.parsed);
    EXPECT_EQ(Titles(views), c.titles);
  }
  for (const char* active : {"{}", "", "[]", R"({"address":5})", "nope"}) {
    EXPECT_EQ(ParseActive(active, strlen(active)), "") << active;
  }
}

}  // namespace
