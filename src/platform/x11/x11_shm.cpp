#include "x11_shm.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>

#include "x11_display.h"

namespace x11 {

namespace {

bool HasShm() {
  static int known = -1;
  if (known < 0) {
    const xcb_query_extension_reply_t* shm =
        xcb_get_extension_data(DisplayOrExit().connection, &xcb_shm_id);
    known = shm != nullptr && shm->present ? 1 : 0;
  }
  return known == 1;
}

}  // namespace

bool AttachShared(size_t size, SharedMemory& memory) {
  if (!HasShm()) return false;
  int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* attached = shmat(id, nullptr, 0);
  if (attached == reinterpret_cast<void*>(-1)) {
    shmctl(id, IPC_RMID, nullptr);
    return false;
  }
  xcb_shm_seg_t segment = xcb_generate_id(DisplayOrExit().connection);
  xcb_generic_error_t* error = xcb_request_check(
      DisplayOrExit().connection,
      xcb_shm_attach_checked(DisplayOrExit().connection, segment, static_cast<uint32_t>(id), 0));
  // Once the server holds it, the segment goes when both sides let go; a
  // killed process leaves nothing behind.
  shmctl(id, IPC_RMID, nullptr);
  if (error != nullptr || !Alive()) {
    free(error);
    shmdt(attached);
    return false;
  }
  memory.pixels = static_cast<uint8_t*>(attached);
  memory.segment = segment;
  return true;
}

void DetachShared(const SharedMemory& memory) {
  if (Alive()) {
    xcb_shm_detach(DisplayOrExit().connection, memory.segment);
    xcb_flush(DisplayOrExit().connection);
  }
  shmdt(memory.pixels);
}

bool GetSharedImage(xcb_shm_seg_t segment, uint32_t offset, int x, int y, int cx, int cy) {
  xcb_connection_t* c = DisplayOrExit().connection;
  xcb_shm_get_image_cookie_t cookie =
      xcb_shm_get_image(c, DisplayOrExit().root, static_cast<int16_t>(x), static_cast<int16_t>(y),
                        static_cast<uint16_t>(cx), static_cast<uint16_t>(cy), ~0u,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, segment, offset);
  xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(c, cookie, nullptr);
  free(reply);
  return reply != nullptr;
}

}  // namespace x11
