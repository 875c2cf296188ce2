#include "window_source.h"

#include "hyprland_ipc.h"
#include "sway_ipc.h"
#ifdef PIXNAB_HAVE_WLR_FOREIGN_TOPLEVEL
#include "foreign_toplevel.h"
#endif
#ifdef PIXNAB_HAVE_EXT_FOREIGN_TOPLEVEL_LIST
#include "ext-foreign-toplevel-list-v1-client-protocol.h"
#include "toplevel_list.h"
#include "toplevel_rules.h"
#include "wl_client.h"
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

#ifdef PIXNAB_HAVE_EXT_FOREIGN_TOPLEVEL_LIST
// A source without places serving beside the ext list (wlr's on labwc):
// its windows are pictured through their twins on the list.
const WindowSource* g_served = nullptr;
WindowSource g_paired;

std::vector<toplevel::Naming> Namings(const std::vector<View>& views) {
  std::vector<toplevel::Naming> namings;
  for (const View& view : views) namings.push_back({view.appId, view.title, view.id});
  return namings;
}

// The served list is read before the ext list and again after it: a title
// changed in between may have reached one list only, and then the window
// has no twin rather than perhaps another window's.
int64_t ListedTwin(int64_t id) {
  std::vector<View> served, listed, again;
  if (!g_served->read(served) || !toplevel_list::kSource.read(listed) || !g_served->read(again)) {
    return 0;
  }
  std::vector<toplevel::Naming> onList = Namings(listed);
  int64_t twin = toplevel::TwinOf(id, Namings(served), onList);
  return twin == toplevel::TwinOf(id, Namings(again), onList) ? twin : 0;
}

// The list is bound with the first picture asked for: a run that takes
// none costs no round trip for it.
ext_foreign_toplevel_handle_v1* TwinToplevel(int64_t id) {
  static const bool listed = toplevel_list::kSource.present();
  int64_t twin = listed ? ListedTwin(id) : 0;
  return twin != 0 ? toplevel_list::kSource.toplevel(twin) : nullptr;
}

const WindowSource* Paired(const WindowSource* source) {
  if (source->placed || source->toplevel != nullptr ||
      FindGlobal(ext_foreign_toplevel_list_v1_interface.name) == nullptr) {
    return source;
  }
  g_served = source;
  g_paired = *source;
  g_paired.toplevel = TwinToplevel;
  return &g_paired;
}
#else
const WindowSource* Paired(const WindowSource* source) { return source; }
#endif

const WindowSource* Choose() {
  for (const WindowSource* source : kSources) {
    if (source->present()) return Paired(source);
  }
  return nullptr;
}

}  // namespace

const WindowSource* Windows() {
  static const WindowSource* const chosen = Choose();
  return chosen;
}

}  // namespace wayland
