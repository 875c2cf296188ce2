#include "wl_capture.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "wl_client.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace wayland {

namespace {

// One frame of one output (or part of one), as the compositor sent it.
struct Frame {
  uint32_t format = 0, width = 0, height = 0, stride = 0;
  bool announced = false, yInvert = false, ready = false, failed = false;
  uint8_t* pixels = nullptr;
  size_t size = 0;
};

void FrameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width,
                 uint32_t height, uint32_t stride) {
  Frame* frame = static_cast<Frame*>(data);
  *frame = Frame{format, width, height, stride, true};
}
void FrameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
  static_cast<Frame*>(data)->yInvert = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void FrameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
  static_cast<Frame*>(data)->ready = true;
}
void FrameFailed(void* data, zwlr_screencopy_frame_v1*) {
  static_cast<Frame*>(data)->failed = true;
}

const zwlr_screencopy_frame_v1_listener kFrameListener = {
    FrameBuffer, FrameFlags, FrameReady, FrameFailed, nullptr, nullptr, nullptr};

bool Dispatch(const Frame& frame, bool Frame::*until) {
  while (!(frame.*until) && !frame.failed) {
    if (wl_display_dispatch(C().display) < 0) {
      C().lost = true;
      return false;
    }
  }
  return !frame.failed;
}

bool SupportedFormat(uint32_t format) {
  return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
         format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}

// The shared memory the compositor copies into, then the copy itself.
bool CopyInto(zwlr_screencopy_frame_v1* handle, Frame& frame) {
  if (!SupportedFormat(frame.format) || frame.stride < frame.width * 4) return false;
  frame.size = static_cast<size_t>(frame.stride) * frame.height;
  int fd = memfd_create("pixnab-frame", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* mapped = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(frame.size)) == 0) {
    mapped = mmap(nullptr, frame.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (mapped == MAP_FAILED) {
    close(fd);
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(C().shm, fd, static_cast<int32_t>(frame.size));
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(frame.width),
                                static_cast<int32_t>(frame.height),
                                static_cast<int32_t>(frame.stride), frame.format);
  wl_shm_pool_destroy(pool);
  close(fd);
  frame.pixels = static_cast<uint8_t*>(mapped);
  zwlr_screencopy_frame_v1_copy(handle, buffer);
  bool done = Dispatch(frame, &Frame::ready);
  wl_buffer_destroy(buffer);
  return done;
}

void Release(Frame& frame) {
  if (frame.pixels != nullptr) munmap(frame.pixels, frame.size);
  frame.pixels = nullptr;
}

// The frame of `box` (output-local logical pixels), or of the whole output
// when `whole`.
bool CaptureOutput(const Output& output, const Box& box, bool whole, Frame& frame) {
  zwlr_screencopy_frame_v1* handle =
      whole ? zwlr_screencopy_manager_v1_capture_output(C().screencopy, 0, output.output)
            : zwlr_screencopy_manager_v1_capture_output_region(
                  C().screencopy, 0, output.output, box.left, box.top, box.right - box.left,
                  box.bottom - box.top);
  zwlr_screencopy_frame_v1_add_listener(handle, &kFrameListener, &frame);
  bool done = Dispatch(frame, &Frame::announced) && CopyInto(handle, frame);
  zwlr_screencopy_frame_v1_destroy(handle);
  return done;
}

// Where the point (x, y) of the upright picture, W x H, lies in a frame
// that the output's transform made of it.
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

struct Placement {
  Box frameBox;   // what the frame shows, in desktop coordinates
  Box copy;       // the part of it to copy, in desktop coordinates
  int left, top;  // the target's origin in desktop coordinates
};

// An upright frame pixel for pixel (no transform, no scale): whole rows,
// as the frame's XRGB bytes are already blue, green, red, x.
bool PlaceRows(const Output& output, const Frame& frame, const Placement& at, uint8_t* target,
               size_t stride) {
  int64_t bw = at.frameBox.right - at.frameBox.left, bh = at.frameBox.bottom - at.frameBox.top;
  if (output.transform != WL_OUTPUT_TRANSFORM_NORMAL || frame.width != bw || frame.height != bh ||
      (frame.format != WL_SHM_FORMAT_XRGB8888 && frame.format != WL_SHM_FORMAT_ARGB8888)) {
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

void Place(const Output& output, const Frame& frame, const Placement& at, uint8_t* target,
           size_t stride) {
  if (PlaceRows(output, frame, at, target, stride)) return;
  bool turned = (output.transform & 1) != 0;
  int64_t w = turned ? frame.height : frame.width, h = turned ? frame.width : frame.height;
  int64_t bw = at.frameBox.right - at.frameBox.left, bh = at.frameBox.bottom - at.frameBox.top;
  bool swap = frame.format == WL_SHM_FORMAT_XBGR8888 || frame.format == WL_SHM_FORMAT_ABGR8888;
  for (int32_t y = at.copy.top; y < at.copy.bottom; ++y) {
    uint8_t* out = target + static_cast<size_t>(y - at.top) * stride +
                   static_cast<size_t>(at.copy.left - at.left) * 4;
    int64_t ty = (y - at.frameBox.top) * h / bh;
    for (int32_t x = at.copy.left; x < at.copy.right; ++x, out += 4) {
      int64_t fx, fy;
      Untransform(output.transform, (x - at.frameBox.left) * w / bw, ty, w, h, fx, fy);
      if (frame.yInvert) fy = frame.height - 1 - fy;
      const uint8_t* in = frame.pixels + fy * frame.stride + fx * 4;
      out[0] = swap ? in[2] : in[0];
      out[1] = in[1];
      out[2] = swap ? in[0] : in[2];
      out[3] = 0;
    }
  }
}

Box Intersect(const Box& a, const Box& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// A region costs only its own pixels. The compositor maps it from the
// output's logical space into its buffer, undoing the transform and the
// scale; at a whole scale that mapping is exact, and the region's pixels
// are those of the whole frame. A turned output at a fractional scale is
// taken whole, so that its pixels come from one mapping.
bool RegionIsExact(const Output& output) {
  if (output.transform == WL_OUTPUT_TRANSFORM_NORMAL) return true;
  bool turned = (output.transform & 1) != 0;
  int64_t uprightWidth = turned ? output.modeHeight : output.modeWidth;
  int64_t uprightHeight = turned ? output.modeWidth : output.modeHeight;
  return int64_t{output.width} * output.scale == uprightWidth &&
         int64_t{output.height} * output.scale == uprightHeight;
}

// The region to ask for, in output-local logical pixels. Compositors
// disagree on the way a quarter turn maps a region into the buffer
// (sway 1.7's wlroots turns it the other way), but a region symmetric
// about the output's centre lands the same either way: a quarter-turned
// output is asked for the part and its mirror through the centre.
Box RegionToAsk(const Output& output, const Box& local) {
  if (output.transform != WL_OUTPUT_TRANSFORM_90 && output.transform != WL_OUTPUT_TRANSFORM_270) {
    return local;
  }
  int32_t w = output.width, h = output.height;
  return {std::min(local.left, w - local.right), std::min(local.top, h - local.bottom),
          std::max(local.right, w - local.left), std::max(local.bottom, h - local.top)};
}

bool CopyOutput(const Output& output, const Box& area, uint8_t* target, size_t stride) {
  Box outputBox = OutputBox(output);
  Box part = Intersect(area, outputBox);
  if (part.right <= part.left || part.bottom <= part.top) return true;
  bool whole = !RegionIsExact(output);
  Box asked = RegionToAsk(output, {part.left - outputBox.left, part.top - outputBox.top,
                                   part.right - outputBox.left, part.bottom - outputBox.top});
  Frame frame;
  if (!CaptureOutput(output, asked, whole, frame)) {
    Release(frame);
    return false;
  }
  Box shown = {asked.left + outputBox.left, asked.top + outputBox.top,
               asked.right + outputBox.left, asked.bottom + outputBox.top};
  Placement at = {whole ? outputBox : shown, part, area.left, area.top};
  Place(output, frame, at, target, stride);
  Release(frame);
  return true;
}

}  // namespace

bool CanCapture() { return C().screencopy != nullptr && C().shm != nullptr; }

bool CopyDesktopArea(int left, int top, int width, int height, uint8_t* target,
                     size_t stride) {
  if (!CanCapture() || C().lost) return false;
  Box area = {left, top, left + width, top + height};
  // What no output covers is black; an area inside one output needs no fill.
  bool covered = false;
  for (const Output* output : C().outputs) {
    Box o = OutputBox(*output);
    covered = covered || (o.left <= area.left && o.top <= area.top && o.right >= area.right &&
                          o.bottom >= area.bottom);
  }
  for (int row = 0; row < height && !covered; ++row) memset(target + row * stride, 0, width * 4u);
  for (const Output* output : C().outputs) {
    if (!CopyOutput(*output, area, target, stride)) return false;
  }
  return true;
}

}  // namespace wayland
