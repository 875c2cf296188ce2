// Frames through ext-image-copy-capture: a session on a capture source (an
// output, or a window of ext-foreign-toplevel-list), its buffer
// constraints, one frame into shared memory with the whole buffer damaged.
// A session's first frame comes at once; a later one may wait for the
// source to change, so every picture has a session of its own.
#pragma once

#include "wl_frame.h"

struct ext_foreign_toplevel_handle_v1;

namespace wayland {

bool ImageCopyOffered();
// The whole output; false when the compositor gave no frame (a `failed`
// event, a stopped session, no shm format pixnab reads). The caller
// releases the frame.
bool ImageCopyOutput(const Output& output, Frame& frame);

// Whether the compositor captures windows on their own.
bool WindowCopyOffered();
// The window's own picture, also where others cover it.
bool ImageCopyWindow(ext_foreign_toplevel_handle_v1* window, Frame& frame);
// The size of the window's picture in its buffer's pixels; false when the
// compositor does not say.
bool WindowPictureSize(ext_foreign_toplevel_handle_v1* window, uint32_t& width,
                       uint32_t& height);

}  // namespace wayland
