// MIT-SHM: bitmap memory that the server shares, so that a copy from the
// screen is one XShmGetImage straight into it.
#pragma once

#include <xcb/shm.h>

#include <cstddef>
#include <cstdint>

namespace x11 {

struct SharedMemory {
  uint8_t* pixels = nullptr;
  xcb_shm_seg_t segment = 0;
};

// Zero-filled memory the server reads and writes too; false where it can't
// (a remote display).
bool AttachShared(size_t size, SharedMemory& memory);
void DetachShared(const SharedMemory& memory);
// The root window's area at (x, y), cx x cy pixels, as ZPixmap into the
// segment at offset.
bool GetSharedImage(xcb_shm_seg_t segment, uint32_t offset, int x, int y, int cx, int cy);

}  // namespace x11
