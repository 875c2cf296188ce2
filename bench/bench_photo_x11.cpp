// bench_photo_x11: puts the benchmark's photo (photo.h) on an X screen as
// the root window's background, then exits; the server keeps the picture,
// so no window of ours stands in the window list or in front of the ones a
// benchmark captures. Prints "ready WIDTHxHEIGHT" once it is shown.
//
// Needs a 24-bit display of 32-bit LSB-first pixels (Xvfb -screen 0 WxHx24).
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "photo.h"

namespace {

// The picture goes up in bands of rows that each fit one request.
void PutPicture(xcb_connection_t* connection, xcb_pixmap_t pixmap, xcb_gcontext_t gc,
                const std::vector<uint8_t>& pixels, uint16_t width, uint16_t height) {
  const uint32_t pitch = uint32_t{width} * 4;
  const uint32_t requestBytes = xcb_get_maximum_request_length(connection) * 4 - 64;
  uint32_t band = requestBytes / pitch;
  if (band == 0) band = 1;
  for (uint32_t top = 0; top < height; top += band) {
    uint32_t rows = top + band > height ? height - top : band;
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width,
                  static_cast<uint16_t>(rows), 0, static_cast<int16_t>(top), 0, 24,
                  rows * pitch, pixels.data() + size_t{top} * pitch);
  }
}

}  // namespace

int main() {
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    fprintf(stderr, "bench_photo_x11: can't open the display\n");
    return 1;
  }
  const xcb_setup_t* setup = xcb_get_setup(connection);
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
    fprintf(stderr, "bench_photo_x11: needs a 24-bit LSB-first display\n");
    return 1;
  }
  uint16_t width = screen->width_in_pixels;
  uint16_t height = screen->height_in_pixels;
  std::vector<uint8_t> pixels(size_t{width} * height * 4);
  bench::DrawPhoto(pixels.data(), width, height, ptrdiff_t{width} * 4, 4);

  xcb_pixmap_t pixmap = xcb_generate_id(connection);
  xcb_create_pixmap(connection, 24, pixmap, screen->root, width, height);
  xcb_gcontext_t gc = xcb_generate_id(connection);
  xcb_create_gc(connection, gc, pixmap, 0, nullptr);
  PutPicture(connection, pixmap, gc, pixels, width, height);
  uint32_t background = pixmap;
  xcb_change_window_attributes(connection, screen->root, XCB_CW_BACK_PIXMAP, &background);
  xcb_clear_area(connection, 0, screen->root, 0, 0, 0, 0);
  // The root holds its own reference to the background.
  xcb_free_gc(connection, gc);
  xcb_free_pixmap(connection, pixmap);
  // A round trip: everything above has been carried out.
  free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  bool ok = !xcb_connection_has_error(connection);
  xcb_disconnect(connection);
  if (!ok) {
    fprintf(stderr, "bench_photo_x11: the display closed the connection\n");
    return 1;
  }
  printf("ready %ux%u\n", width, height);
  return 0;
}
