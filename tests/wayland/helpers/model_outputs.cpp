/*
 * Keeps the list of outputs, announces them through wl_output and xdg-output, and paints buffers
 * with the output and window patterns. CreateOutputs stores the list once, and from then on
 * globals and client resources point into it; OutputOf leads from a client's resource back to its
 * entry. The mapping runs both ways: RegionInBuffer takes a logical region into the buffer, and
 * FillOutput goes from each buffer pixel back to the logical pixel it shows. FillOutput also
 * counts the buffers it fills, and that count can unplug the last output, after which OutputOf no
 * longer gives it out.
 */
#include "model_outputs.h"

#include <wayland-server.h>

#include <cstdio>
#include <cstring>

#include "model_pattern.h"
#include "xdg-output-unstable-v1-server-protocol.h"

namespace model {

namespace {

// Globals and wl_output resources hold pointers to the elements, so the vector must not grow or be
// replaced once CreateOutputs has run.
std::vector<Output> g_outputs;
std::vector<wl_global*> g_globals;
int g_unplugAfter = 0, g_filled = 0;
bool g_unplugged = false;

void Unplug() {
  // Removing tells clients that the global is gone but keeps it alive, so a bind already on its
  // way still works. The globals are in the order of the outputs, so the back one is the last
  // output's.
  wl_global_remove(g_globals.back());
  g_unplugged = true;
}

// wlroots' wlr_box_transform: `box` of a space `width` x `height` as the
// transform lays it.
Box Transform(const Box& box, int32_t transform, int32_t width, int32_t height) {
  Box out = box;
  // The odd transforms are the quarter turns, plain or flipped, and they swap the sides.
  if (transform % 2 != 0) {
    out.width = box.height;
    out.height = box.width;
  }
  // `width` and `height` are those of the space before the turn. With 90 in a space of 100 x 50,
  // the pixel at (0, 0) goes to x = 50 - 0 - 1 = 49, y = 0, in a space of 50 x 100.
  switch (transform) {
    case WL_OUTPUT_TRANSFORM_90: out.x = height - box.y - box.height; out.y = box.x; break;
    case WL_OUTPUT_TRANSFORM_180:
      out.x = width - box.x - box.width;
      out.y = height - box.y - box.height;
      break;
    case WL_OUTPUT_TRANSFORM_270: out.x = box.y; out.y = width - box.x - box.width; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED: out.x = width - box.x - box.width; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED_90: out.x = box.y; out.y = box.x; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED_180: out.y = height - box.y - box.height; break;
    case WL_OUTPUT_TRANSFORM_FLIPPED_270:
      out.x = height - box.y - box.height;
      out.y = width - box.x - box.width;
      break;
    default: break;
  }
  return out;
}

// wlroots' wlr_output_transform_invert.
int32_t Invert(int32_t transform) {
  // Only 90 (1) and 270 (3) differ from their own inverse, and flipping bit 2 swaps them. The
  // flipped transforms, 4 to 7, undo themselves.
  bool quarter = (transform & WL_OUTPUT_TRANSFORM_90) != 0;
  return quarter && transform < WL_OUTPUT_TRANSFORM_FLIPPED ? transform ^ WL_OUTPUT_TRANSFORM_180
                                                             : transform;
}

// The logical size: the mode turned as the transform turns it, unscaled.
void LogicalSize(const Output& output, int32_t& width, int32_t& height) {
  // A mode of 1920 x 1080 with transform 90 and scale 2 gives 540 x 960.
  bool turned = output.transform % 2 != 0;
  width = (turned ? output.modeHeight : output.modeWidth) / output.scale;
  height = (turned ? output.modeWidth : output.modeHeight) / output.scale;
}

void Put(uint32_t rgb, uint32_t format, uint8_t* at) {
  uint8_t red = rgb >> 16 & 0xFF, green = rgb >> 8 & 0xFF, blue = rgb & 0xFF;
  bool bgr = format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
  // The formats name a little-endian word, so the lowest byte comes first: 0x123456 is stored as
  // 56 34 12 FF for XRGB8888 and as 12 34 56 FF for XBGR8888.
  at[0] = bgr ? red : blue;
  at[1] = green;
  at[2] = bgr ? blue : red;
  at[3] = 0xFF;
}

void DestroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
const struct zxdg_output_v1_interface kXdgOutput = {DestroyResource};

void GetXdgOutput(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* output) {
  const Output* of = OutputOf(output);
  wl_resource* xdg = wl_resource_create(client, &zxdg_output_v1_interface,
                                        wl_resource_get_version(manager), id);
  wl_resource_set_implementation(xdg, &kXdgOutput, nullptr, nullptr);
  // The client's id needs its object even when the output is unknown; such an object just gets no
  // events.
  if (of == nullptr) return;
  int32_t width, height;
  LogicalSize(*of, width, height);
  zxdg_output_v1_send_logical_position(xdg, of->x, of->y);
  zxdg_output_v1_send_logical_size(xdg, width, height);
  zxdg_output_v1_send_done(xdg);
}
const struct zxdg_output_manager_v1_interface kXdgManager = {DestroyResource, GetXdgOutput};

void BindXdgManager(wl_client* client, void*, uint32_t version, uint32_t id) {
  wl_resource* manager = wl_resource_create(client, &zxdg_output_manager_v1_interface, version, id);
  wl_resource_set_implementation(manager, &kXdgManager, nullptr, nullptr);
}

// Its address also serves as the mark by which OutputOf recognises the resources made in
// BindOutput.
const struct wl_output_interface kOutput = {DestroyResource};

void BindOutput(wl_client* client, void* data, uint32_t version, uint32_t id) {
  Output& output = *static_cast<Output*>(data);
  wl_resource* resource = wl_resource_create(client, &wl_output_interface, version, id);
  wl_resource_set_implementation(resource, &kOutput, &output, nullptr);
  wl_output_send_geometry(resource, output.x, output.y, 300, 200, WL_OUTPUT_SUBPIXEL_UNKNOWN,
                          "model", "output", output.transform);
  wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT, output.modeWidth, output.modeHeight,
                      60000);
  // A client that bound version 1 does not know scale and done, and must not be sent them.
  if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(resource, output.scale);
  if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(resource);
}

}  // namespace

bool ReadOutput(const char* text, Output& output) {
  int read = sscanf(text, "%d,%d,%d,%d,%d,%d", &output.modeWidth, &output.modeHeight, &output.x,
                    &output.y, &output.scale, &output.transform);
  // Scale and transform may be left out and then keep their defaults: "800,600,0,0" reads 4
  // numbers and means scale 1, transform 0. A scale of 0 is refused because LogicalSize and
  // FillOutput divide by it.
  return read >= 4 && output.modeWidth > 0 && output.modeHeight > 0 && output.scale > 0 &&
         output.transform >= 0 && output.transform <= 7;
}

void CreateOutputs(wl_display* display, const std::vector<Output>& outputs) {
  g_outputs = outputs;
  for (size_t i = 0; i < g_outputs.size(); ++i) {
    g_outputs[i].index = static_cast<int>(i);
    // The address is taken only after the whole list has been copied, so it stays valid for
    // BindOutput.
    g_globals.push_back(
        wl_global_create(display, &wl_output_interface, 3, &g_outputs[i], BindOutput));
  }
  wl_global_create(display, &zxdg_output_manager_v1_interface, 2, nullptr, BindXdgManager);
}

const Output* OutputOf(wl_resource* output) {
  // The check covers interface and implementation, so the user data below is known to be an
  // Output.
  if (output == nullptr || !wl_resource_instance_of(output, &wl_output_interface, &kOutput)) {
    return nullptr;
  }
  const Output* of = static_cast<const Output*>(wl_resource_get_user_data(output));
  return g_unplugged && of == &g_outputs.back() ? nullptr : of;
}

void UnplugAfter(int buffers) { g_unplugAfter = buffers; }

Box RegionInBuffer(const Output& output, const Box& region) {
  int32_t width, height;
  LogicalSize(output, width, height);
  // The region is scaled to buffer pixels before it is turned, within the upright size. For a mode
  // of 100 x 50 with transform 90 and scale 1, the region 0,0 10x20 is turned by 270 in a space of
  // 50 x 100 and becomes 0,40 20x10.
  Box scaled = {region.x * output.scale, region.y * output.scale, region.width * output.scale,
                region.height * output.scale};
  return Transform(scaled, Invert(output.transform), width * output.scale,
                   height * output.scale);
}

// Each buffer pixel shows the logical pixel that the output's transform
// laid there: the inverse of the way in, the transform itself.
void FillOutput(const Output& output, const Box& box, uint32_t format, uint8_t* pixels,
                int32_t stride) {
  for (int32_t y = 0; y < box.height; ++y) {
    for (int32_t x = 0; x < box.width; ++x) {
      Box upright = Transform({box.x + x, box.y + y, 1, 1}, output.transform, output.modeWidth,
                              output.modeHeight);
      // At scale 2 each block of 2 x 2 buffer pixels has one logical pixel's colour. The offsets
      // are widened to size_t so that large buffers don't overflow 32 bits.
      Put(OutputPixel(output.index, upright.x / output.scale, upright.y / output.scale), format,
          pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4);
    }
  }
  // Both protocols' output copies count here, window pictures don't. The count starts at 1, so 0
  // never matches, and being equal happens once. The buffer is already complete, so the frame that
  // triggers the unplugging still succeeds.
  if (++g_filled == g_unplugAfter) Unplug();
}

void FillWindow(int index, int32_t width, int32_t height, uint32_t format, uint8_t* pixels,
                int32_t stride) {
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      Put(WindowPixel(index, x, y), format,
          pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4);
    }
  }
}

}  // namespace model
