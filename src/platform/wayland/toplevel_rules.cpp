#include "toplevel_rules.h"

#include <cstring>
#include <set>

namespace wayland {
namespace toplevel {

namespace {

// The values of the protocol's state enum.
constexpr uint32_t kStateValues[] = {0, 1, 2, 3};
constexpr unsigned kStateBits[] = {kMaximized, kMinimized, kActivated, kFullscreen};

// FNV-1a: the same number on every machine and in every build.
uint32_t Hash(uint32_t hash, const std::string& bytes) {
  for (unsigned char byte : bytes) hash = (hash ^ byte) * 16777619u;
  return hash;
}

int64_t Next(int64_t id) { return id == kLastId ? kFirstId : id + 1; }

}  // namespace

unsigned ParseStates(const void* data, size_t size) {
  unsigned states = 0;
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  for (size_t at = 0; bytes != nullptr && at + sizeof(uint32_t) <= size; at += sizeof(uint32_t)) {
    uint32_t value;
    memcpy(&value, bytes + at, sizeof value);
    for (size_t i = 0; i < sizeof kStateValues / sizeof kStateValues[0]; ++i) {
      if (value == kStateValues[i]) states |= kStateBits[i];
    }
  }
  return states;
}

int64_t IdOf(const std::string& appId, const std::string& title) {
  // The NUL between them keeps "ab"+"c" apart from "a"+"bc".
  uint32_t hash = Hash(Hash(2166136261u, appId) * 16777619u, title);
  return kFirstId + static_cast<int64_t>(hash % static_cast<uint32_t>(kLastId - kFirstId + 1));
}

void Name(std::vector<Naming*>& toplevels) {
  std::set<int64_t> taken;
  for (const Naming* toplevel : toplevels) {
    if (toplevel->id != 0) taken.insert(toplevel->id);
  }
  for (auto it = toplevels.rbegin(); it != toplevels.rend(); ++it) {
    Naming& toplevel = **it;
    if (toplevel.id != 0) continue;
    int64_t id = IdOf(toplevel.appId, toplevel.title);
    while (taken.count(id) != 0) id = Next(id);
    toplevel.id = id;
    taken.insert(id);
  }
}

}  // namespace toplevel
}  // namespace wayland
