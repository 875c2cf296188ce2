// libFuzzer over the reading of sway's window tree (get_tree), which comes
// from another process: any bytes must give a tree or none, never a crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wayland/sway_ipc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<wayland::sway::View> views;
  if (!wayland::sway::ParseTree(reinterpret_cast<const char*>(data), size, views)) {
    if (!views.empty()) __builtin_trap();  // no tree, no windows
  }
  // Every window of the tree is one of the desktop's, also one behind a tab,
  // on another workspace or in the scratchpad (hidden: minimised).
  for (const wayland::sway::View& view : views) {
    if (!view.visible) __builtin_trap();
  }
  return 0;
}
