// The windows of a wlroots compositor without an IPC of its own (river,
// labwc, wayfire, or a sway whose socket pixnab can't reach), through
// wlr-foreign-toplevel-management: their titles and states, and requests
// to activate, restore and maximise them. The protocol says nothing of
// where a window is, so this source has no rectangles.
#pragma once

#include "window_source.h"

namespace wayland {
namespace foreign {

extern const WindowSource kSource;

}  // namespace foreign
}  // namespace wayland
