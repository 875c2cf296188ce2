/*
 * Sets up pixel memory that this process and the X server both map, and has the server copy screen
 * areas into it. AttachShared checks for the extension, then takes the descriptor or the System V
 * path; both fill the SharedMemory only once the server has accepted the segment. GetSharedImage
 * needs that segment id, and DetachShared undoes the attachment, telling the two kinds apart by
 * mappedSize.
 */
#include "x11_shm.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>

#include "x11_display.h"

namespace x11 {

namespace {

bool HasShm() {
  static int known = -1;
  // -1 means not asked yet; the answer is then kept for the whole process. The extension data
  // belongs to xcb's cache, so it isn't freed here.
  if (known < 0) {
    const xcb_query_extension_reply_t* shm =
        xcb_get_extension_data(DisplayOrExit().connection, &xcb_shm_id);
    known = shm != nullptr && shm->present ? 1 : 0;
  }
  return known == 1;
}

// Whether the server takes memory as a file descriptor (MIT-SHM 1.2).
bool TakesDescriptors() {
  static int known = -1;
  if (known < 0) {
    xcb_connection_t* c = DisplayOrExit().connection;
    xcb_shm_query_version_reply_t* version =
        xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    // Version 1.1 gives 0, 1.2 and 2.0 give 1; no reply counts as 0 and leads to System V.
    known = version != nullptr && (version->major_version > 1 ||
                                   (version->major_version == 1 && version->minor_version >= 2))
                ? 1
                : 0;
    free(version);
  }
  return known == 1;
}

// Zero-filled memory of our own, shared with the server by its descriptor.
bool AttachMemfd(size_t size, SharedMemory& memory) {
  int fd = memfd_create("pixnab", MFD_CLOEXEC);
  if (fd < 0) return false;
  // A new memfd is empty: without ftruncate, touching the mapped pages would raise SIGBUS.
  void* mapped = ftruncate(fd, static_cast<off_t>(size)) == 0
                     ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                     : MAP_FAILED;
  if (mapped == MAP_FAILED) {
    close(fd);
    return false;
  }
  xcb_connection_t* c = DisplayOrExit().connection;
  xcb_shm_seg_t segment = xcb_generate_id(c);
  // The request takes the descriptor with it and closes it.
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 0));
  // A broken connection also yields a null error, so success needs Alive() too.
  if (error != nullptr || !Alive()) {
    free(error);
    munmap(mapped, size);
    return false;
  }
  memory.pixels = static_cast<uint8_t*>(mapped);
  memory.segment = segment;
  memory.mappedSize = size;
  return true;
}

bool AttachSystemV(size_t size, SharedMemory& memory) {
  int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* attached = shmat(id, nullptr, 0);
  if (attached == reinterpret_cast<void*>(-1)) {
    // With no one attached this frees the segment at once; otherwise it would outlive the process.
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
  // mappedSize isn't set: it must come in as 0, or DetachShared would use munmap here.
  memory.pixels = static_cast<uint8_t*>(attached);
  memory.segment = segment;
  return true;
}

}  // namespace

bool AttachShared(size_t size, SharedMemory& memory) {
  if (!HasShm() || size == 0) return false;
  return TakesDescriptors() ? AttachMemfd(size, memory) : AttachSystemV(size, memory);
}

void DetachShared(const SharedMemory& memory) {
  if (Alive()) {
    xcb_shm_detach(DisplayOrExit().connection, memory.segment);
    xcb_flush(DisplayOrExit().connection);
  }
  if (memory.mappedSize != 0) {
    munmap(memory.pixels, memory.mappedSize);
  } else {
    shmdt(memory.pixels);
  }
}

bool GetSharedImage(xcb_drawable_t source, xcb_shm_seg_t segment, uint32_t offset, int x, int y,
                    int cx, int cy) {
  xcb_connection_t* c = DisplayOrExit().connection;
  xcb_shm_get_image_cookie_t cookie =
      xcb_shm_get_image(c, source, static_cast<int16_t>(x), static_cast<int16_t>(y),
                        static_cast<uint16_t>(cx), static_cast<uint16_t>(cy), ~0u,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, segment, offset);
  // Waits until the server has written the pixels; an error or a lost connection gives null, hence
  // false.
  xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(c, cookie, nullptr);
  free(reply);
  return reply != nullptr;
}

}  // namespace x11
