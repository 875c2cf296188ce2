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

struct Range {
  int64_t first, last;
};
constexpr Range kManaged = {kFirstId, kLastId};
constexpr Range kListed = {kFirstListedId, kLastId};

int64_t Within(const Range& range, uint32_t hash) {
  return range.first + static_cast<int64_t>(hash % static_cast<uint32_t>(range.last - range.first + 1));
}

// The NUL between them keeps "ab"+"c" apart from "a"+"bc".
uint32_t HashOf(const std::string& appId, const std::string& title) {
  return Hash(Hash(2166136261u, appId) * 16777619u, title);
}

// Each toplevel without an ID gets idOf's, or the next free one in the
// range, the last ones first.
template <typename IdOf>
void NameIn(std::vector<Naming*>& toplevels, const Range& range, IdOf idOf) {
  std::set<int64_t> taken;
  for (const Naming* toplevel : toplevels) {
    if (toplevel->id != 0) taken.insert(toplevel->id);
  }
  for (auto it = toplevels.rbegin(); it != toplevels.rend(); ++it) {
    Naming& toplevel = **it;
    if (toplevel.id != 0) continue;
    int64_t id = idOf(toplevel);
    while (taken.count(id) != 0) id = id == range.last ? range.first : id + 1;
    toplevel.id = id;
    taken.insert(id);
  }
}

// The one toplevel alike to `toplevel` in app_id and title; null where
// there are none or several.
const Naming* OnlyAlike(const Naming& toplevel, const std::vector<Naming>& toplevels) {
  const Naming* alike = nullptr;
  for (const Naming& other : toplevels) {
    if (other.appId != toplevel.appId || other.title != toplevel.title) continue;
    if (alike != nullptr) return nullptr;
    alike = &other;
  }
  return alike;
}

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
  return Within(kManaged, HashOf(appId, title));
}

int64_t ListedIdOf(const std::string& identifier, const std::string& appId,
                   const std::string& title) {
  return Within(kListed, identifier.empty() ? HashOf(appId, title) : Hash(2166136261u, identifier));
}

void Name(std::vector<Naming*>& toplevels) {
  NameIn(toplevels, kManaged, [](const Naming& n) { return IdOf(n.appId, n.title); });
}

void NameListed(std::vector<Naming*>& toplevels) {
  NameIn(toplevels, kListed,
         [](const Naming& n) { return ListedIdOf(n.identifier, n.appId, n.title); });
}

int64_t TwinOf(int64_t id, const std::vector<Naming>& served, const std::vector<Naming>& listed) {
  const Naming* window = nullptr;
  for (const Naming& toplevel : served) {
    if (toplevel.id == id) window = &toplevel;
  }
  if (window == nullptr || OnlyAlike(*window, served) != window) return 0;
  const Naming* twin = OnlyAlike(*window, listed);
  return twin != nullptr ? twin->id : 0;
}

}  // namespace toplevel
}  // namespace wayland
