#include "wl_frame.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace wayland {

namespace {

// XRGB and ARGB hold a pixel's bytes as the bitmap does (blue, green, red,
// x); XBGR and ABGR have red and blue the other way.
bool BitmapOrder(uint32_t format) {
  return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888;
}
bool RedFirst(uint32_t format) {
  return format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}

// Where the point (x, y) of the upright picture, W x H, lies in a frame
// that the transform made of it.
void Untransform(int32_t transform, int64_t x, int64_t y, int64_t w, int64_t h, int64_t& fx,
                 int64_t& fy) {
  if (transform >= WL_OUTPUT_TRANSFORM_FLIPPED) x = w - 1 - x;
  switch (transform & 3) {
    case WL_OUTPUT_TRANSFORM_90: fx = y; fy = w - 1 - x; return;
    case WL_OUTPUT_TRANSFORM_180: fx = w - 1 - x; fy = h - 1 - y; return;
    case WL_OUTPUT_TRANSFORM_270: fx = h - 1 - y; fy = x; return;
    default: fx = x; fy = y; return;
  }
}

// An upright frame pixel for pixel (no transform, no scale): whole rows,
// as the frame's XRGB bytes are already blue, green, red, x.
bool PlaceRows(const Frame& frame, const Placement& at, uint8_t* target, size_t stride) {
  int64_t bw = at.frameBox.right - at.frameBox.left, bh = at.frameBox.bottom - at.frameBox.top;
  if (frame.transform != WL_OUTPUT_TRANSFORM_NORMAL || frame.width != bw || frame.height != bh ||
      !BitmapOrder(frame.format)) {
    return false;
  }
  size_t bytes = static_cast<size_t>(at.copy.right - at.copy.left) * 4;
  for (int32_t y = at.copy.top; y < at.copy.bottom; ++y) {
    int64_t fy = y - at.frameBox.top;
    if (frame.yInvert) fy = frame.height - 1 - fy;
    memcpy(target + static_cast<size_t>(y - at.top) * stride +
               static_cast<size_t>(at.copy.left - at.left) * 4,
           frame.pixels + fy * frame.stride + (at.copy.left - at.frameBox.left) * 4, bytes);
  }
  return true;
}

// Where the pixel (x, y) of the upright picture, W x H, lies in the frame's
// memory: its offset in bytes.
int64_t FrameOffset(const Frame& frame, int64_t x, int64_t y, int64_t w, int64_t h) {
  int64_t fx, fy;
  Untransform(frame.transform, x, y, w, h, fx, fy);
  if (frame.yInvert) fy = frame.height - 1 - fy;
  return fy * frame.stride + fx * 4;
}

// A frame at the picture's own size (turned, flipped, y-inverted): each
// pixel along a row of the target is one fixed step on from the last in
// the frame, the same pixels as the general mapping in Place takes.
bool PlaceUnscaled(const Frame& frame, const Placement& at, uint8_t* target, size_t stride) {
  bool turned = (frame.transform & 1) != 0;
  int64_t w = turned ? frame.height : frame.width, h = turned ? frame.width : frame.height;
  if (w != at.frameBox.right - at.frameBox.left || h != at.frameBox.bottom - at.frameBox.top) {
    return false;
  }
  bool swap = RedFirst(frame.format);
  int blue = swap ? 2 : 0, red = 2 - blue;
  int64_t x0 = at.copy.left - at.frameBox.left;
  for (int32_t y = at.copy.top; y < at.copy.bottom; ++y) {
    uint8_t* out = target + static_cast<size_t>(y - at.top) * stride +
                   static_cast<size_t>(at.copy.left - at.left) * 4;
    int64_t ty = y - at.frameBox.top;
    int64_t first = FrameOffset(frame, x0, ty, w, h);
    int64_t step = FrameOffset(frame, x0 + 1, ty, w, h) - first;
    const uint8_t* in = frame.pixels + first;
    for (int32_t x = at.copy.left; x < at.copy.right; ++x, out += 4, in += step) {
      out[0] = in[blue];
      out[1] = in[1];
      out[2] = in[red];
      out[3] = 0;
    }
  }
  return true;
}

bool SameBox(const Box& a, const Box& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

bool SupportedFormat(uint32_t format) { return BitmapOrder(format) || RedFirst(format); }

namespace {

// What a compositor names is taken only where the arithmetic on it holds:
// a shm pool's size is a 32-bit signed number.
bool Sensible(const Frame& frame) {
  uint64_t size = uint64_t{frame.stride} * frame.height;
  return SupportedFormat(frame.format) && frame.width > 0 && frame.height > 0 &&
         uint64_t{frame.stride} >= uint64_t{frame.width} * 4 && size <= INT32_MAX;
}

}  // namespace

wl_buffer* MakeBuffer(Frame& frame) {
  if (!Sensible(frame) || C().shm == nullptr) return nullptr;
  frame.size = static_cast<size_t>(frame.stride) * frame.height;
  int fd = memfd_create("pixnab-frame", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* mapped = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(frame.size)) == 0) {
    mapped = mmap(nullptr, frame.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (mapped == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(C().shm, fd, static_cast<int32_t>(frame.size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(frame.width),
                                static_cast<int32_t>(frame.height),
                                static_cast<int32_t>(frame.stride), frame.format);
  wl_shm_pool_destroy(pool);
  close(fd);
  frame.pixels = static_cast<uint8_t*>(mapped);
  return buffer;
}

void Release(Frame& frame) {
  if (frame.pixels != nullptr) munmap(frame.pixels, frame.size);
  frame.pixels = nullptr;
}

bool DispatchUntil(const bool& done, const bool& failed) {
  while (!done && !failed) {
    if (wl_display_dispatch(C().display) < 0) {
      C().lost = true;
      return false;
    }
  }
  return !failed;
}

Box Intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

void Place(const Frame& frame, const Placement& at, uint8_t* target, size_t stride) {
  if (PlaceRows(frame, at, target, stride)) return;
  if (PlaceUnscaled(frame, at, target, stride)) return;
  bool turned = (frame.transform & 1) != 0;
  int64_t w = turned ? frame.height : frame.width, h = turned ? frame.width : frame.height;
  int64_t bw = at.frameBox.right - at.frameBox.left, bh = at.frameBox.bottom - at.frameBox.top;
  bool swap = RedFirst(frame.format);
  for (int32_t y = at.copy.top; y < at.copy.bottom; ++y) {
    uint8_t* out = target + static_cast<size_t>(y - at.top) * stride +
                   static_cast<size_t>(at.copy.left - at.left) * 4;
    int64_t ty = (y - at.frameBox.top) * h / bh;
    for (int32_t x = at.copy.left; x < at.copy.right; ++x, out += 4) {
      const uint8_t* in =
          frame.pixels + FrameOffset(frame, (x - at.frameBox.left) * w / bw, ty, w, h);
      out[0] = swap ? in[2] : in[0];
      out[1] = in[1];
      out[2] = swap ? in[0] : in[2];
      out[3] = 0;
    }
  }
}

bool FrameIsTarget(const Frame& frame, const Placement& at, size_t stride) {
  int64_t width = at.copy.right - at.copy.left, height = at.copy.bottom - at.copy.top;
  return frame.transform == WL_OUTPUT_TRANSFORM_NORMAL && !frame.yInvert &&
         BitmapOrder(frame.format) &&
         SameBox(at.frameBox, at.copy) && at.left == at.copy.left && at.top == at.copy.top &&
         frame.width == width && frame.height == height && frame.stride == stride &&
         stride == static_cast<size_t>(width) * 4;
}

}  // namespace wayland
