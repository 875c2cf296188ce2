#include "wl_client.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#ifdef PIXNAB_HAVE_WLR_SCREENCOPY
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#endif
#include "xdg-output-unstable-v1-client-protocol.h"
#ifdef PIXNAB_HAVE_EXT_IMAGE_COPY_CAPTURE
#include "ext-image-capture-source-v1-client-protocol.h"
#include "ext-image-copy-capture-v1-client-protocol.h"
#endif

namespace wayland {

namespace {

Client g_client;
// What the registry announced during a dispatch, applied to the list of
// outputs only between captures, which walk that list while they dispatch.
std::vector<Output*> g_arrived;
std::vector<uint32_t> g_removed;

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                    const char*, const char*, int32_t transform) {
  Output* output = static_cast<Output*>(data);
  output->transform = transform;
  if (!output->logical) {
    output->x = x;
    output->y = y;
  }
}

void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  Output* output = static_cast<Output*>(data);
  output->modeWidth = width;
  output->modeHeight = height;
}

void OutputDone(void*, wl_output*) {}

void OutputScale(void* data, wl_output*, int32_t factor) {
  static_cast<Output*>(data)->scale = factor > 0 ? factor : 1;
}

const wl_output_listener kOutputListener = {OutputGeometry, OutputMode, OutputDone, OutputScale,
                                            nullptr, nullptr};

void XdgPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
  Output* output = static_cast<Output*>(data);
  output->x = x;
  output->y = y;
  output->logical = true;
}

void XdgSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
  Output* output = static_cast<Output*>(data);
  output->width = width;
  output->height = height;
  output->logical = true;
}

void XdgDone(void*, zxdg_output_v1*) {}
void XdgName(void*, zxdg_output_v1*, const char*) {}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgListener = {XdgPosition, XdgSize, XdgDone, XdgName,
                                              XdgDescription};

template <typename T>
[[maybe_unused]] void BindOne(wl_registry* registry, uint32_t name, const wl_interface& interface,
             uint32_t version, T*& bound) {
  bound = static_cast<T*>(wl_registry_bind(registry, name, &interface, version));
}

// The capture protocols' globals; the ones the build has no code for are
// left alone.
void CaptureGlobal([[maybe_unused]] wl_registry* registry, [[maybe_unused]] uint32_t name,
                   [[maybe_unused]] const char* interface, [[maybe_unused]] uint32_t version) {
  [[maybe_unused]] Client& c = g_client;
#ifdef PIXNAB_HAVE_WLR_SCREENCOPY
  if (strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
    BindOne(registry, name, zwlr_screencopy_manager_v1_interface, std::min(version, 2u),
            c.screencopy);
  }
#endif
#ifdef PIXNAB_HAVE_EXT_IMAGE_COPY_CAPTURE
  if (strcmp(interface, ext_image_copy_capture_manager_v1_interface.name) == 0) {
    BindOne(registry, name, ext_image_copy_capture_manager_v1_interface, 1, c.imageCopy);
  } else if (strcmp(interface, ext_output_image_capture_source_manager_v1_interface.name) == 0) {
    BindOne(registry, name, ext_output_image_capture_source_manager_v1_interface, 1,
            c.outputSources);
  } else if (strcmp(interface,
                    ext_foreign_toplevel_image_capture_source_manager_v1_interface.name) == 0) {
    BindOne(registry, name, ext_foreign_toplevel_image_capture_source_manager_v1_interface, 1,
            c.toplevelSources);
  }
#endif
}

void Global(void*, wl_registry* registry, uint32_t name, const char* interface,
            uint32_t version) {
  Client& c = g_client;
  c.globals.push_back(Announced{name, interface, version});
  if (strcmp(interface, wl_shm_interface.name) == 0) {
    c.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (strcmp(interface, wl_output_interface.name) == 0) {
    Output* output = new Output;
    output->global = name;
    output->output = static_cast<wl_output*>(
        wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
    wl_output_add_listener(output->output, &kOutputListener, output);
    g_arrived.push_back(output);
  } else if (strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
    c.xdgOutputs = static_cast<zxdg_output_manager_v1*>(wl_registry_bind(
        registry, name, &zxdg_output_manager_v1_interface, std::min(version, 2u)));
  } else {
    CaptureGlobal(registry, name, interface, version);
  }
}

// An output unplugged or disabled while pixnab runs (a timer run) leaves
// the desktop when pixnab next looks at it (TakeNews).
void GlobalRemove(void*, wl_registry*, uint32_t name) { g_removed.push_back(name); }

const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

// An output whose compositor gave no logical size is as large as its mode,
// turned and divided by its scale.
void DeriveLogicalSize(Output& output) {
  if (output.width > 0 && output.height > 0) return;
  bool turned = (output.transform & 1) != 0;
  output.width = (turned ? output.modeHeight : output.modeWidth) / output.scale;
  output.height = (turned ? output.modeWidth : output.modeHeight) / output.scale;
}

void Forget(Output* output) {
  if (output->xdg != nullptr) zxdg_output_v1_destroy(output->xdg);
  wl_output_destroy(output->output);
  delete output;
}

void TakeAwayRemoved() {
  Client& c = g_client;
  for (uint32_t name : g_removed) {
    for (std::vector<Output*>* list : {&c.outputs, &g_arrived}) {
      auto gone = std::find_if(list->begin(), list->end(),
                               [name](const Output* o) { return o->global == name; });
      if (gone == list->end()) continue;
      Forget(*gone);
      list->erase(gone);
    }
    c.globals.erase(std::remove_if(c.globals.begin(), c.globals.end(),
                                   [name](const Announced& g) { return g.name == name; }),
                    c.globals.end());
  }
  g_removed.clear();
}

// Outputs announced since the last look join the desktop once they have
// told their logical place (a round trip for their events): the first ones
// at the start, later ones when plugged in during the run.
bool Describe() {
  Client& c = g_client;
  TakeAwayRemoved();
  if (g_arrived.empty()) return true;
  std::vector<Output*> fresh;
  fresh.swap(g_arrived);
  for (Output* output : fresh) {
    if (c.xdgOutputs == nullptr) break;
    output->xdg = zxdg_output_manager_v1_get_xdg_output(c.xdgOutputs, output->output);
    zxdg_output_v1_add_listener(output->xdg, &kXdgListener, output);
  }
  bool answered = Roundtrip();
  for (Output* output : fresh) {
    DeriveLogicalSize(*output);
    c.outputs.push_back(output);
  }
  return answered;
}

// What the compositor has sent since the last look (outputs added, removed,
// moved, turned or scaled), read without waiting for more.
void TakeNews() {
  Client& c = g_client;
  if (c.display == nullptr || c.lost) return;
  while (wl_display_prepare_read(c.display) != 0) wl_display_dispatch_pending(c.display);
  wl_display_flush(c.display);
  pollfd ready = {wl_display_get_fd(c.display), POLLIN, 0};
  if (poll(&ready, 1, 0) > 0) {
    if (wl_display_read_events(c.display) < 0) c.lost = true;
  } else {
    wl_display_cancel_read(c.display);
  }
  if (!c.lost && wl_display_dispatch_pending(c.display) < 0) c.lost = true;
  Describe();
}

}  // namespace

Client& C() { return g_client; }

const Announced* FindGlobal(const char* interface) {
  for (const Announced& global : g_client.globals) {
    if (global.interface == interface) return &global;
  }
  return nullptr;
}

void* BindGlobal(const wl_interface& interface, uint32_t highest) {
  const Announced* global = FindGlobal(interface.name);
  if (global == nullptr) return nullptr;
  return wl_registry_bind(g_client.registry, global->name, &interface,
                          std::min(global->version, highest));
}

bool Roundtrip() {
  if (g_client.lost) return false;
  if (wl_display_roundtrip(g_client.display) < 0) g_client.lost = true;
  return !g_client.lost;
}

bool Open() {
  const char* name = getenv("WAYLAND_DISPLAY");
  if (name == nullptr || name[0] == '\0') return false;
  Client& c = g_client;
  c.display = wl_display_connect(nullptr);
  if (c.display == nullptr) return false;
  c.registry = wl_display_get_registry(c.display);
  wl_registry_add_listener(c.registry, &kRegistryListener, nullptr);
  return Roundtrip() && Describe();
}

Box OutputBox(const Output& output) {
  return {output.x, output.y, output.x + output.width, output.y + output.height};
}

Box DesktopBox() {
  TakeNews();
  Box box = {0, 0, 0, 0};
  bool first = true;
  for (const Output* output : g_client.outputs) {
    Box o = OutputBox(*output);
    if (o.right <= o.left || o.bottom <= o.top) continue;
    if (first) {
      box = o;
      first = false;
      continue;
    }
    box = {std::min(box.left, o.left), std::min(box.top, o.top), std::max(box.right, o.right),
           std::max(box.bottom, o.bottom)};
  }
  return box;
}

}  // namespace wayland
