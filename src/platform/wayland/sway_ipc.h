// The windows of sway, through its IPC socket (SWAYSOCK): get_tree gives
// every window with its ID (con_id), title, rectangle and focus; commands
// focus, show and fullscreen one of them. Sway tells this to any program of
// the user's, unlike the Wayland protocols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wayland {
namespace sway {

struct View {
  int64_t id = 0;
  std::string title;
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool focused = false;
  bool hidden = false;  // in the scratchpad: sway's minimised
  bool fullscreen = false;
};

// The windows of a get_tree reply, the most recently focused first (sway's
// focus order stands for the stacking order); false when the reply is no
// tree.
bool ParseTree(const char* json, size_t size, std::vector<View>& views);

// Whether SWAYSOCK names a sway that answers; the connection stays open.
bool Available();
// The windows as sway has them now; false when sway does not answer.
bool ReadViews(std::vector<View>& views);
// Runs a sway command; true when sway reports success.
bool Command(const std::string& command);

}  // namespace sway
}  // namespace wayland
