#include "toplevel_list.h"

#include <wayland-client.h>

#include <memory>

#include "ext-foreign-toplevel-list-v1-client-protocol.h"
#include "toplevel_rules.h"
#include "wl_client.h"

namespace wayland {
namespace toplevel_list {

namespace {

struct Toplevel : toplevel::Naming {
  ext_foreign_toplevel_handle_v1* handle = nullptr;
  // What the events since the last done said; done makes it current.
  std::string nextTitle, nextAppId;
  bool described = false;  // a done has come
  bool closed = false;
};

ext_foreign_toplevel_list_v1* g_list = nullptr;
// In the compositor's order; closed ones stay, so that their IDs are not
// given to another window in this run; owned here, not by their proxies.
std::vector<std::unique_ptr<Toplevel>> g_toplevels;
bool g_named = false;  // the first toplevels have their IDs

void NameAll() {
  std::vector<toplevel::Naming*> named;
  for (const auto& toplevel : g_toplevels) {
    if (toplevel->described) named.push_back(toplevel.get());
  }
  toplevel::NameListed(named);
}

Toplevel& Of(void* data) { return *static_cast<Toplevel*>(data); }

// The proxy stays for the run: a capture that was about to take the
// window still holds the handle, and the compositor answers it with no
// picture rather than the connection's end.
void HandleClosed(void* data, ext_foreign_toplevel_handle_v1*) { Of(data).closed = true; }

// The ID is made at the first done and stays.
void HandleDone(void* data, ext_foreign_toplevel_handle_v1*) {
  Of(data).title = Of(data).nextTitle;
  Of(data).appId = Of(data).nextAppId;
  Of(data).described = true;
  if (g_named) NameAll();
}

void HandleTitle(void* data, ext_foreign_toplevel_handle_v1*, const char* title) {
  Of(data).nextTitle = title != nullptr ? title : "";
}
void HandleAppId(void* data, ext_foreign_toplevel_handle_v1*, const char* appId) {
  Of(data).nextAppId = appId != nullptr ? appId : "";
}
// Sent once, when the handle is made: a later one would be the
// compositor's fault, and the ID given stays.
void HandleIdentifier(void* data, ext_foreign_toplevel_handle_v1*, const char* identifier) {
  if (!Of(data).described) Of(data).identifier = identifier != nullptr ? identifier : "";
}

const ext_foreign_toplevel_handle_v1_listener kHandleListener = {
    HandleClosed, HandleDone, HandleTitle, HandleAppId, HandleIdentifier};

void ListToplevel(void*, ext_foreign_toplevel_list_v1*, ext_foreign_toplevel_handle_v1* handle) {
  Toplevel* toplevel = new Toplevel;
  toplevel->handle = handle;
  ext_foreign_toplevel_handle_v1_add_listener(handle, &kHandleListener, toplevel);
  g_toplevels.emplace_back(toplevel);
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
  g_named = true;
  NameAll();
  return true;
}

// In the compositor's order: the list says nothing of focus or states.
// A window it lists counts as visible, as a minimised one does on Windows.
bool Read(std::vector<View>& views) {
  views.clear();
  if (!Roundtrip()) return false;
  for (const auto& toplevel : g_toplevels) {
    if (toplevel->closed || !toplevel->described) continue;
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
  for (const auto& toplevel : g_toplevels) {
    if (toplevel->id == id && !toplevel->closed) return toplevel->handle;
  }
  return nullptr;
}

}  // namespace

const WindowSource kSource = {Present, Read, nullptr, nullptr, nullptr, false, Handle};

}  // namespace toplevel_list
}  // namespace wayland
