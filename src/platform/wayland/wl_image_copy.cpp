/*
 * Takes one still picture of an output or a window, each through a capture session of its own.
 * Both kinds of source go through the same steps: a session reports its constraints, a
 * shared-memory buffer is made to fit them, and one frame is copied into it. The listeners only
 * record what arrives in a Capture, and DispatchUntil runs them while it waits on that struct's
 * flags. The Capture is a local of the calling function, so the session and the frame handle,
 * which hold its address, are destroyed before it goes out of scope.
 */
#include "wl_image_copy.h"

#include <wayland-client.h>

#include <cstdint>

#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"

namespace wayland {

namespace {

// The session's buffer constraints, then its one frame.
struct Capture {
  Frame* frame;
  uint32_t width = 0, height = 0;
  uint32_t format = 0;  // the best of the shm formats offered
  int preference = 0;   // the format's; 0: none pixnab reads
  bool constrained = false, stopped = false;
  bool ready = false, failed = false;
};

// XRGB is copied a row at a time; the others a pixel at a time.
int Preference(uint32_t format) {
  // A higher rank wins; 0 marks a format that SupportedFormat refuses too.
  if (format == WL_SHM_FORMAT_XRGB8888) return 4;
  if (format == WL_SHM_FORMAT_ARGB8888) return 3;
  if (format == WL_SHM_FORMAT_XBGR8888) return 2;
  if (format == WL_SHM_FORMAT_ABGR8888) return 1;
  return 0;
}

void SessionSize(void* data, ext_image_copy_capture_session_v1*, uint32_t width,
                 uint32_t height) {
  Capture* capture = static_cast<Capture*>(data);
  capture->width = width;
  capture->height = height;
}
void SessionShmFormat(void* data, ext_image_copy_capture_session_v1*, uint32_t format) {
  Capture* capture = static_cast<Capture*>(data);
  // Formats come one per event, so the best so far is kept whatever their order: ABGR (1) then
  // XRGB (4) leaves XRGB, and an ARGB (3) after that is passed over. An unread format ranks 0 and
  // never beats the initial 0.
  if (Preference(format) <= capture->preference) return;
  capture->format = format;
  capture->preference = Preference(format);
}
// Nothing here uses dmabuf, but libwayland aborts on an event whose listener entry is null, so the
// empty handlers have to stay.
void SessionDevice(void*, ext_image_copy_capture_session_v1*, wl_array*) {}
void SessionDmabufFormat(void*, ext_image_copy_capture_session_v1*, uint32_t, wl_array*) {}
void SessionDone(void* data, ext_image_copy_capture_session_v1*) {
  static_cast<Capture*>(data)->constrained = true;
}
void SessionStopped(void* data, ext_image_copy_capture_session_v1*) {
  Capture* capture = static_cast<Capture*>(data);
  capture->stopped = true;
  // DispatchUntil watches `failed`, so a stop has to set it or the wait would go on for an event
  // that never comes.
  capture->failed = true;
}

const ext_image_copy_capture_session_v1_listener kSessionListener = {
    SessionSize, SessionShmFormat, SessionDevice, SessionDmabufFormat, SessionDone,
    SessionStopped};

void FrameTransform(void* data, ext_image_copy_capture_frame_v1*, uint32_t transform) {
  // The mask keeps the value within the eight wl_output_transform values, 0 to 7, which the
  // placing code tells apart.
  static_cast<Capture*>(data)->frame->transform = static_cast<int32_t>(transform & 7);
}
// The first frame of a session is damaged whole.
void FrameDamage(void*, ext_image_copy_capture_frame_v1*, int32_t, int32_t, int32_t, int32_t) {}
void FrameTime(void*, ext_image_copy_capture_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void FrameReady(void* data, ext_image_copy_capture_frame_v1*) {
  static_cast<Capture*>(data)->ready = true;
}
void FrameFailed(void* data, ext_image_copy_capture_frame_v1*, uint32_t) {
  static_cast<Capture*>(data)->failed = true;
}

const ext_image_copy_capture_frame_v1_listener kFrameListener = {
    FrameTransform, FrameDamage, FrameTime, FrameReady, FrameFailed};

// A session on the source, with its constraints read; null when it
// stopped first.
ext_image_copy_capture_session_v1* OpenSession(ext_image_capture_source_v1* source,
                                               Capture& capture) {
  ext_image_copy_capture_session_v1* session =
      ext_image_copy_capture_manager_v1_create_session(C().imageCopy, source, 0);
  ext_image_copy_capture_session_v1_add_listener(session, &kSessionListener, &capture);
  // A stop read in the same dispatch as the constraints counts as failure too, since DispatchUntil
  // looks at `failed` last.
  if (DispatchUntil(capture.constrained, capture.failed)) return session;
  ext_image_copy_capture_session_v1_destroy(session);
  return nullptr;
}

// One frame into a buffer of the session's constraints.
bool CopyFrame(ext_image_copy_capture_session_v1* session, Capture& capture) {
  Frame& frame = *capture.frame;
  if (capture.preference == 0) return false;
  frame.format = capture.format;
  frame.width = capture.width;
  frame.height = capture.height;
  // Past what a shm pool holds MakeBuffer refuses it.
  frame.stride = capture.width <= INT32_MAX / 4 ? capture.width * 4 : 0;
  // A size of zero is refused here as well, before any frame object exists.
  wl_buffer* buffer = MakeBuffer(frame);
  if (buffer == nullptr) return false;
  ext_image_copy_capture_frame_v1* handle = ext_image_copy_capture_session_v1_create_frame(session);
  ext_image_copy_capture_frame_v1_add_listener(handle, &kFrameListener, &capture);
  // The buffer and its damage have to be set before the capture request, which uses them.
  ext_image_copy_capture_frame_v1_attach_buffer(handle, buffer);
  ext_image_copy_capture_frame_v1_damage_buffer(handle, 0, 0, static_cast<int32_t>(frame.width),
                                                static_cast<int32_t>(frame.height));
  ext_image_copy_capture_frame_v1_capture(handle);
  bool done = DispatchUntil(capture.ready, capture.failed);
  ext_image_copy_capture_frame_v1_destroy(handle);
  // This drops only the protocol object. The mapping stays in frame.pixels, after a failed copy
  // too, so Release is due either way.
  wl_buffer_destroy(buffer);
  return done;
}

// The source's frame; the source is destroyed.
bool CaptureSource(ext_image_capture_source_v1* source, Frame& frame) {
  Capture capture{&frame};
  ext_image_copy_capture_session_v1* session = OpenSession(source, capture);
  bool done = session != nullptr && CopyFrame(session, capture);
  // A null session was already destroyed in OpenSession; the source is still owned here in both
  // cases.
  if (session != nullptr) ext_image_copy_capture_session_v1_destroy(session);
  ext_image_capture_source_v1_destroy(source);
  return done;
}

}  // namespace

bool ImageCopyOffered() {
  return C().imageCopy != nullptr && C().outputSources != nullptr && C().shm != nullptr;
}

bool ImageCopyOutput(const Output& output, Frame& frame) {
  // Once a dispatch has failed, `lost` stays set and no further request is made on the broken
  // connection.
  if (!ImageCopyOffered() || C().lost) return false;
  return CaptureSource(
      ext_output_image_capture_source_manager_v1_create_source(C().outputSources, output.output),
      frame);
}

bool WindowCopyOffered() {
  return C().imageCopy != nullptr && C().toplevelSources != nullptr && C().shm != nullptr;
}

bool ImageCopyWindow(ext_foreign_toplevel_handle_v1* window, Frame& frame) {
  if (!WindowCopyOffered() || window == nullptr || C().lost) return false;
  return CaptureSource(ext_foreign_toplevel_image_capture_source_manager_v1_create_source(
                           C().toplevelSources, window),
                       frame);
}

bool WindowPictureSize(ext_foreign_toplevel_handle_v1* window, uint32_t& width,
                       uint32_t& height) {
  if (!WindowCopyOffered() || window == nullptr || C().lost) return false;
  Frame frame;
  // The empty frame only fills the struct's pointer: no buffer is made, so there is nothing to
  // release.
  Capture capture{&frame};
  ext_image_capture_source_v1* source =
      ext_foreign_toplevel_image_capture_source_manager_v1_create_source(C().toplevelSources,
                                                                         window);
  ext_image_copy_capture_session_v1* session = OpenSession(source, capture);
  if (session != nullptr) ext_image_copy_capture_session_v1_destroy(session);
  ext_image_capture_source_v1_destroy(source);
  // Written even when the session stopped early, so the values count only on true. True does not
  // promise a readable format, as the preference is not looked at.
  width = capture.width;
  height = capture.height;
  return session != nullptr && width > 0 && height > 0;
}

}  // namespace wayland
