// Where the windows of a Wayland desktop come from. The core protocols tell
// a program nothing about other programs' windows, so each source is a
// compositor's own channel or a protocol only some compositors offer. The
// sources are tried in the order of window_source.cpp; the first one that
// is present serves the whole run. One that tells no places, serving
// beside ext-foreign-toplevel-list, hands out its windows' handles there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ext_foreign_toplevel_handle_v1;

namespace wayland {

struct View {
  int64_t id = 0;  // the source's own ID; the window handle is built from it
  std::string title;
  std::string appId;  // where the source tells it
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
  bool focused = false;
  bool hidden = false;  // minimised
  bool fullscreen = false;
  int64_t pid = 0;  // the program's process, for the console; 0 when unknown
  // Its place in the focus order where that is not the list's (sway's
  // stacking order); 0 when the list is the focus order.
  int64_t focusRank = 0;
};

struct WindowSource {
  // Whether the compositor offers this source; asked once, in order.
  bool (*present)();
  // The windows now, the most recently focused first (in the compositor's
  // order where the source knows no focus); false when the source no
  // longer answers.
  bool (*read)(std::vector<View>& views);
  // Null all three where the source can bring no window up (a list only).
  bool (*focus)(int64_t id);
  bool (*maximize)(int64_t id);
  bool (*unhide)(int64_t id);
  // Whether views carry their rectangles.
  bool placed;
  // The window's handle of ext-foreign-toplevel-list, through which the
  // compositor may give the window's own picture; null where the source
  // has none (the member too), or where the window has no single twin on
  // that list.
  ext_foreign_toplevel_handle_v1* (*toplevel)(int64_t id);
};

// The first source that is present, or null when the compositor offers none.
const WindowSource* Windows();

}  // namespace wayland
