// libFuzzer over what the screenshot portal hands back, which comes from
// another process: the URI and the PNG file. Any bytes must give a path or
// none, and a picture of the size its header claims (within the bound) or
// none, which then places on a desktop without a stray write.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wayland/portal_picture.h"

using wayland::portal::Picture;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path;
  if (wayland::portal::PathOfFileUri(std::string(reinterpret_cast<const char*>(data), size), path)) {
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) __builtin_trap();
  }
  Picture picture;
  if (!wayland::portal::DecodePng(data, size, picture)) {
    if (!picture.pixels.empty()) __builtin_trap();
    return 0;
  }
  if (picture.width <= 0 || picture.height <= 0 || picture.width > wayland::portal::kMaxSide ||
      picture.height > wayland::portal::kMaxSide ||
      picture.pixels.size() != static_cast<size_t>(picture.width) * picture.height * 4) {
    __builtin_trap();
  }
  // Half the picture's size on a desktop a little larger: scaled, cropped
  // and past its edges at once.
  const int width = picture.width / 2 + 3, height = picture.height / 2 + 3;
  std::vector<uint8_t> target(static_cast<size_t>(width) * height * 4);
  wayland::portal::PlaceOnDesktop(picture, {0, 0, width - 2, height - 2}, {-1, -1, width, height},
                                  target.data(), static_cast<size_t>(width) * 4);
  return 0;
}
