// The windows of Hyprland, through its request socket
// ($XDG_RUNTIME_DIR/hypr/$HYPRLAND_INSTANCE_SIGNATURE/.socket.sock, in
// /tmp/hypr/ for older Hyprlands): `j/clients` gives every window with
// its address, title, rectangle, process and focus history,
// `j/activewindow` the one with the input, and `dispatch` commands focus
// or fullscreen one of them. Hyprland answers one request per connection
// and holds its other work while one is open, so each is opened, asked and
// closed at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "window_source.h"

namespace wayland {
namespace hyprland {

// A window's ID from its address: 30 bits past the 16-byte alignment of
// Hyprland's window objects, so that 1000000 plus it fits a window ID.
int64_t IdOfAddress(const std::string& address);

// The windows of a `j/clients` reply, the most recently focused first; the
// one whose address `active` names (from `j/activewindow`) is focused.
// Windows whose ID another one of the reply shares are left out: a find by
// that ID finds none. False when the reply is no list of windows.
bool ParseClients(const char* bytes, size_t size, const std::string& active,
                  std::vector<View>& views);
// The address of the window with this ID in a `j/clients` reply, for the
// dispatchers; empty when no window, or more than one, has it.
std::string ParseAddressOf(const char* bytes, size_t size, int64_t id);
// The address in a `j/activewindow` reply; empty when none has the input.
std::string ParseActive(const char* bytes, size_t size);

// The windows as a source (window_source.h): focus and fullscreen by
// address; what the special workspaces hold counts as minimised.
extern const WindowSource kSource;

}  // namespace hyprland
}  // namespace wayland
