// What the capture globals of the tests' own compositor share
// (model_capture.cpp reads the options; model_image_copy.cpp and
// model_screencopy.cpp are the protocols).
#pragma once

#include <wayland-server.h>

#include <cstdint>
#include <functional>
#include <string>

#include "model_outputs.h"

namespace model {

// Whether the options ask every frame of this kind to fail.
bool Fails(const char* failure);
// The one shm format of ext sessions.
uint32_t ExtFormat();
// "x,y WxH", for the journal.
std::string Text(const Box& box);

void DestroyResource(wl_client*, wl_resource* resource);

template <typename Interface>
void Bind(wl_client* client, const wl_interface* interface, const Interface* implementation,
          uint32_t version, uint32_t id) {
  wl_resource* resource = wl_resource_create(client, interface, version, id);
  wl_resource_set_implementation(resource, implementation, nullptr, nullptr);
}

// Fills a client's shm buffer through `fill` (its pixels and stride);
// false when the buffer is not of this size and format.
bool FillBuffer(wl_resource* buffer, int32_t width, int32_t height, uint32_t format,
                const std::function<void(uint8_t*, int32_t)>& fill);

void OfferImageCopy(wl_display* display, bool windows);
void OfferScreencopy(wl_display* display);

}  // namespace model
