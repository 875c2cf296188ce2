// The windows of a compositor that offers ext-foreign-toplevel-list and
// none of the sources before it: their titles, app_ids and identifiers.
// The protocol is a list only: it brings no window up, restores or
// maximises none, and says nothing of where a window is or which one has
// the input, so this source has neither requests nor rectangles; its
// handles let the compositor give a window's own picture, also to the
// windows of wlr-foreign-toplevel-management where that serves beside it
// (window_source.cpp).
#pragma once

#include "window_source.h"

namespace wayland {
namespace toplevel_list {

extern const WindowSource kSource;

}  // namespace toplevel_list
}  // namespace wayland
