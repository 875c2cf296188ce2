#include "window_source.h"

#include "hyprland_ipc.h"
#include "sway_ipc.h"
#ifdef PIXNAB_HAVE_WLR_FOREIGN_TOPLEVEL
#include "foreign_toplevel.h"
#endif
#ifdef PIXNAB_HAVE_EXT_FOREIGN_TOPLEVEL_LIST
#include "toplevel_list.h"
#endif

namespace wayland {

namespace {

// In order of preference: a compositor's own channel knows the most, and
// wlr-foreign-toplevel-management more than the ext list, which can bring
// no window up.
const WindowSource* const kSources[] = {
    &sway::kSource,
    &hyprland::kSource,
#ifdef PIXNAB_HAVE_WLR_FOREIGN_TOPLEVEL
    &foreign::kSource,
#endif
#ifdef PIXNAB_HAVE_EXT_FOREIGN_TOPLEVEL_LIST
    &toplevel_list::kSource,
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
