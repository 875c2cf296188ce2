#include "foreign_toplevel.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "toplevel_rules.h"
#include "wl_client.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace wayland {
namespace foreign {

namespace {

struct Toplevel : toplevel::Naming {
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  // What the events since the last done said; done makes it current.
  std::string nextTitle, nextAppId;
  unsigned nextStates = 0;
  unsigned states = 0;
  bool described = false;  // a done has come
  bool closed = false;
  uint64_t activatedAt = 0;  // when this run last saw it become active
};

zwlr_foreign_toplevel_manager_v1* g_manager = nullptr;
wl_seat* g_seat = nullptr;
// In the compositor's order; closed ones stay, so that their IDs are not
// given to another window in this run; owned here, since a closed one has
// no proxy left to hold it.
std::vector<std::unique_ptr<Toplevel>> g_toplevels;
bool g_named = false;  // the first toplevels have their IDs
uint64_t g_activations = 0;

void NameAll() {
  std::vector<toplevel::Naming*> named;
  for (const auto& toplevel : g_toplevels) {
    if (toplevel->described) named.push_back(toplevel.get());
  }
  toplevel::Name(named);
}

void HandleTitle(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
  static_cast<Toplevel*>(data)->nextTitle = title != nullptr ? title : "";
}
void HandleAppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
  static_cast<Toplevel*>(data)->nextAppId = appId != nullptr ? appId : "";
}
void HandleOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
void HandleState(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* state) {
  static_cast<Toplevel*>(data)->nextStates =
      state != nullptr ? toplevel::ParseStates(state->data, state->size) : 0;
}

void HandleDone(void* data, zwlr_foreign_toplevel_handle_v1*) {
  Toplevel* toplevel = static_cast<Toplevel*>(data);
  bool activated = (toplevel->nextStates & ~toplevel->states & toplevel::kActivated) != 0;
  if (activated) toplevel->activatedAt = ++g_activations;
  // The ID was made from the title it had when first seen, and stays.
  toplevel->title = toplevel->nextTitle;
  toplevel->appId = toplevel->nextAppId;
  toplevel->states = toplevel->nextStates;
  toplevel->described = true;
  if (g_named) NameAll();
}

void HandleClosed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
  static_cast<Toplevel*>(data)->closed = true;
  zwlr_foreign_toplevel_handle_v1_destroy(handle);
  static_cast<Toplevel*>(data)->handle = nullptr;
}
void HandleParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

const zwlr_foreign_toplevel_handle_v1_listener kHandleListener = {
    HandleTitle, HandleAppId, HandleOutput, HandleOutput, HandleState,
    HandleDone,  HandleClosed, HandleParent};

void ManagerToplevel(void*, zwlr_foreign_toplevel_manager_v1*,
                     zwlr_foreign_toplevel_handle_v1* handle) {
  Toplevel* toplevel = new Toplevel;
  toplevel->handle = handle;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, toplevel);
  g_toplevels.emplace_back(toplevel);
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
  g_named = true;
  NameAll();
  return true;
}

Toplevel* Find(int64_t id) {
  for (const auto& toplevel : g_toplevels) {
    if (toplevel->id == id && !toplevel->closed) return toplevel.get();
  }
  return nullptr;
}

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
  std::vector<const Toplevel*> open;
  for (const auto& toplevel : g_toplevels) {
    if (!toplevel->closed && toplevel->described) open.push_back(toplevel.get());
  }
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
