// The options of the tests' own compositor for its outputs and capture
// globals (model.h), and what the protocols' files share.
#include <wayland-server.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "model.h"
#include "model_capture.h"

namespace model {

namespace {

// ReadOption fills this while the command line is read. CreateGlobals takes the outputs and offers
// from it once, while Fails and ExtFormat go on reading it for as long as clients capture.
struct Options {
  std::vector<Output> outputs;
  std::vector<std::string> offers;
  uint32_t extFormat = WL_SHM_FORMAT_XRGB8888;
  std::vector<std::string> failures;  // --fail's
};

Options g_options;

// Whole names are compared, so "ext" in the list does not also match "ext-first" or "ext:output
// 0".
bool Listed(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}
bool Offered(const char* name) { return Listed(g_options.offers, name); }

// Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
    parts.push_back(text.substr(start, comma - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// An unknown name returns false and leaves `format` as it was.
bool ReadFormat(const std::string& name, uint32_t& format) {
  if (name == "xrgb8888") format = WL_SHM_FORMAT_XRGB8888;
  else if (name == "xbgr8888") format = WL_SHM_FORMAT_XBGR8888;
  else if (name == "rgb565") format = WL_SHM_FORMAT_RGB565;
  else return false;
  return true;
}

}  // namespace

bool Fails(const char* failure) { return Listed(g_options.failures, failure); }

uint32_t ExtFormat() { return g_options.extFormat; }

std::string Text(const Box& box) {
  return std::to_string(box.x) + "," + std::to_string(box.y) + " " + std::to_string(box.width) +
         "x" + std::to_string(box.height);
}

// Destroying the resource also runs the destroy handler it was created with, and that is where
// handlers such as SourceGone free the state.
void DestroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

bool FillBuffer(wl_resource* buffer, int32_t width, int32_t height, uint32_t format,
                const std::function<void(uint8_t*, int32_t)>& fill) {
  wl_shm_buffer* shm = buffer != nullptr ? wl_shm_buffer_get(buffer) : nullptr;
  // A null or non-shm buffer ends here too, so `fill` runs only with the exact size and format it
  // was written for.
  if (shm == nullptr || wl_shm_buffer_get_width(shm) != width ||
      wl_shm_buffer_get_height(shm) != height || wl_shm_buffer_get_format(shm) != format) {
    return false;
  }
  // The access pair lets libwayland catch the fault when a client has shrunk the file behind its
  // pool, so the pixels may be touched only between the two calls.
  wl_shm_buffer_begin_access(shm);
  fill(static_cast<uint8_t*>(wl_shm_buffer_get_data(shm)), wl_shm_buffer_get_stride(shm));
  wl_shm_buffer_end_access(shm);
  return true;
}

bool ReadOption(const std::string& arg, bool& valid) {
  // Gives the text after the prefix, pointing into `arg`, or null when the option is another one.
  auto value = [&](const char* name) -> const char* {
    size_t length = strlen(name);
    return arg.compare(0, length, name) == 0 ? arg.c_str() + length : nullptr;
  };
  valid = true;
  Output output;
  if (const char* outputText = value("--output=")) {
    valid = ReadOutput(outputText, output);
    g_options.outputs.push_back(output);
  } else if (const char* offers = value("--offer=")) {
    for (const std::string& name : Split(offers)) g_options.offers.push_back(name);
  } else if (const char* format = value("--ext-format=")) {
    valid = ReadFormat(format, g_options.extFormat);
  } else if (const char* fail = value("--fail=")) {
    // The value is not split at commas, since a window title may hold one; several failures take
    // several --fail options.
    g_options.failures.push_back(fail);
  } else if (const char* buffers = value("--unplug=")) {
    int count = atoi(buffers);
    // atoi gives 0 for text that is no number, so that is refused together with 0 and negative
    // counts.
    valid = count > 0;
    UnplugAfter(count);
  } else {
    return false;
  }
  return true;
}

void CreateGlobals(wl_display* display) {
  wl_display_init_shm(display);
  // wl_display_init_shm already announces XRGB8888 and ARGB8888; other formats must be added
  // before a client can make buffers of them.
  wl_display_add_shm_format(display, WL_SHM_FORMAT_XBGR8888);
  wl_display_add_shm_format(display, WL_SHM_FORMAT_RGB565);
  CreateOutputs(display, g_options.outputs);
  // The window sources depend on ext-image-copy being offered as well; ext-toplevel-source alone
  // creates nothing.
  if (Offered("ext-image-copy")) OfferImageCopy(display, Offered("ext-toplevel-source"));
  if (Offered("wlr-screencopy")) OfferScreencopy(display);
}

}  // namespace model
