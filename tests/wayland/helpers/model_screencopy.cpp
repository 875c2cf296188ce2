// wlr-screencopy in the tests' own compositor: outputs whole or a region
// of one (mapped into the buffer as wlroots maps it), filled with the
// output's picture (or failed on request), each copy journalled.
#include <wayland-server.h>

#include <string>

#include "model.h"
#include "model_capture.h"
#include "wlr-screencopy-unstable-v1-server-protocol.h"

namespace model {

namespace {

// The box is settled when the frame is created, so the size announced to the client and the size
// Copy demands of its buffer are the same.
struct ScreenFrame {
  const Output* output;
  Box box;  // in the output's buffer
};

void ScreenFrameGone(wl_resource* resource) {
  delete static_cast<ScreenFrame*>(wl_resource_get_user_data(resource));
}

// The format is the one announced in NewScreenFrame; --ext-format has no effect on this protocol.
bool FillScreen(const ScreenFrame& frame, wl_resource* buffer) {
  return FillBuffer(buffer, frame.box.width, frame.box.height, WL_SHM_FORMAT_XRGB8888,
                    [&](uint8_t* pixels, int32_t stride) {
                      FillOutput(*frame.output, frame.box, WL_SHM_FORMAT_XRGB8888, pixels,
                                 stride);
                    });
}

// Serves both copy requests of a frame and answers at once. The journal line is written before the
// outcome is known, so failed copies show there as well.
void Copy(wl_client*, wl_resource* resource, wl_resource* buffer) {
  const ScreenFrame& frame = *static_cast<ScreenFrame*>(wl_resource_get_user_data(resource));
  Note("wlr copy output " + std::to_string(frame.output->index) + " " + Text(frame.box));
  // A failure on request skips the filling, so it does not count towards --unplug. A buffer of the
  // wrong size or format gets the same answer, not a protocol error.
  if (Fails("wlr") || !FillScreen(frame, buffer)) {
    zwlr_screencopy_frame_v1_send_failed(resource);
    return;
  }
  // No flags means that the rows run from the top down. They go out before ready, which ends the
  // frame with a fixed time of one second.
  zwlr_screencopy_frame_v1_send_flags(resource, 0);
  zwlr_screencopy_frame_v1_send_ready(resource, 0, 1, 0);
}

// The third entry is the copy that waits for damage; here it shares the plain copy's handler, so
// it is answered without waiting.
const struct zwlr_screencopy_frame_v1_interface kScreenFrame = {Copy, DestroyResource, Copy};

void NewScreenFrame(wl_client* client, wl_resource* manager, uint32_t id, const Output* output,
                    const Box& box) {
  wl_resource* resource = wl_resource_create(client, &zwlr_screencopy_frame_v1_interface,
                                             wl_resource_get_version(manager), id);
  wl_resource_set_implementation(resource, &kScreenFrame, new ScreenFrame{output, box},
                                 ScreenFrameGone);
  // The object has to exist first because the client has already chosen its id. The callers pass
  // an empty box for an unknown output, and a region without area ends here too; in both cases the
  // client gets failed and no buffer description.
  if (output == nullptr || box.width <= 0 || box.height <= 0) {
    zwlr_screencopy_frame_v1_send_failed(resource);
    return;
  }
  zwlr_screencopy_frame_v1_send_buffer(resource, WL_SHM_FORMAT_XRGB8888,
                                       static_cast<uint32_t>(box.width),
                                       static_cast<uint32_t>(box.height),
                                       static_cast<uint32_t>(box.width * 4));
  // Only clients of version 3 and up know buffer_done, the sign that the buffer types are listed;
  // older ones go by the buffer event alone.
  if (wl_resource_get_version(resource) >= ZWLR_SCREENCOPY_FRAME_V1_BUFFER_DONE_SINCE_VERSION) {
    zwlr_screencopy_frame_v1_send_buffer_done(resource);
  }
}

// The unnamed argument asks for the cursor to be drawn in; it is ignored, so the picture is the
// same either way.
void CaptureOutput(wl_client* client, wl_resource* manager, uint32_t id, int32_t,
                   wl_resource* output) {
  const Output* of = OutputOf(output);
  NewScreenFrame(client, manager, id, of,
                 of != nullptr ? Box{0, 0, of->modeWidth, of->modeHeight} : Box{});
}

void CaptureRegion(wl_client* client, wl_resource* manager, uint32_t id, int32_t,
                   wl_resource* output, int32_t x, int32_t y, int32_t width, int32_t height) {
  const Output* of = OutputOf(output);
  NewScreenFrame(client, manager, id, of,
                 of != nullptr ? RegionInBuffer(*of, {x, y, width, height}) : Box{});
}

const struct zwlr_screencopy_manager_v1_interface kScreencopy = {CaptureOutput, CaptureRegion,
                                                                 DestroyResource};

void BindScreencopy(wl_client* client, void*, uint32_t version, uint32_t id) {
  Bind(client, &zwlr_screencopy_manager_v1_interface, &kScreencopy, version, id);
}

}  // namespace

void OfferScreencopy(wl_display* display) {
  // Version 3 is what brings in both the copy with damage and buffer_done.
  wl_global_create(display, &zwlr_screencopy_manager_v1_interface, 3, nullptr, BindScreencopy);
}

}  // namespace model
