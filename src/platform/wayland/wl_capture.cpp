#include "wl_capture.h"

#include <wayland-client.h>

#include <cstring>

#include "wl_frame.h"
#include "wl_screencopy.h"
#ifdef PIXNAB_HAVE_EXT_IMAGE_COPY_CAPTURE
#include "wl_image_copy.h"
#endif

namespace wayland {

namespace {

bool g_gaveNone = false;

#ifndef PIXNAB_HAVE_EXT_IMAGE_COPY_CAPTURE
bool ImageCopyOffered() { return false; }
bool ImageCopyOutput(const Output&, Frame&) { return false; }
bool WindowCopyOffered() { return false; }
bool ImageCopyWindow(ext_foreign_toplevel_handle_v1*, Frame&) { return false; }
bool WindowPictureSize(ext_foreign_toplevel_handle_v1*, uint32_t&, uint32_t&) { return false; }
#endif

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

// Through wlr-screencopy, which asks for the part alone: `frameBox` is
// what the frame shows.
bool ScreencopyPart(const Output& output, const Box& part, Frame& frame, Box& frameBox) {
  Box outputBox = OutputBox(output);
  bool whole = !RegionIsExact(output);
  Box asked = RegionToAsk(output, {part.left - outputBox.left, part.top - outputBox.top,
                                   part.right - outputBox.left, part.bottom - outputBox.top});
  frameBox = whole ? outputBox
                   : Box{asked.left + outputBox.left, asked.top + outputBox.top,
                         asked.right + outputBox.left, asked.bottom + outputBox.top};
  return ScreencopyOutput(output, asked, whole, frame);
}

// ext-image-copy-capture takes outputs whole; a frame it fails is asked of
// wlr-screencopy where the compositor offers that too. A frame that holds
// the target's rows as they are goes to `taken`, where the caller takes one.
bool CopyOutput(const Output& output, const Box& area, uint8_t* target, size_t stride,
                FrameMemory* taken) {
  Box part = Intersect(area, OutputBox(output));
  if (part.right <= part.left || part.bottom <= part.top) return true;
  Frame frame;
  Box frameBox = OutputBox(output);
  bool done = ImageCopyOutput(output, frame);
  if (!done) {
    Release(frame);
    frame = Frame{};
    done = !C().lost && ScreencopyPart(output, part, frame, frameBox);
  }
  Placement at = {frameBox, part, area.left, area.top};
  if (done && taken != nullptr && FrameIsTarget(frame, at, stride)) {
    *taken = FrameMemory{frame.pixels, frame.size};
    return true;
  }
  if (done) Place(frame, at, target, stride);
  Release(frame);
  return done;
}

void Blacken(int width, int height, uint8_t* target, size_t stride) {
  for (int row = 0; row < height; ++row) memset(target + row * stride, 0, width * 4u);
}

bool Inside(const Box& inner, const Box& outer) {
  return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
         outer.bottom >= inner.bottom;
}

}  // namespace

bool CanCapture() { return ImageCopyOffered() || ScreencopyOffered(); }

bool CaptureGaveNone() { return g_gaveNone; }

bool CopyDesktopArea(int left, int top, int width, int height, uint8_t* target,
                     size_t stride, FrameMemory* taken) {
  g_gaveNone = false;
  if (!CanCapture() || C().lost) return false;
  Box area = {left, top, left + width, top + height};
  // What no output covers is black; an area inside one output needs no fill.
  bool covered = false;
  int showing = 0;
  for (const Output* output : C().outputs) {
    covered = covered || Inside(area, OutputBox(*output));
    Box part = Intersect(area, OutputBox(*output));
    if (part.right > part.left && part.bottom > part.top) ++showing;
  }
  if (!covered) Blacken(width, height, target, stride);
  // Only the one output that shows all of it can hand its frame over.
  if (!covered || showing != 1) taken = nullptr;
  for (const Output* output : C().outputs) {
    if (CopyOutput(*output, area, target, stride, taken)) continue;
    g_gaveNone = !C().lost;
    return false;
  }
  return true;
}

void ReleaseFrameMemory(FrameMemory& memory) {
  Frame frame;
  frame.pixels = memory.pixels;
  frame.size = memory.size;
  Release(frame);
  memory = FrameMemory{};
}

bool CanCaptureWindows() { return WindowCopyOffered(); }

bool WindowPictureBox(ext_foreign_toplevel_handle_v1* window, Box& box) {
  uint32_t width = 0, height = 0;
  if (!WindowPictureSize(window, width, height) || width > INT32_MAX || height > INT32_MAX) {
    return false;
  }
  box = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
  return true;
}

bool CopyWindowArea(ext_foreign_toplevel_handle_v1* window, const Box& box, int left, int top,
                    int width, int height, uint8_t* target, size_t stride) {
  g_gaveNone = false;
  Box area = {left, top, left + width, top + height};
  if (!Inside(area, box)) Blacken(width, height, target, stride);
  Box part = Intersect(area, box);
  if (part.right <= part.left || part.bottom <= part.top) return true;
  // A window whose size changed since its rectangle was read has no
  // picture of that rectangle.
  Frame frame;
  bool done = ImageCopyWindow(window, frame) &&
              frame.width == static_cast<uint32_t>(box.right - box.left) &&
              frame.height == static_cast<uint32_t>(box.bottom - box.top);
  if (done) Place(frame, {box, part, area.left, area.top}, target, stride);
  Release(frame);
  g_gaveNone = !done && !C().lost;
  return done;
}

}  // namespace wayland
