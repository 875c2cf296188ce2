// MIT-SHM: bitmap memory that the server shares, so that a copy from the
// screen is one XShmGetImage straight into it.
//
// The memory is handed to the server as a file descriptor (memfd, MIT-SHM
// 1.2) wherever the server takes one: a System V segment is named by a
// number that means another segment to a server in another IPC namespace
// (a container sharing the X socket), which would then read and write
// another process's memory. Only a server without 1.2 gets a segment.
#pragma once

#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>

namespace x11 {

struct SharedMemory {
  uint8_t* pixels = nullptr;
  xcb_shm_seg_t segment = 0;
  size_t mappedSize = 0;  // of a memfd mapping; 0 for a System V segment
};

// Zero-filled memory the server reads and writes too; false where it can't
// (a remote display).
bool AttachShared(size_t size, SharedMemory& memory);
void DetachShared(const SharedMemory& memory);
// The root window's area at (x, y), cx x cy pixels, as ZPixmap into the
// segment at offset.
bool GetSharedImage(xcb_drawable_t source, xcb_shm_seg_t segment, uint32_t offset, int x, int y,
                    int cx, int cy);

}  // namespace x11
