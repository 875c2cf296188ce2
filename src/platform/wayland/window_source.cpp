#include "window_source.h"

#include "hyprland_ipc.h"
#include "sway_ipc.h"
#ifdef PIXNAB_HAVE_WLR_FOREIGN_TOPLEVEL
#include "foreign_toplevel.h"
#endif

namespace wayland {

namespace {

// In order of preference: a compositor's own channel knows the most.
const WindowSource* const kSources[] = {
    &sway::kSource,
    &hyprland::kSource,
#ifdef PIXNAB_HAVE_WLR_FOREIGN_TOPLEVEL
    &foreign::kSource,
#endif
};

const WindowSource* Choose() {
  for (const WindowSource* source : kSources) {
    if (source->present()) return source;
  }
  return nullptr;
}

}  // namespace

const WindowSource* Windows() {
  static const WindowSource* const chosen = Choose();
  return chosen;
}

}  // namespace wayland
