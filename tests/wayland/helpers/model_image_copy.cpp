// ext-image-copy-capture in the tests' own compositor: sessions on output
// and window sources, their constraints, frames filled with the source's
// picture (or failed on request), each capture journalled.
#include <wayland-server.h>

#include <string>

#include "ext-image-capture-source-v1-server-protocol.h"
#include "ext-image-copy-capture-v1-server-protocol.h"
#include "model.h"
#include "model_capture.h"

namespace model {

namespace {

// What a capture source shows: an output, or a window (`window` set).
struct Source {
  const Output* output = nullptr;
  wl_resource* window = nullptr;
  int32_t width = 0, height = 0;  // the buffer's size
  int index = 0;
  std::string name;  // for the journal
};

// libwayland calls this when the client destroys the source and also when it disconnects, so the
// Source is freed on both ways out.
void SourceGone(wl_resource* resource) { delete static_cast<Source*>(wl_resource_get_user_data(resource)); }
const struct ext_image_capture_source_v1_interface kSource = {DestroyResource};

// Takes over `source`: from here on the resource owns it and SourceGone deletes it.
void NewSource(wl_client* client, wl_resource* manager, uint32_t id, Source* source) {
  wl_resource* resource = wl_resource_create(client, &ext_image_capture_source_v1_interface,
                                             wl_resource_get_version(manager), id);
  wl_resource_set_implementation(resource, &kSource, source, SourceGone);
}

void OutputSource(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* output) {
  const Output* of = OutputOf(output);
  // The client has already chosen the id, so a resource is made even for an output that OutputOf
  // does not know. Its Source stays empty, which CreateSession turns into a session that is not
  // live.
  Source* source = new Source;
  if (of != nullptr) {
    *source = Source{of, nullptr, of->modeWidth, of->modeHeight, of->index,
                     "output " + std::to_string(of->index)};
  }
  NewSource(client, manager, id, source);
}
const struct ext_output_image_capture_source_manager_v1_interface kOutputSources = {
    OutputSource, DestroyResource};

void WindowSource(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* handle) {
  Source* source = new Source;
  std::string title;
  // `window` is set only when the handle has a picture; otherwise it stays null and the source
  // counts as unknown, as in OutputSource.
  if (WindowPicture(handle, source->width, source->height, source->index, title)) {
    source->window = handle;
    source->name = "window " + title;
  }
  NewSource(client, manager, id, source);
}
const struct ext_foreign_toplevel_image_capture_source_manager_v1_interface kWindowSources = {
    WindowSource, DestroyResource};

// The source's picture into a client's buffer.
bool Fill(const Source& source, wl_resource* buffer, uint32_t format) {
  return FillBuffer(buffer, source.width, source.height, format, [&](uint8_t* pixels,
                                                                     int32_t stride) {
    // Without a window the output is dereferenced, so Capture must have ruled out a source that
    // has neither before it calls Fill.
    if (source.window != nullptr) {
      FillWindow(source.index, source.width, source.height, format, pixels, stride);
    } else {
      FillOutput(*source.output, {0, 0, source.width, source.height}, format, pixels, stride);
    }
  });
}

// What frames need of their session. Frames point at it directly, so it has no destroy handler
// that would free it.
struct Session {
  Source source;  // a copy: the source object may go first
  bool live = false;  // the source was one the compositor knows
};

// Gathers what the client says between creating the frame and capturing it. The damage goes only
// to the journal; a capture fills the whole picture whatever the damage was.
struct CopyFrame {
  Session* session;
  wl_resource* buffer = nullptr;
  Box damage;
};

void FrameGone(wl_resource* resource) {
  delete static_cast<CopyFrame*>(wl_resource_get_user_data(resource));
}
CopyFrame& FrameOf(wl_resource* resource) {
  return *static_cast<CopyFrame*>(wl_resource_get_user_data(resource));
}

// The buffer is only remembered here. Its size and format are checked in Capture, so a wrong one
// is answered with a failed frame and not with a protocol error.
void AttachBuffer(wl_client*, wl_resource* frame, wl_resource* buffer) {
  FrameOf(frame).buffer = buffer;
}
void DamageBuffer(wl_client*, wl_resource* frame, int32_t x, int32_t y, int32_t width,
                  int32_t height) {
  // A later rectangle replaces the earlier one, so the journal shows the last one sent.
  FrameOf(frame).damage = {x, y, width, height};
}

void SendPicture(wl_resource* frame, const Source& source) {
  // A window source has no output to ask, and its picture is never turned, so the transform is 0
  // (normal).
  uint32_t transform = source.window != nullptr ? 0 : static_cast<uint32_t>(source.output->transform);
  ext_image_copy_capture_frame_v1_send_transform(frame, transform);
  ext_image_copy_capture_frame_v1_send_damage(frame, 0, 0, source.width, source.height);
  // The time is a fixed one second (high word 0, low word 1, no nanoseconds), which keeps runs
  // repeatable; a client can't tell frames apart by it.
  ext_image_copy_capture_frame_v1_send_presentation_time(frame, 0, 1, 0);
  // Ready ends the frame, so the events describing the picture have to go out before it.
  ext_image_copy_capture_frame_v1_send_ready(frame);
}

// Answers each capture at once with either ready or failed. The journal line comes first, so
// captures that fail are recorded too.
void Capture(wl_client*, wl_resource* frame) {
  CopyFrame& copy = FrameOf(frame);
  const Source& source = copy.session->source;
  Note("ext capture " + source.name + " damage " + Text(copy.damage));
  // Shared by the whole process, not kept per session: only the first capture since the start can
  // fail through ext-first, whichever source it is on.
  static bool first = true;
  bool firstFails = first && Fails("ext-first");
  first = false;
  // The journal's name doubles as the key of --fail: "ext:" and "output 1" make "ext:output 1".
  // The live test must come before Fill, which would otherwise follow a null output.
  if (Fails("ext") || firstFails || Fails(("ext:" + source.name).c_str()) ||
      !copy.session->live) {
    ext_image_copy_capture_frame_v1_send_failed(frame,
                                                EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_UNKNOWN);
  } else if (Fails("ext-constraints") || !Fill(source, copy.buffer, ExtFormat())) {
    ext_image_copy_capture_frame_v1_send_failed(
        frame, EXT_IMAGE_COPY_CAPTURE_FRAME_V1_FAILURE_REASON_BUFFER_CONSTRAINTS);
  } else {
    SendPicture(frame, source);
  }
}

// The entries stand in the order of the protocol's requests, because libwayland picks the handler
// by the request's number.
const struct ext_image_copy_capture_frame_v1_interface kFrame = {DestroyResource, AttachBuffer,
                                                                 DamageBuffer, Capture};

void CreateFrame(wl_client* client, wl_resource* session, uint32_t id) {
  wl_resource* frame = wl_resource_create(client, &ext_image_copy_capture_frame_v1_interface,
                                          wl_resource_get_version(session), id);
  wl_resource_set_implementation(
      frame, &kFrame,
      new CopyFrame{static_cast<Session*>(wl_resource_get_user_data(session)), nullptr, {}}, FrameGone);
}

const struct ext_image_copy_capture_session_v1_interface kSession = {CreateFrame,
                                                                     DestroyResource};

// A frame may outlive its session: the session's state stays until the
// compositor ends (a test's run is short).
void CreateSession(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* source,
                   uint32_t) {
  Session* session = new Session;
  const Source* of = static_cast<const Source*>(wl_resource_get_user_data(source));
  session->source = *of;
  // An empty Source came from a resource that was not recognised. The session is still created and
  // announces a size of 0 x 0, and its captures fail.
  session->live = of->output != nullptr || of->window != nullptr;
  // A window that grows while it is captured.
  static int32_t grown = 0;
  // `grown` adds up over the sessions of all windows, while each session starts from its source's
  // own width: three sessions on a window 100 wide say 110, 120 and 130. Only the session's copy
  // changes, and Fill then expects buffers of the new width.
  if (of->window != nullptr && Fails("ext-resize")) session->source.width += grown += 10;
  wl_resource* resource = wl_resource_create(client, &ext_image_copy_capture_session_v1_interface,
                                             wl_resource_get_version(manager), id);
  wl_resource_set_implementation(resource, &kSession, session, nullptr);
  Note("ext session " + of->name);
  // A stopped session sends no format or size, so the client gets no constraints to make a buffer
  // from.
  if (Fails("ext-stopped")) {
    ext_image_copy_capture_session_v1_send_stopped(resource);
    return;
  }
  ext_image_copy_capture_session_v1_send_shm_format(resource, ExtFormat());
  // A width whose 4 bytes a pixel pass 32 bits.
  bool huge = Fails("ext-huge");
  // 0x40000001 times 4 is 0x100000004, which is 4 when cut to 32 bits. Only the announced width is
  // changed; the session keeps the real one, which Fill compares with the buffer.
  ext_image_copy_capture_session_v1_send_buffer_size(
      resource, huge ? 0x40000001u : static_cast<uint32_t>(session->source.width),
      static_cast<uint32_t>(session->source.height));
  // Done closes the group of constraints, so the format and the size must be sent before it.
  ext_image_copy_capture_session_v1_send_done(resource);
  // Closing comes after done, so the client already knows the size when its window goes.
  if (of->window != nullptr && Fails("ext-closing")) CloseWindow(of->window);
}

// Nothing is created for the new id: the posted error is fatal and ends the client's connection.
void CursorSession(wl_client*, wl_resource* manager, uint32_t, wl_resource*, wl_resource*) {
  wl_resource_post_error(manager, 0, "no cursor sessions here");
}

const struct ext_image_copy_capture_manager_v1_interface kImageCopy = {
    CreateSession, CursorSession, DestroyResource};

void BindImageCopy(wl_client* client, void*, uint32_t version, uint32_t id) {
  Bind(client, &ext_image_copy_capture_manager_v1_interface, &kImageCopy, version, id);
}
void BindOutputSources(wl_client* client, void*, uint32_t version, uint32_t id) {
  Bind(client, &ext_output_image_capture_source_manager_v1_interface, &kOutputSources, version,
       id);
}
void BindWindowSources(wl_client* client, void*, uint32_t version, uint32_t id) {
  Bind(client, &ext_foreign_toplevel_image_capture_source_manager_v1_interface, &kWindowSources,
       version, id);
}

}  // namespace

// The globals are offered at version 1, and the sources, sessions and frames take their version
// from the manager they come from.
void OfferImageCopy(wl_display* display, bool windows) {
  wl_global_create(display, &ext_image_copy_capture_manager_v1_interface, 1, nullptr,
                   BindImageCopy);
  wl_global_create(display, &ext_output_image_capture_source_manager_v1_interface, 1, nullptr,
                   BindOutputSources);
  if (windows) {
    wl_global_create(display, &ext_foreign_toplevel_image_capture_source_manager_v1_interface, 1,
                     nullptr, BindWindowSources);
  }
}

}  // namespace model
