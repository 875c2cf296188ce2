// The windows of sway, through its IPC socket (SWAYSOCK): get_tree gives
// every window with its ID (con_id), title, rectangle and focus; commands
// focus, show and fullscreen one of them. Sway tells this to any program of
// the user's, unlike the Wayland protocols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "window_source.h"

namespace wayland {
namespace sway {

// Hidden is in the scratchpad: sway's minimised.
using View = wayland::View;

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

// The windows as a source (window_source.h): focus, show and fullscreen
// by con_id.
extern const WindowSource kSource;

}  // namespace sway
}  // namespace wayland
