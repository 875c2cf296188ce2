// A compositor of the tests' own that offers a seat and
// wlr-foreign-toplevel-management (or, on request, ext-foreign-toplevel-list
// instead or as well) and nothing else, with the toplevels its
// command line describes: what sway never sends (minimised and maximised
// windows, one that won't come to the front, hostile titles and state
// arrays) for the cases to give pixnab. Like wlroots it announces the
// newest toplevel first and sends changed states when idle. It writes
// "ready" and then every request it gets to its journal, a line each.
//
// With options (model.h) it has outputs too, and the capture protocols
// with pictures of its own (model_*.cpp).
//
// Usage: toplevel_compositor SOCKET JOURNAL [OPTION | TOPLEVEL]...
//   SOCKET is made in XDG_RUNTIME_DIR. TOPLEVEL is app_id|title|flags, the
//   flags any of: a active, m minimised, M maximised, s stubborn (ignores
//   activation), h hostile (its state array also holds an unknown state and
//   three stray bytes), c closed (closed as soon as it is announced), w on
//   wlr's list only (not on the ext list), r renamed on the ext list only
//   (" again" after its title there, a change that reached one list); and
//   after one more | its ext identifier (else "toplevel-N", N its place on
//   the command line). --toplevels names the protocols offered (wlr); the
//   ext list's windows have pictures of 120 x 80 (model::WindowPicture).
#include <wayland-server.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model.h"
#include "wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"
#include "ext-foreign-toplevel-list-v1-server-protocol.h"

namespace {

struct Toplevel {
  std::string appId, title, identifier;
  bool active = false, minimized = false, maximized = false, fullscreen = false;
  bool stubborn = false, hostile = false, closes = false;
  bool wlrOnly = false, renamedOnExt = false;
  std::vector<wl_resource*> handles;
  bool pending = false;  // a state to send when idle
};

wl_display* g_display = nullptr;
FILE* g_journal = nullptr;
std::vector<Toplevel*> g_toplevels;  // the oldest first
bool g_offerWlr = true, g_offerExt = false;
constexpr int32_t kWindowWidth = 120, kWindowHeight = 80;

void Journal(const char* request, const Toplevel& toplevel) {
  fprintf(g_journal, "%s %s\n", request, toplevel.title.c_str());
  fflush(g_journal);
}

void SendState(Toplevel& toplevel, wl_resource* handle) {
  wl_array states;
  wl_array_init(&states);
  auto add = [&](uint32_t value) {
    memcpy(wl_array_add(&states, sizeof value), &value, sizeof value);
  };
  if (toplevel.maximized) add(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED);
  if (toplevel.minimized) add(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED);
  if (toplevel.active) add(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED);
  if (toplevel.fullscreen) add(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN);
  if (toplevel.hostile) {
    add(99);
    memset(wl_array_add(&states, 3), 2, 3);
  }
  zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
  zwlr_foreign_toplevel_handle_v1_send_done(handle);
  wl_array_release(&states);
}

void SendPending(void*) {
  for (Toplevel* toplevel : g_toplevels) {
    if (!toplevel->pending) continue;
    toplevel->pending = false;
    for (wl_resource* handle : toplevel->handles) SendState(*toplevel, handle);
  }
}

void Changed(Toplevel& toplevel) {
  toplevel.pending = true;
  wl_event_loop_add_idle(wl_display_get_event_loop(g_display), SendPending, nullptr);
}

Toplevel& Of(wl_resource* handle) {
  return *static_cast<Toplevel*>(wl_resource_get_user_data(handle));
}

void SetMaximized(wl_client*, wl_resource* handle) {
  Journal("set_maximized", Of(handle));
  Of(handle).maximized = true;
  Changed(Of(handle));
}
void UnsetMaximized(wl_client*, wl_resource* handle) {
  Journal("unset_maximized", Of(handle));
  Of(handle).maximized = false;
  Changed(Of(handle));
}
void SetMinimized(wl_client*, wl_resource* handle) { Journal("set_minimized", Of(handle)); }
void UnsetMinimized(wl_client*, wl_resource* handle) {
  Journal("unset_minimized", Of(handle));
  Of(handle).minimized = false;
  Changed(Of(handle));
}

// Activation leaves a minimised window minimised: the program has to ask
// for it to be restored.
void Activate(wl_client*, wl_resource* handle, wl_resource*) {
  Toplevel& target = Of(handle);
  Journal("activate", target);
  if (target.stubborn) return;
  for (Toplevel* toplevel : g_toplevels) {
    if (toplevel->active == (toplevel == &target)) continue;
    toplevel->active = toplevel == &target;
    Changed(*toplevel);
  }
}

void Close(wl_client*, wl_resource* handle) { Journal("close", Of(handle)); }
void SetRectangle(wl_client*, wl_resource*, wl_resource*, int32_t, int32_t, int32_t, int32_t) {}
void Destroy(wl_client*, wl_resource* handle) { wl_resource_destroy(handle); }
void SetFullscreen(wl_client*, wl_resource* handle, wl_resource*) {
  Journal("set_fullscreen", Of(handle));
  Of(handle).fullscreen = true;
  Changed(Of(handle));
}
void UnsetFullscreen(wl_client*, wl_resource* handle) {
  Journal("unset_fullscreen", Of(handle));
  Of(handle).fullscreen = false;
  Changed(Of(handle));
}

const struct zwlr_foreign_toplevel_handle_v1_interface kHandle = {
    SetMaximized, UnsetMaximized, SetMinimized,  UnsetMinimized, Activate,
    Close,        SetRectangle,   Destroy,       SetFullscreen,  UnsetFullscreen};

void HandleGone(wl_resource* handle) {
  std::vector<wl_resource*>& handles = Of(handle).handles;
  for (size_t i = 0; i < handles.size(); ++i) {
    if (handles[i] == handle) handles.erase(handles.begin() + static_cast<long>(i));
  }
}

void Stop(wl_client*, wl_resource* manager) {
  zwlr_foreign_toplevel_manager_v1_send_finished(manager);
}
const struct zwlr_foreign_toplevel_manager_v1_interface kManager = {Stop};

void BindManager(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* manager =
      wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface, version, id);
  wl_resource_set_implementation(manager, &kManager, nullptr, nullptr);
  for (auto it = g_toplevels.rbegin(); it != g_toplevels.rend(); ++it) {
    Toplevel& toplevel = **it;
    wl_resource* handle =
        wl_resource_create(client, &zwlr_foreign_toplevel_handle_v1_interface, version, 0);
    wl_resource_set_implementation(handle, &kHandle, &toplevel, HandleGone);
    toplevel.handles.push_back(handle);
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
    zwlr_foreign_toplevel_handle_v1_send_title(handle, toplevel.title.c_str());
    zwlr_foreign_toplevel_handle_v1_send_app_id(handle, toplevel.appId.c_str());
    SendState(toplevel, handle);
    if (toplevel.closes) zwlr_foreign_toplevel_handle_v1_send_closed(handle);
  }
}

// The ext list: the same toplevels, with no requests to journal but the
// list's own.
void Forget(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
const struct ext_foreign_toplevel_handle_v1_interface kListed = {Forget};

void StopList(wl_client*, wl_resource* list) {
  fputs("stop\n", g_journal);
  fflush(g_journal);
  ext_foreign_toplevel_list_v1_send_finished(list);
}
const struct ext_foreign_toplevel_list_v1_interface kList = {StopList, Forget};

void BindList(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* list = wl_resource_create(client, &ext_foreign_toplevel_list_v1_interface, version, id);
  wl_resource_set_implementation(list, &kList, nullptr, nullptr);
  for (auto it = g_toplevels.rbegin(); it != g_toplevels.rend(); ++it) {
    Toplevel& toplevel = **it;
    if (toplevel.wlrOnly) continue;
    wl_resource* handle =
        wl_resource_create(client, &ext_foreign_toplevel_handle_v1_interface, version, 0);
    wl_resource_set_implementation(handle, &kListed, &toplevel, nullptr);
    ext_foreign_toplevel_list_v1_send_toplevel(list, handle);
    ext_foreign_toplevel_handle_v1_send_identifier(handle, toplevel.identifier.c_str());
    const std::string title = toplevel.renamedOnExt ? toplevel.title + " again" : toplevel.title;
    ext_foreign_toplevel_handle_v1_send_title(handle, title.c_str());
    ext_foreign_toplevel_handle_v1_send_app_id(handle, toplevel.appId.c_str());
    ext_foreign_toplevel_handle_v1_send_done(handle);
    if (toplevel.closes) ext_foreign_toplevel_handle_v1_send_closed(handle);
  }
}

void GetDevice(wl_client*, wl_resource*, uint32_t) {}
void Release(wl_client*, wl_resource* seat) { wl_resource_destroy(seat); }
const struct wl_seat_interface kSeat = {GetDevice, GetDevice, GetDevice, Release};

void BindSeat(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* seat = wl_resource_create(client, &wl_seat_interface, version, id);
  wl_resource_set_implementation(seat, &kSeat, nullptr, nullptr);
  wl_seat_send_capabilities(seat, 0);
}

bool ReadToplevel(const std::string& text, int place, Toplevel& toplevel) {
  size_t first = text.find('|'), second = text.find('|', first + 1);
  if (first == std::string::npos || second == std::string::npos) return false;
  size_t third = text.find('|', second + 1);
  toplevel.appId = text.substr(0, first);
  toplevel.title = text.substr(first + 1, second - first - 1);
  const std::string flags = text.substr(second + 1, third - second - 1);
  toplevel.identifier =
      third != std::string::npos ? text.substr(third + 1) : "toplevel-" + std::to_string(place);
  toplevel.closes = flags.find('c') != std::string::npos;
  toplevel.active = flags.find('a') != std::string::npos;
  toplevel.minimized = flags.find('m') != std::string::npos;
  toplevel.maximized = flags.find('M') != std::string::npos;
  toplevel.stubborn = flags.find('s') != std::string::npos;
  toplevel.hostile = flags.find('h') != std::string::npos;
  toplevel.wlrOnly = flags.find('w') != std::string::npos;
  toplevel.renamedOnExt = flags.find('r') != std::string::npos;
  return true;
}

bool ReadProtocols(const std::string& arg) {
  const std::string option = "--toplevels=";
  if (arg.compare(0, option.size(), option) != 0) return false;
  const std::string names = "," + arg.substr(option.size()) + ",";
  g_offerWlr = names.find(",wlr,") != std::string::npos;
  g_offerExt = names.find(",ext,") != std::string::npos;
  return true;
}

}  // namespace

namespace model {

void Note(const std::string& line) {
  fprintf(g_journal, "%s\n", line.c_str());
  fflush(g_journal);
}

// Every window of the ext list is kWindowWidth x kWindowHeight, its
// picture the one of its place on the command line; a closed one has none.
bool WindowPicture(wl_resource* handle, int32_t& width, int32_t& height, int& index,
                   std::string& title) {
  if (handle == nullptr ||
      !wl_resource_instance_of(handle, &ext_foreign_toplevel_handle_v1_interface, &kListed)) {
    return false;
  }
  const Toplevel& toplevel = Of(handle);
  if (toplevel.closes) return false;
  width = kWindowWidth;
  height = kWindowHeight;
  index = static_cast<int>(std::find(g_toplevels.begin(), g_toplevels.end(), &toplevel) -
                           g_toplevels.begin());
  title = toplevel.title;
  return true;
}

void CloseWindow(wl_resource* handle) {
  Toplevel& toplevel = Of(handle);
  if (toplevel.closes) return;
  toplevel.closes = true;
  ext_foreign_toplevel_handle_v1_send_closed(handle);
}

}  // namespace model

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  for (int i = 3; i < argc; ++i) {
    bool valid = true;
    if (model::ReadOption(argv[i], valid)) {
      if (!valid) return 2;
      continue;
    }
    if (ReadProtocols(argv[i])) continue;
    Toplevel* toplevel = new Toplevel;
    if (!ReadToplevel(argv[i], i, *toplevel)) return 2;
    g_toplevels.push_back(toplevel);
  }
  g_journal = fopen(argv[2], "w");
  g_display = wl_display_create();
  if (g_journal == nullptr || g_display == nullptr ||
      wl_display_add_socket(g_display, argv[1]) != 0) {
    return 1;
  }
  wl_global_create(g_display, &wl_seat_interface, 1, nullptr, BindSeat);
  model::CreateGlobals(g_display);
  if (g_offerWlr) {
    wl_global_create(g_display, &zwlr_foreign_toplevel_manager_v1_interface, 3, nullptr,
                     BindManager);
  }
  if (g_offerExt) {
    wl_global_create(g_display, &ext_foreign_toplevel_list_v1_interface, 1, nullptr, BindList);
  }
  fputs("ready\n", g_journal);
  fflush(g_journal);
  wl_display_run(g_display);
  return 0;
}
