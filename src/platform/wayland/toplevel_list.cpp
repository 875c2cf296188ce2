#include "toplevel_list.h"

#include <wayland-client.h>

#include "ext-foreign-toplevel-list-v1-client-protocol.h"
#include "toplevel_handles.h"
#include "wl_client.h"

namespace wayland {
namespace toplevel_list {

namespace {

struct Toplevel : toplevel::Handled {
  ext_foreign_toplevel_handle_v1* handle = nullptr;
};

ext_foreign_toplevel_list_v1* g_list = nullptr;
// Closed ones keep their handles: owned here, not by their proxies.
toplevel::Toplevels<Toplevel> g_toplevels{toplevel::NameListed};

Toplevel& Of(void* data) { return *static_cast<Toplevel*>(data); }

// The proxy stays for the run: a capture that was about to take the
// window still holds the handle, and the compositor answers it with no
// picture rather than the connection's end.
void HandleClosed(void* data, ext_foreign_toplevel_handle_v1*) { Of(data).closed = true; }

void HandleDone(void* data, ext_foreign_toplevel_handle_v1*) { g_toplevels.Describe(Of(data)); }

// Sent once, when the handle is made: a later one would be the
// compositor's fault, and the ID given stays.
void HandleIdentifier(void* data, ext_foreign_toplevel_handle_v1*, const char* identifier) {
  if (!Of(data).described) Of(data).identifier = identifier != nullptr ? identifier : "";
}

const ext_foreign_toplevel_handle_v1_listener kHandleListener = {
    HandleClosed, HandleDone, toplevel::HandleTitle<Toplevel>, toplevel::HandleAppId<Toplevel>,
    HandleIdentifier};

void ListToplevel(void*, ext_foreign_toplevel_list_v1*, ext_foreign_toplevel_handle_v1* handle) {
  Toplevel* toplevel = g_toplevels.Add();
  toplevel->handle = handle;
  ext_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, toplevel);
}
void ListFinished(void*, ext_foreign_toplevel_list_v1*) { g_list = nullptr; }

const ext_foreign_toplevel_list_v1_listener kListListener = {ListToplevel, ListFinished};

// Binds the list; the compositor then announces every toplevel with its
// details, which one round trip brings in.
bool Present() {
  if (C().display == nullptr) return false;
  g_list = static_cast<ext_foreign_toplevel_list_v1*>(
      BindGlobal(ext_foreign_toplevel_list_v1_interface, 1));
  if (g_list == nullptr) return false;
  ext_foreign_toplevel_list_v1_add_listener(g_list, &kListListener, nullptr);
  if (!Roundtrip()) return false;
  g_toplevels.NameFirst();
  return true;
}

// In the compositor's order: the list says nothing of focus or states.
// A window it lists counts as visible, as a minimised one does on Windows.
bool Read(std::vector<View>& views) {
  views.clear();
  if (!Roundtrip()) return false;
  for (const Toplevel* toplevel : g_toplevels.Listed()) {
    View view;
    view.id = toplevel->id;
    view.title = toplevel->title;
    view.appId = toplevel->appId;
    view.visible = true;
    views.push_back(view);
  }
  return true;
}

ext_foreign_toplevel_handle_v1* Handle(int64_t id) {
  Toplevel* toplevel = g_toplevels.Open(id);
  return toplevel != nullptr ? toplevel->handle : nullptr;
}

}  // namespace

const WindowSource kSource = {Present, Read, nullptr, nullptr, nullptr, false, Handle};

}  // namespace toplevel_list
}  // namespace wayland
