#include "foreign_toplevel.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "toplevel_handles.h"
#include "wl_client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace wayland {
namespace foreign {

namespace {

struct Toplevel : toplevel::Handled {
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  unsigned nextStates = 0;
  unsigned states = 0;
  uint64_t activatedAt = 0;  // when this run last saw it become active
};

zwlr_foreign_toplevel_manager_v1* g_manager = nullptr;
wl_seat* g_seat = nullptr;
// Owned here, since a closed one has no proxy left to hold it.
toplevel::Toplevels<Toplevel> g_toplevels{toplevel::Name};
uint64_t g_activations = 0;

void HandleOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void HandleState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* state) {
  static_cast<Toplevel*>(data)->nextStates =
      state != nullptr ? toplevel::ParseStates(state->data, state->size) : 0;
}

void HandleDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
  Toplevel* toplevel = static_cast<Toplevel*>(data);
  bool activated = (toplevel->nextStates & ~toplevel->states & toplevel::kActivated) != 0;
  if (activated) toplevel->activatedAt = ++g_activations;
  toplevel->states = toplevel->nextStates;
  g_toplevels.Describe(*toplevel);
}

void HandleClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
  static_cast<Toplevel*>(data)->closed = true;
  zwlr_foreign_toplevel_handle_v1_destroy(handle);
  static_cast<Toplevel*>(data)->handle = nullptr;
}
void HandleParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    toplevel::HandleTitle<Toplevel>,
    toplevel::HandleAppId<Toplevel>,
    HandleOutput,
    HandleOutput,
    HandleState,
    HandleDone,
    HandleClosed,
    HandleParent};

void ManagerToplevel(void*, zwlr_foreign_toplevel_manager_v1*,
                     zwlr_foreign_toplevel_handle_v1* handle) {
  Toplevel* toplevel = g_toplevels.Add();
  toplevel->handle = handle;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, toplevel);
}
void ManagerFinished(void*, zwlr_foreign_toplevel_manager_v1*) { g_manager = nullptr; }

const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {ManagerToplevel,
                                                                    ManagerFinished};

template <typename T>
T* Bind(const wl_interface& interface, uint32_t highest) {
  return static_cast<T*>(BindGlobal(interface, highest));
}

// Binds the manager; the compositor then announces every toplevel with
// its details, which one round trip brings in.
bool Present() {
  if (C().display == nullptr) return false;
  g_manager = Bind<zwlr_foreign_toplevel_manager_v1>(zwlr_foreign_toplevel_manager_v1_interface, 3);
  if (g_manager == nullptr) return false;
  zwlr_foreign_toplevel_manager_v1_add_listener(g_manager, &kManagerListener, nullptr);
  g_seat = Bind<wl_seat>(wl_seat_interface, 1);
  if (!Roundtrip()) return false;
  g_toplevels.NameFirst();
  return true;
}

Toplevel* Find(int64_t id) { return g_toplevels.Open(id); }

View ViewOf(const Toplevel& toplevel) {
  View view;
  view.id = toplevel.id;
  view.title = toplevel.title;
  view.appId = toplevel.appId;
  // A minimised window is still one of the desktop's, as on Windows.
  view.visible = true;
  view.focused = (toplevel.states & toplevel::kActivated) != 0;
  view.hidden = (toplevel.states & toplevel::kMinimized) != 0;
  view.fullscreen = (toplevel.states & (toplevel::kMaximized | toplevel::kFullscreen)) != 0;
  return view;
}

// The active one first, then the ones this run saw active, the latest
// first, then the rest in the compositor's order.
bool Read(std::vector<View>& views) {
  views.clear();
  if (!Roundtrip()) return false;
  std::vector<const Toplevel*> open = g_toplevels.Listed();
  std::stable_sort(open.begin(), open.end(), [](const Toplevel* a, const Toplevel* b) {
    bool aActive = (a->states & toplevel::kActivated) != 0;
    bool bActive = (b->states & toplevel::kActivated) != 0;
    if (aActive != bActive) return aActive;
    return a->activatedAt > b->activatedAt;
  });
  for (const Toplevel* toplevel : open) views.push_back(ViewOf(*toplevel));
  return true;
}

bool Activate(int64_t id) {
  Toplevel* toplevel = Find(id);
  if (toplevel == nullptr || g_seat == nullptr) return false;
  zwlr_foreign_toplevel_handle_v1_activate(toplevel->handle, g_seat);
  return Roundtrip();
}

bool IsMaximized(int64_t id) {
  Toplevel* toplevel = Find(id);
  return toplevel != nullptr &&
         (toplevel->states & (toplevel::kMaximized | toplevel::kFullscreen)) != 0;
}

// A compositor without a maximised state (sway) ignores the request:
// fullscreen is the nearest. One that maximises says so in the events of
// the request's round trip (wlroots sends them when idle, in the same
// dispatch).
bool Maximize(int64_t id) {
  Toplevel* toplevel = Find(id);
  if (toplevel == nullptr) return false;
  zwlr_foreign_toplevel_handle_v1_set_maximized(toplevel->handle);
  if (!Roundtrip()) return false;
  toplevel = Find(id);
  if (toplevel == nullptr || IsMaximized(id)) return toplevel != nullptr;
  if (zwlr_foreign_toplevel_handle_v1_get_version(toplevel->handle) <
      ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_SET_FULLSCREEN_SINCE_VERSION) {
    return false;
  }
  zwlr_foreign_toplevel_handle_v1_set_fullscreen(toplevel->handle, nullptr);
  return Roundtrip();
}

bool Unhide(int64_t id) {
  Toplevel* toplevel = Find(id);
  if (toplevel == nullptr) return false;
  zwlr_foreign_toplevel_handle_v1_unset_minimized(toplevel->handle);
  return Roundtrip();
}

}  // namespace

const WindowSource kSource = {Present, Read, Activate, Maximize, Unhide, false, nullptr};

}  // namespace foreign
}  // namespace wayland
