// libFuzzer over the reading of Hyprland's window list (j/clients) and
// active window (j/activewindow), which come from another process: any
// bytes must give a list or none, never a crash, and only windows that can
// be named again, each by an ID that a find acts on it alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/hyprland_ipc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  std::string active = wayland::hyprland::ParseActive(bytes, size);
  std::vector<wayland::View> views;
  if (!wayland::hyprland::ParseClients(bytes, size, active, views) && !views.empty()) {
    __builtin_trap();  // no list, no windows
  }
  for (const wayland::View& view : views) {
    if (view.id <= 0 || view.id > 0x3FFFFFFF) __builtin_trap();  // 1000000 + ID must be an ID
    // Every window listed is the one its ID finds, and no other is.
    std::string address = wayland::hyprland::ParseAddressOf(bytes, size, view.id);
    if (wayland::hyprland::IdOfAddress(address) != view.id) __builtin_trap();
    for (const wayland::View& other : views) {
      if (&other != &view && other.id == view.id) __builtin_trap();
    }
  }
  return 0;
}
