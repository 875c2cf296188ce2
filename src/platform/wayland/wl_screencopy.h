// Frames of outputs through wlr-screencopy (the wlroots compositors before
// ext-image-copy-capture, and beside it): an output whole or a region of it.
#pragma once

#include "wl_frame.h"

namespace wayland {

bool ScreencopyOffered();
// The frame of `box` (output-local logical pixels), or of the whole output
// when `whole`; false when the compositor gave none. The caller releases it.
bool ScreencopyOutput(const Output& output, const Box& box, bool whole, Frame& frame);

}  // namespace wayland
