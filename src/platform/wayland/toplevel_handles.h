// What wlr-foreign-toplevel-management and ext-foreign-toplevel-list share
// in their handles: a title and app_id that become current at done, and
// the list of every toplevel seen, named once the first ones are in. Each
// protocol's source keeps what is its own (states, identifiers, what a
// closed handle's proxy becomes).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toplevel_rules.h"

namespace wayland {
namespace toplevel {

struct Handled : Naming {
  // What the events since the last done said; done makes it current.
  std::string nextTitle, nextAppId;
  bool described = false;  // a done has come
  bool closed = false;
};

template <typename T>
class Toplevels {
 public:
  using Namer = void (*)(std::vector<Naming*>&);
  explicit Toplevels(Namer name) : name_(name) {}

  // Owned here: the handle's events carry the pointer as their data.
  T* Add() {
    all_.push_back(std::make_unique<T>());
    return all_.back().get();
  }

  // The first toplevels have come in: they and every later one get IDs.
  void NameFirst() {
    named_ = true;
    NameAll();
  }

  // Makes what the events since the last done said current; the ID is
  // made at the first done and stays.
  void Describe(T& toplevel) {
    toplevel.title = toplevel.nextTitle;
    toplevel.appId = toplevel.nextAppId;
    toplevel.described = true;
    if (named_) NameAll();
  }

  T* Open(int64_t id) const {
    for (const auto& toplevel : all_) {
      if (toplevel->id == id && !toplevel->closed) return toplevel.get();
    }
    return nullptr;
  }

  // In the compositor's order, the described ones still open.
  std::vector<const T*> Listed() const {
    std::vector<const T*> open;
    for (const auto& toplevel : all_) {
      if (!toplevel->closed && toplevel->described) open.push_back(toplevel.get());
    }
    return open;
  }

 private:
  void NameAll() {
    std::vector<Naming*> named;
    for (const auto& toplevel : all_) {
      if (toplevel->described) named.push_back(toplevel.get());
    }
    name_(named);
  }

  Namer name_;
  // In the compositor's order; closed ones stay, so that their IDs are not
  // given to another window in this run.
  std::vector<std::unique_ptr<T>> all_;
  bool named_ = false;
};

// The title and app_id events of either protocol's handle, whose data is
// a T.
template <typename T, typename Handle>
void HandleTitle(void* data, Handle*, const char* title) {
  static_cast<T*>(data)->nextTitle = title != nullptr ? title : "";
}
template <typename T, typename Handle>
void HandleAppId(void* data, Handle*, const char* appId) {
  static_cast<T*>(data)->nextAppId = appId != nullptr ? appId : "";
}

}  // namespace toplevel
}  // namespace wayland
