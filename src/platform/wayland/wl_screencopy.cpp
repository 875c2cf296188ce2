#include "wl_screencopy.h"

#include <wayland-client.h>

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace wayland {

namespace {

struct Copy {
  Frame* frame;
  bool announced = false, ready = false, failed = false;
};

void FrameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
                 uint32_t height, uint32_t stride) {
  Copy* copy = static_cast<Copy*>(data);
  copy->frame->format = format;
  copy->frame->width = width;
  copy->frame->height = height;
  copy->frame->stride = stride;
  copy->announced = true;
}
void FrameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  static_cast<Copy*>(data)->frame->yInvert =
      (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void FrameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  static_cast<Copy*>(data)->ready = true;
}
void FrameFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<Copy*>(data)->failed = true; }

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    FrameBuffer, FrameFlags, FrameReady, FrameFailed, nullptr, nullptr, nullptr};

// The shared memory the compositor copies into, then the copy itself.
bool CopyInto(zwlr_screencopy_frame_v1* handle, Copy& copy) {
  wl_buffer* buffer = MakeBuffer(*copy.frame);
  if (buffer == nullptr) return false;
  zwlr_screencopy_frame_v1_copy(handle, buffer);
  bool done = DispatchUntil(copy.ready, copy.failed);
  wl_buffer_destroy(buffer);
  return done;
}

}  // namespace

bool ScreencopyOffered() { return C().screencopy != nullptr && C().shm != nullptr; }

bool ScreencopyOutput(const Output& output, const Box& box, bool whole, Frame& frame) {
  if (!ScreencopyOffered()) return false;
  zwlr_screencopy_frame_v1* handle =
      whole ? zwlr_screencopy_manager_v1_capture_output(C().screencopy, 0, output.output)
            : zwlr_screencopy_manager_v1_capture_output_region(
                  C().screencopy, 0, output.output, box.left, box.top, box.right - box.left,
                  box.bottom - box.top);
  // The buffer holds the output as its mode lies, before the transform.
  frame.transform = output.transform;
  Copy copy{&frame};
  zwlr_screencopy_frame_v1_add_listener(handle, &kFrameListener, &copy);
  bool done = DispatchUntil(copy.announced, copy.failed) && CopyInto(handle, copy);
  zwlr_screencopy_frame_v1_destroy(handle);
  return done;
}

}  // namespace wayland
