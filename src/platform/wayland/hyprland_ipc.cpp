#include "hyprland_ipc.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "json_fields.h"
#include "unix_socket.h"

namespace wayland {
namespace hyprland {

namespace {

using json::Flag;
using json::Integer;
using json::Json;
using json::Text;

// A window list larger than this is no answer we can use.
constexpr size_t kReplyLimit = 64u << 20;

// The request socket of the Hyprland in HYPRLAND_INSTANCE_SIGNATURE: the
// runtime folder's first, the older place in /tmp after it.
std::vector<std::string> SocketPaths() {
  const char* signature = getenv("HYPRLAND_INSTANCE_SIGNATURE");
  if (signature == nullptr || signature[0] == '\0' || strchr(signature, '/') != nullptr) return {};
  std::vector<std::string> paths;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    paths.push_back(std::string(runtime) + "/hypr/" + signature + "/.socket.sock");
  }
  paths.push_back(std::string("/tmp/hypr/") + signature + "/.socket.sock");
  return paths;
}

bool Request(const std::string& request, std::string& reply) {
  static const std::vector<std::string> paths = SocketPaths();
  for (const std::string& path : paths) {
    int fd = ConnectUnix(path);
    if (fd < 0) continue;
    bool answered =
        SendAll(fd, request.data(), request.size()) && ReceiveToEnd(fd, reply, kReplyLimit);
    close(fd);
    return answered;
  }
  return false;
}

// A pair of numbers, as "at" and "size" are; zeros otherwise.
void Pair(const Json& node, const char* key, int32_t& first, int32_t& second) {
  auto it = node.find(key);
  if (it == node.end() || !it->is_array() || it->size() != 2) return;
  if ((*it)[0].is_number_integer()) first = json::Clamp((*it)[0].get<int64_t>());
  if ((*it)[1].is_number_integer()) second = json::Clamp((*it)[1].get<int64_t>());
}

// Hyprland's special workspaces (a scratchpad) have negative IDs.
bool OnSpecialWorkspace(const Json& client) {
  auto it = client.find("workspace");
  return it != client.end() && it->is_object() &&
         (Integer(*it, "id") < 0 || Text(*it, "name").rfind("special", 0) == 0);
}

// "fullscreen" is true or false up to Hyprland 0.41, a mode number after.
bool Fullscreen(const Json& client) {
  return Flag(client, "fullscreen") || Integer(client, "fullscreen") != 0;
}

View ViewOf(const Json& client, const std::string& active) {
  View view;
  std::string address = Text(client, "address");
  view.id = IdOfAddress(address);
  view.title = Text(client, "title");
  Pair(client, "at", view.x, view.y);
  Pair(client, "size", view.width, view.height);
  view.hidden = OnSpecialWorkspace(client);
  // "hidden" is a window behind its group's tab: there to be found and
  // focused, as one on a special workspace (minimised) is.
  view.visible = Flag(client, "mapped");
  view.focused = !active.empty() && address == active;
  view.fullscreen = Fullscreen(client);
  view.pid = Integer(client, "pid");
  return view;
}

// How many of the clients have each ID. The ID keeps only some of an
// address's bits, so two windows may share one: such an ID names neither,
// rather than whichever comes first.
std::map<int64_t, int> IdUses(const Json& clients) {
  std::map<int64_t, int> uses;
  for (const Json& client : clients) {
    if (client.is_object()) ++uses[IdOfAddress(Text(client, "address"))];
  }
  return uses;
}

// A list of clients, or a discarded value.
Json ParseList(const char* bytes, size_t size) {
  Json clients = json::Parse(bytes, size);
  return clients.is_array() ? clients : Json(Json::value_t::discarded);
}

}  // namespace

int64_t IdOfAddress(const std::string& address) {
  if (address.size() < 3 || address.compare(0, 2, "0x") != 0) return 0;
  char* end = nullptr;
  unsigned long long value = strtoull(address.c_str() + 2, &end, 16);
  if (*end != '\0' || value == 0) return 0;
  return static_cast<int64_t>((value >> 4) & 0x3FFFFFFF);
}

bool ParseClients(const char* bytes, size_t size, const std::string& active,
                  std::vector<View>& views) {
  views.clear();
  Json clients = ParseList(bytes, size);
  if (clients.is_discarded()) return false;
  std::map<int64_t, int> uses = IdUses(clients);
  std::vector<std::pair<int64_t, View>> ordered;
  for (const Json& client : clients) {
    if (!client.is_object()) continue;
    View view = ViewOf(client, active);
    // Not a window we could name again.
    if (view.id == 0 || uses[view.id] != 1) continue;
    ordered.emplace_back(Integer(client, "focusHistoryID", INT64_MAX), view);
  }
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& entry : ordered) views.push_back(std::move(entry.second));
  return true;
}

std::string ParseAddressOf(const char* bytes, size_t size, int64_t id) {
  Json clients = ParseList(bytes, size);
  if (clients.is_discarded() || id == 0 || IdUses(clients)[id] != 1) return {};
  for (const Json& client : clients) {
    if (client.is_object() && IdOfAddress(Text(client, "address")) == id) {
      return Text(client, "address");
    }
  }
  return {};
}

std::string ParseActive(const char* bytes, size_t size) {
  Json window = json::Parse(bytes, size);
  return window.is_object() ? Text(window, "address") : std::string();
}

namespace {

bool Present() {
  std::string reply;
  return Request("j/activewindow", reply);
}

bool ReadViews(std::vector<View>& views) {
  std::string active, clients;
  if (!Request("j/activewindow", active) || !Request("j/clients", clients)) return false;
  return ParseClients(clients.data(), clients.size(), ParseActive(active.data(), active.size()),
                      views);
}

// The address of the window with this ID now, or empty.
std::string AddressOf(int64_t id) {
  std::string reply;
  if (!Request("j/clients", reply)) return {};
  return ParseAddressOf(reply.data(), reply.size(), id);
}

bool Dispatch(const std::string& command) {
  std::string reply;
  return Request("dispatch " + command, reply) && reply == "ok";
}

// Focusing a window on a special workspace shows that workspace too.
bool Focus(int64_t id) {
  std::string address = AddressOf(id);
  return !address.empty() && Dispatch("focuswindow address:" + address);
}

// Hyprland's fullscreen acts on the focused window and toggles: it is asked
// only of a window that is not fullscreen yet.
bool Maximize(int64_t id) {
  std::vector<View> views;
  if (!ReadViews(views)) return false;
  auto view = std::find_if(views.begin(), views.end(), [&](const View& v) { return v.id == id; });
  if (view == views.end()) return false;
  return view->fullscreen || (Focus(id) && Dispatch("fullscreen 0"));
}

}  // namespace

const WindowSource kSource = {Present, ReadViews, Focus, Maximize, Focus, true, nullptr};

}  // namespace hyprland
}  // namespace wayland
