#include "sway_ipc.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "json_fields.h"
#include "unix_socket.h"

namespace wayland {
namespace sway {

namespace {

using json::Clamp;
using json::Flag;
using json::Integer;
using json::Json;
using json::Text;

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t kRunCommand = 0;
constexpr uint32_t kGetTree = 4;
// A tree larger than this is no answer we can use.
constexpr uint32_t kReplyLimit = 64u << 20;

int g_socket = -1;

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
  // Sway's "visible" is whether the window is on screen now. A window behind
  // a tab or on another workspace is still there to be found and focused,
  // as a covered window is; one in the scratchpad is minimised.
  view.visible = true;
  view.focused = Flag(node, "focused");
  view.hidden = hidden;
  view.fullscreen = Integer(node, "fullscreen_mode") != 0;
  view.pid = Integer(node, "pid");
  return view;
}

// A window as the walk meets it, in focus order: its workspace (by the
// order the walk came to it) and its layer there.
struct Met {
  View view;
  int64_t workspace;
  int layer;  // 0 fullscreen, 1 floating, 2 tiled
};

struct Walk {
  std::vector<Met> met;
  int64_t workspaces = 0;

  // A window is a container without children; the scratchpad's workspace
  // holds the hidden ones. The depth is bounded: the tree is outside bytes.
  void Node(const Json& node, bool hidden, int depth, int64_t workspace, int layer) {
    if (depth > 64) return;
    std::string type = Text(node, "type");
    bool isWorkspace = type == "workspace";
    if (isWorkspace) {
      workspace = ++workspaces;
      hidden = hidden || Text(node, "name") == "__i3_scratch";
    }
    std::vector<const Json*> children = InFocusOrder(node);
    if ((type == "con" || type == "floating_con") && children.empty()) {
      View view = ViewOf(node, hidden);
      view.focusRank = static_cast<int64_t>(met.size());
      met.push_back({view, workspace, view.fullscreen ? 0 : layer});
      return;
    }
    for (const Json* child : children) {
      int childLayer = !isWorkspace ? layer : Text(*child, "type") == "floating_con" ? 1 : 2;
      Node(*child, hidden, depth + 1, workspace, childLayer);
    }
  }
};

bool Request(uint32_t type, const std::string& payload, std::string& reply) {
  if (!Available()) return false;
  char head[14];
  uint32_t length = static_cast<uint32_t>(payload.size());
  memcpy(head, kMagic, 6);
  memcpy(head + 6, &length, 4);
  memcpy(head + 10, &type, 4);
  if (!SendAll(g_socket, head, sizeof head) ||
      !SendAll(g_socket, payload.data(), payload.size()) ||
      !ReceiveAll(g_socket, head, sizeof head) || memcmp(head, kMagic, 6) != 0) {
    close(g_socket);
    g_socket = -2;  // gone for the rest of the run
    return false;
  }
  memcpy(&length, head + 6, 4);
  if (length > kReplyLimit) return false;
  reply.resize(length);
  return ReceiveAll(g_socket, &reply[0], length);
}

}  // namespace

bool ParseTree(const char* bytes, size_t size, std::vector<View>& views) {
  views.clear();
  Json tree = json::Parse(bytes, size);
  if (tree.is_discarded() || !tree.is_object()) return false;
  Walk walk;
  walk.Node(tree, false, 0, 0, 2);
  // Sway draws a workspace's fullscreen window over its floating ones, and
  // those over the tiled ones, whatever had the focus last: the list stands
  // for the stacking order, so they come in that order, each in focus order.
  std::stable_sort(walk.met.begin(), walk.met.end(), [](const Met& a, const Met& b) {
    return a.workspace != b.workspace ? a.workspace < b.workspace : a.layer < b.layer;
  });
  for (const Met& m : walk.met) views.push_back(m.view);
  return true;
}

bool Available() {
  if (g_socket != -1) return g_socket >= 0;
  const char* path = getenv("SWAYSOCK");
  g_socket = path != nullptr ? ConnectUnix(path) : -1;
  if (g_socket < 0) g_socket = -2;
  return g_socket >= 0;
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

const WindowSource kSource = {Present, ReadViews, Focus, Maximize, Unhide, true, nullptr};

}  // namespace sway
}  // namespace wayland
