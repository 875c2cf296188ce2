// The portal's picture placed on the desktop: pure arithmetic, in every
// build (a build without the portal never has a picture to place).
#include <algorithm>
#include <cstring>

#include "portal_picture.h"

namespace wayland::portal {

void PlaceOnDesktop(const Picture& picture, const Area& shown, const Area& area,
                    uint8_t* target, size_t stride) {
  const bool same = picture.width == shown.width && picture.height == shown.height;
  for (int row = 0; row < area.height; ++row) {
    uint8_t* out = target + static_cast<size_t>(row) * stride;
    memset(out, 0, static_cast<size_t>(area.width) * 4);
    int64_t y = int64_t{area.top} + row - shown.top;
    if (y < 0 || y >= shown.height || shown.width <= 0) continue;
    int64_t py = y * picture.height / shown.height;
    const uint8_t* line = picture.pixels.data() + static_cast<size_t>(py) * picture.width * 4;
    // The columns of the area that the picture shows.
    int64_t from = std::max<int64_t>(0, int64_t{shown.left} - area.left);
    int64_t to = std::min<int64_t>(area.width, int64_t{shown.left} + shown.width - area.left);
    if (same && from < to) {
      memcpy(out + from * 4, line + (area.left + from - shown.left) * 4,
             static_cast<size_t>(to - from) * 4);
      continue;
    }
    for (int64_t x = from; x < to; ++x) {
      int64_t px = (area.left + x - shown.left) * picture.width / shown.width;
      memcpy(out + x * 4, line + px * 4, 4);
    }
  }
}

}  // namespace wayland::portal
