// The stream sockets of the compositors' own channels (sway's IPC,
// Hyprland's): connected with a time limit, so that a compositor that stops
// answering can't hold the run, and written and read whole.
#pragma once

#include <cstddef>
#include <string>

namespace wayland {

// A connected socket to `path`, or -1.
int ConnectUnix(const std::string& path);
bool SendAll(int fd, const void* bytes, size_t size);
bool ReceiveAll(int fd, void* bytes, size_t size);
// Everything up to the end of the stream, at most `limit` bytes.
bool ReceiveToEnd(int fd, std::string& bytes, size_t limit);

}  // namespace wayland
