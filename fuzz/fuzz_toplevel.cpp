// libFuzzer over what the foreign-toplevel sources read from the compositor:
// a state event's array, and app_ids and titles (wlr) or identifiers and
// titles (the ext list), from which the window IDs are made. Any bytes must
// give known states only and IDs within their source's range, one for each
// toplevel.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/wayland/toplevel_rules.h"

namespace {

using namespace wayland::toplevel;

constexpr unsigned kKnown = kMaximized | kMinimized | kActivated | kFullscreen;

// The input as NUL-separated texts: app_id, title, app_id, title...
std::vector<Naming> Toplevels(const uint8_t* data, size_t size) {
  std::vector<Naming> toplevels;
  std::string text[2];
  int part = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != 0) {
      text[part] += static_cast<char>(data[i]);
      continue;
    }
    if (part == 1) {
      toplevels.push_back(Naming{text[0], text[1]});
      text[0].clear();
      text[1].clear();
    }
    part = 1 - part;
  }
  return toplevels;
}

// Names half the toplevels first, as ones seen earlier in a run, then all.
void CheckNames(std::vector<Naming>& toplevels, void (*name)(std::vector<Naming*>&), int64_t first) {
  std::vector<Naming*> named;
  for (Naming& toplevel : toplevels) named.push_back(&toplevel);
  std::vector<Naming*> earlier(named.begin(), named.begin() + named.size() / 2);
  name(earlier);
  std::vector<int64_t> given;
  for (const Naming* toplevel : earlier) given.push_back(toplevel->id);
  name(named);
  std::set<int64_t> ids;
  for (const Naming* toplevel : named) {
    if (toplevel->id < first || toplevel->id > kLastId) __builtin_trap();
    if (!ids.insert(toplevel->id).second) __builtin_trap();  // two alike
  }
  for (size_t i = 0; i < earlier.size(); ++i) {
    if (earlier[i]->id != given[i]) __builtin_trap();  // a given ID changed
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if ((ParseStates(data, size) & ~kKnown) != 0) __builtin_trap();
  std::vector<Naming> toplevels = Toplevels(data, size);
  // The ext list's: the first text as the identifier, empty ones too.
  std::vector<Naming> listed;
  for (const Naming& toplevel : toplevels) {
    listed.push_back(Naming{"", toplevel.title, 0, toplevel.appId});
  }
  CheckNames(toplevels, Name, kFirstId);
  CheckNames(listed, NameListed, kFirstListedId);
  return 0;
}
