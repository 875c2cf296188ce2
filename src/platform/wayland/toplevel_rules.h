// The rules of wlr-foreign-toplevel-management apart from a connection:
// what a state event's array says, and the window IDs; and the IDs of
// ext-foreign-toplevel-list's toplevels. The wlr compositor
// gives its toplevels no number a second program could name: each
// connection gets handles of its own, in an order the protocol does not
// promise to keep. What every client is told alike is a toplevel's app_id
// and title, so the ID is made from them. Another run then finds the same
// window under the same ID while its title stays; once the title changed
// the ID names no window, rather than another one. The ext list gives each
// toplevel an identifier of its own that every client is told alike and
// that the compositor gives no other toplevel: there the ID is made from
// it, and stays while the window lives, whatever its title.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wayland {
namespace toplevel {

enum State : unsigned {
  kMaximized = 1,
  kMinimized = 2,
  kActivated = 4,
  kFullscreen = 8,
};

// The states of a state event: its array holds 32-bit entries; entries
// this program does not know and a cut-off last entry are left out.
unsigned ParseStates(const void* data, size_t size);

// The IDs a toplevel may have: above the desktop's 1, and small enough
// that the window handle built from them stays a positive 32-bit number.
constexpr int64_t kFirstId = 2;
constexpr int64_t kLastId = 2147483647 - 1000000;

// The ID made from what every client is told of a toplevel.
int64_t IdOf(const std::string& appId, const std::string& title);

// The IDs of the ext list's toplevels: a range of their own, above sway's
// con_ids and the 30 bits of Hyprland's addresses that make their IDs.
constexpr int64_t kFirstListedId = int64_t{1} << 30;

// The ID of an ext list's toplevel: made from its identifier, or where a
// compositor sent none, from its app_id and title.
int64_t ListedIdOf(const std::string& identifier, const std::string& appId,
                   const std::string& title);

struct Naming {
  std::string appId, title;
  int64_t id = 0;  // 0: none yet
  std::string identifier{};  // the ext list's; empty on wlr
};

// Gives each toplevel without an ID its own, the ones already given kept:
// the one made from its app_id and title, or the next free one where
// another toplevel has that (two windows alike). `toplevels` come in the
// compositor's order; the last ones are named first, since wlroots
// announces the newest first: an older twin keeps its ID when a new one
// opens.
void Name(std::vector<Naming*>& toplevels);
// The same for the ext list's toplevels, with ListedIdOf in its range.
void NameListed(std::vector<Naming*>& toplevels);

// The ID on the ext list (`listed`) of the window that is `id` on wlr's
// (`served`), where a compositor offers both. The two protocols share no
// key: the twin is the one alike in app_id and title, and only where each
// list holds exactly one such. Twins, and a window missing from either
// list or told there under another title, have none: 0.
int64_t TwinOf(int64_t id, const std::vector<Naming>& served, const std::vector<Naming>& listed);

}  // namespace toplevel
}  // namespace wayland
