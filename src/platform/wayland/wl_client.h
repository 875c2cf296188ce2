// The Wayland desktop behind the Win32 calls of ../win32_api.h: the one
// connection of the process, the compositor's globals pixnab binds, and
// its outputs placed where the compositor puts them (xdg-output's logical
// positions). Screen coordinates are the compositor's own; the virtual
// screen is the bounding box of the outputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_registry;
struct wl_shm;
struct wl_output;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_screencopy_manager_v1;
struct ext_image_copy_capture_manager_v1;
struct ext_output_image_capture_source_manager_v1;
struct ext_foreign_toplevel_image_capture_source_manager_v1;

namespace wayland {

struct Output {
  uint32_t global = 0;
  wl_output* output = nullptr;
  zxdg_output_v1* xdg = nullptr;
  // The mode in buffer pixels, before the transform.
  int32_t modeWidth = 0, modeHeight = 0;
  int32_t transform = 0;  // enum wl_output_transform
  int32_t scale = 1;
  // Where it sits on the desktop, in logical pixels.
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool logical = false;  // x..height came from xdg-output
};

// A global the compositor announced; what the client does not bind itself
// is there for the parts that bind their own (window sources).
struct Announced {
  uint32_t name = 0;
  std::string interface;
  uint32_t version = 0;
};

struct Client {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_shm* shm = nullptr;
  zxdg_output_manager_v1* xdgOutputs = nullptr;
  zwlr_screencopy_manager_v1* screencopy = nullptr;
  // ext-image-copy-capture and the sources it captures.
  ext_image_copy_capture_manager_v1* imageCopy = nullptr;
  ext_output_image_capture_source_manager_v1* outputSources = nullptr;
  ext_foreign_toplevel_image_capture_source_manager_v1* toplevelSources = nullptr;
  std::vector<Output*> outputs;
  std::vector<Announced> globals;
  bool lost = false;
};

// Connects to WAYLAND_DISPLAY (never to a default name) and learns the
// outputs; false, and nothing kept, when no compositor answers.
bool Open();
Client& C();
// The announced global of this interface, or null.
const Announced* FindGlobal(const char* interface);
// Binds the announced global of this interface at its version, at most
// `highest`; null when the compositor announced none.
void* BindGlobal(const wl_interface& interface, uint32_t highest);
// A round trip; false once the connection has broken.
bool Roundtrip();

struct Box {
  int32_t left, top, right, bottom;
};
// The outputs' bounding box, as they are now (outputs plugged in, taken
// away or changed while pixnab runs included); all zero without outputs.
Box DesktopBox();
Box OutputBox(const Output& output);

}  // namespace wayland
