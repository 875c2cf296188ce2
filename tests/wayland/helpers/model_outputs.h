// The outputs of the tests' own compositor and the pixels it fills
// buffers with (model.h): what model_capture.cpp copies.
#pragma once

#include <cstdint>
#include <vector>

struct wl_display;
struct wl_resource;

namespace model {

struct Output {
  int index = 0;
  int32_t modeWidth = 0, modeHeight = 0;  // the buffer's size
  int32_t x = 0, y = 0;                   // the logical position
  int32_t scale = 1;
  int32_t transform = 0;  // wl_output's
};

struct Box {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// --output's option.
bool ReadOutput(const char* text, Output& output);
void CreateOutputs(wl_display* display, const std::vector<Output>& outputs);
// The last output is unplugged once this many output buffers are filled
// (0: never): its global goes, and its frames fail from then on.
void UnplugAfter(int buffers);
// The output of a client's wl_output; null for another resource and for an
// unplugged output's.
const Output* OutputOf(wl_resource* output);

// The buffer's box of a region of the output, in output-local logical
// pixels, as wlroots maps it: scaled, then transformed by the inverse of
// the output's transform.
Box RegionInBuffer(const Output& output, const Box& region);

// A buffer's rows (`stride` bytes apart, in the shm `format`) filled with
// `box` of the output's buffer, or with the window's picture.
void FillOutput(const Output& output, const Box& box, uint32_t format, uint8_t* pixels,
                int32_t stride);
void FillWindow(int index, int32_t width, int32_t height, uint32_t format, uint8_t* pixels,
                int32_t stride);

}  // namespace model
