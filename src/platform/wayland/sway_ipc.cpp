#include "sway_ipc.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#define JSON_NOEXCEPTION
#include <nlohmann/json.hpp>

namespace wayland {
namespace sway {

namespace {

using Json = nlohmann::json;

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t kRunCommand = 0;
constexpr uint32_t kGetTree = 4;
// A tree larger than this is no answer we can use.
constexpr uint32_t kReplyLimit = 64u << 20;

int g_socket = -1;

// The member's value, or `fallback` when it is missing or of another type:
// the tree is outside bytes.
int64_t Integer(const Json& node, const char* key, int64_t fallback = 0) {
  auto it = node.find(key);
  return it != node.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}
bool Flag(const Json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_boolean() && it->get<bool>();
}
std::string Text(const Json& node, const char* key) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : std::string();
}
int32_t Clamp(int64_t value) {
  return static_cast<int32_t>(value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value);
}

std::vector<const Json*> Children(const Json& node) {
  std::vector<const Json*> children;
  for (const char* key : {"nodes", "floating_nodes"}) {
    auto it = node.find(key);
    if (it == node.end() || !it->is_array()) continue;
    for (const Json& child : *it) {
      if (child.is_object()) children.push_back(&child);
    }
  }
  return children;
}

// The children in the order of the node's focus list, the rest after them.
std::vector<const Json*> InFocusOrder(const Json& node) {
  std::vector<const Json*> children = Children(node), ordered;
  auto focus = node.find("focus");
  if (focus != node.end() && focus->is_array()) {
    for (const Json& id : *focus) {
      if (!id.is_number_integer()) continue;
      for (const Json*& child : children) {
        if (child != nullptr && Integer(*child, "id", -1) == id.get<int64_t>()) {
          ordered.push_back(child);
          child = nullptr;
        }
      }
    }
  }
  for (const Json* child : children) {
    if (child != nullptr) ordered.push_back(child);
  }
  return ordered;
}

View ViewOf(const Json& node, bool hidden) {
  View view;
  view.id = Integer(node, "id");
  view.title = Text(node, "name");
  auto rect = node.find("rect");
  if (rect != node.end() && rect->is_object()) {
    view.x = Clamp(Integer(*rect, "x"));
    view.y = Clamp(Integer(*rect, "y"));
    view.width = Clamp(Integer(*rect, "width"));
    view.height = Clamp(Integer(*rect, "height"));
  }
  view.visible = Flag(node, "visible") && !hidden;
  view.focused = Flag(node, "focused");
  view.hidden = hidden;
  view.fullscreen = Integer(node, "fullscreen_mode") != 0;
  view.pid = Integer(node, "pid");
  return view;
}

// A window is a container without children; the scratchpad's workspace
// holds the hidden ones. The depth is bounded: the tree is outside bytes.
void Walk(const Json& node, bool hidden, int depth, std::vector<View>& views) {
  if (depth > 64) return;
  std::string type = Text(node, "type");
  if (type == "workspace" && Text(node, "name") == "__i3_scratch") hidden = true;
  std::vector<const Json*> children = InFocusOrder(node);
  if ((type == "con" || type == "floating_con") && children.empty()) {
    views.push_back(ViewOf(node, hidden));
    return;
  }
  for (const Json* child : children) Walk(*child, hidden, depth + 1, views);
}

bool SendAll(const void* bytes, size_t size) {
  const char* at = static_cast<const char*>(bytes);
  while (size > 0) {
    ssize_t sent = send(g_socket, at, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    at += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool ReceiveAll(void* bytes, size_t size) {
  char* at = static_cast<char*>(bytes);
  while (size > 0) {
    ssize_t got = recv(g_socket, at, size, 0);
    if (got <= 0) return false;
    at += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool Request(uint32_t type, const std::string& payload, std::string& reply) {
  if (!Available()) return false;
  char head[14];
  uint32_t length = static_cast<uint32_t>(payload.size());
  memcpy(head, kMagic, 6);
  memcpy(head + 6, &length, 4);
  memcpy(head + 10, &type, 4);
  if (!SendAll(head, sizeof head) || !SendAll(payload.data(), payload.size()) ||
      !ReceiveAll(head, sizeof head) || memcmp(head, kMagic, 6) != 0) {
    close(g_socket);
    g_socket = -2;  // gone for the rest of the run
    return false;
  }
  memcpy(&length, head + 6, 4);
  if (length > kReplyLimit) return false;
  reply.resize(length);
  return ReceiveAll(&reply[0], length);
}

}  // namespace

bool ParseTree(const char* json, size_t size, std::vector<View>& views) {
  views.clear();
  Json tree = Json::parse(json, json + size, nullptr, false);
  if (tree.is_discarded() || !tree.is_object()) return false;
  Walk(tree, false, 0, views);
  return true;
}

bool Available() {
  if (g_socket != -1) return g_socket >= 0;
  g_socket = -2;
  const char* path = getenv("SWAYSOCK");
  sockaddr_un address = {};
  if (path == nullptr || strlen(path) >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, path);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A sway that stops answering must not hold the run.
  timeval limit = {2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  g_socket = fd;
  return true;
}

bool ReadViews(std::vector<View>& views) {
  std::string reply;
  return Request(kGetTree, "", reply) && ParseTree(reply.data(), reply.size(), views);
}

bool Command(const std::string& command) {
  std::string reply;
  if (!Request(kRunCommand, command, reply)) return false;
  Json results = Json::parse(reply, nullptr, false);
  if (results.is_discarded() || !results.is_array() || results.empty()) return false;
  for (const Json& result : results) {
    if (!result.is_object() || !Flag(result, "success")) return false;
  }
  return true;
}

namespace {

bool RunOn(int64_t id, const char* command) {
  return Command("[con_id=" + std::to_string(id) + "] " + command);
}
bool Focus(int64_t id) { return RunOn(id, "focus"); }
// Sway has no maximised state: fullscreen is the nearest.
bool Maximize(int64_t id) { return RunOn(id, "fullscreen enable"); }
bool Unhide(int64_t id) { return RunOn(id, "scratchpad show"); }
// A socket that takes the connection but gives no tree is no sway to use.
bool Present() {
  std::vector<View> views;
  return ReadViews(views);
}

}  // namespace

const WindowSource kSource = {Present, ReadViews, Focus, Maximize, Unhide, true};

}  // namespace sway
}  // namespace wayland
