// bench_baseline_x11: the least X11 work a full-screen capture needs, the
// yardstick the native pixnab is measured against.
//
//   bench_baseline_x11 bmp FILE    capture the screen, write it as a BMP file
//   bench_baseline_x11 jpeg FILE   capture the screen, write it as a JPEG file
//   bench_baseline_x11 touch MB    touch MB MiB of fresh memory and exit (shows
//                                  that the launcher's peak memory covers it)
//
// A capture is: connect, the root's size from the connection set-up, the
// 20 ms pause that bringing the target to the front takes, one MIT-SHM
// GetImage of the whole root into a shared segment, the conversion of its
// 32-bit pixels into one block laid out as the BMP file (24-bit rows, bottom
// up), and one open/write/close of the file. The JPEG mode encodes that block
// with bare TurboJPEG: tjCompress2 at quality 90, 4:2:0, bottom-up B,G,R
// rows, no other flags.
#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "bmp_block.h"

namespace {

using bench::BmpBlock;

// 32-bit B,G,R,X rows from the top into 24-bit B,G,R rows from the bottom.
void ConvertRows(const uint8_t* source, BmpBlock& capture) {
  const size_t sourcePitch = static_cast<size_t>(capture.width) * 4;
  for (int32_t y = 0; y < capture.height; ++y) {
    const uint8_t* in = source + sourcePitch * static_cast<size_t>(y);
    uint8_t* out = capture.Pixels() +
                   static_cast<size_t>(capture.rowSize) * static_cast<size_t>(capture.height - 1 - y);
    // Four bytes a store, the fourth overwritten by the next pixel, as the
    // native pixnab does; the last pixel's three alone.
    int32_t x = 0;
    for (; x + 1 < capture.width; ++x, in += 4, out += 3) memcpy(out, in, 4);
    if (x < capture.width) memcpy(out, in, 3);
  }
}

bool CaptureRoot(xcb_connection_t* connection, xcb_window_t root, BmpBlock& capture) {
  size_t size = static_cast<size_t>(capture.width) * static_cast<size_t>(capture.height) * 4;
  int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  if (id < 0) return false;
  void* address = shmat(id, nullptr, 0);
  xcb_shm_seg_t segment = xcb_generate_id(connection);
  xcb_shm_attach(connection, segment, static_cast<uint32_t>(id), 0);
  xcb_shm_get_image_cookie_t cookie = xcb_shm_get_image(
      connection, root, 0, 0, static_cast<uint16_t>(capture.width),
      static_cast<uint16_t>(capture.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment, 0);
  xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(connection, cookie, nullptr);
  // The server holds the segment now; it goes away once both have let go.
  shmctl(id, IPC_RMID, nullptr);
  bool ok = reply != nullptr && address != reinterpret_cast<void*>(-1) && bench::AllocateBmpBlock(capture);
  if (ok) ConvertRows(static_cast<const uint8_t*>(address), capture);
  free(reply);
  xcb_shm_detach(connection, segment);
  if (address != reinterpret_cast<void*>(-1)) shmdt(address);
  return ok;
}

bool WriteWhole(const char* path, const void* data, size_t size) {
  int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) return false;
  bool ok = write(file, data, size) == static_cast<ssize_t>(size);
  return close(file) == 0 && ok;
}

// The layout the conversion takes: depth 24 in 32-bit pixels, B first.
bool IsBgrx(const xcb_setup_t* setup, const xcb_screen_t* screen) {
  if (screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
    return false;
  }
  xcb_format_iterator_t formats = xcb_setup_pixmap_formats_iterator(setup);
  for (; formats.rem > 0; xcb_format_next(&formats)) {
    if (formats.data->depth == 24) return formats.data->bits_per_pixel == 32;
  }
  return false;
}

void Pause20ms() {
  timespec pause = {0, 20 * 1000 * 1000};
  while (nanosleep(&pause, &pause) != 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bench_baseline_x11 bmp|jpeg FILE | touch MB\n");
    return 2;
  }
  if (strcmp(argv[1], "touch") == 0) return bench::TouchMegabytes(strtol(argv[2], nullptr, 10));
  bool jpeg = strcmp(argv[1], "jpeg") == 0;
  if (!jpeg && strcmp(argv[1], "bmp") != 0) return 2;
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    fprintf(stderr, "bench_baseline_x11: can't open the display\n");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  if (!IsBgrx(xcb_get_setup(connection), screen)) {
    fprintf(stderr, "bench_baseline_x11: needs a 24-bit display of 32-bit LSB-first pixels\n");
    return 1;
  }
  BmpBlock capture;
  capture.width = screen->width_in_pixels;
  capture.height = screen->height_in_pixels;
  Pause20ms();
  bool ok = CaptureRoot(connection, screen->root, capture);
  if (ok) {
    const char* path = argv[2];
    ok = jpeg ? bench::WriteJpeg(capture, [path](const void* data, size_t size) {
                  return WriteWhole(path, data, size);
                })
              : WriteWhole(path, capture.file, capture.fileSize);
  }
  free(capture.file);
  xcb_disconnect(connection);
  if (!ok) fprintf(stderr, "bench_baseline_x11: capture or write failed\n");
  return ok ? 0 : 1;
}
