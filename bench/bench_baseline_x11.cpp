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

#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;

struct Capture {
  uint8_t* file = nullptr;  // file header, info header, pixel rows
  uint32_t fileSize = 0;
  int32_t width = 0, height = 0;
  uint32_t rowSize = 0;
  uint8_t* Pixels() const { return file + kFileHeaderSize + kInfoHeaderSize; }
};

void Put16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  Put16(at, value & 0xFFFF);
  Put16(at + 2, value >> 16);
}

bool AllocateBlock(Capture& capture) {
  capture.rowSize = (static_cast<uint32_t>(capture.width) * 3 + 3) & ~3u;
  uint32_t imageSize = capture.rowSize * static_cast<uint32_t>(capture.height);
  capture.fileSize = kFileHeaderSize + kInfoHeaderSize + imageSize;
  capture.file = static_cast<uint8_t*>(malloc(capture.fileSize));
  if (capture.file == nullptr) return false;
  uint8_t* f = capture.file;
  memset(f, 0, kFileHeaderSize + kInfoHeaderSize);
  Put16(f, 0x4D42);  // "BM"
  Put32(f + 2, capture.fileSize);
  Put32(f + 10, kFileHeaderSize + kInfoHeaderSize);
  uint8_t* info = f + kFileHeaderSize;
  Put32(info, kInfoHeaderSize);
  Put32(info + 4, static_cast<uint32_t>(capture.width));
  Put32(info + 8, static_cast<uint32_t>(capture.height));
  Put16(info + 12, 1);
  Put16(info + 14, 24);
  Put32(info + 20, imageSize);
  Put32(info + 24, 3780);
  Put32(info + 28, 3780);
  return true;
}

// 32-bit B,G,R,X rows from the top into 24-bit B,G,R rows from the bottom.
void ConvertRows(const uint8_t* source, Capture& capture) {
  const size_t sourcePitch = static_cast<size_t>(capture.width) * 4;
  for (int32_t y = 0; y < capture.height; ++y) {
    const uint8_t* in = source + sourcePitch * static_cast<size_t>(y);
    uint8_t* out = capture.Pixels() +
                   static_cast<size_t>(capture.rowSize) * static_cast<size_t>(capture.height - 1 - y);
    for (int32_t x = 0; x < capture.width; ++x, in += 4, out += 3) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
    }
  }
}

bool CaptureRoot(xcb_connection_t* connection, xcb_window_t root, Capture& capture) {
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
  bool ok = reply != nullptr && address != reinterpret_cast<void*>(-1) && AllocateBlock(capture);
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

bool WriteJpeg(const char* path, const Capture& capture) {
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) return false;
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  bool ok = tjCompress2(handle, capture.Pixels(), capture.width,
                        static_cast<int>(capture.rowSize), capture.height, TJPF_BGR, &jpeg,
                        &size, TJSAMP_420, 90, TJFLAG_BOTTOMUP) == 0;
  tjDestroy(handle);
  ok = ok && WriteWhole(path, jpeg, size);
  tjFree(jpeg);
  return ok;
}

int Touch(long megabytes) {
  size_t size = static_cast<size_t>(megabytes) << 20;
  volatile uint8_t* block = static_cast<uint8_t*>(malloc(size));
  if (block == nullptr) return 1;
  for (size_t i = 0; i < size; i += 4096) block[i] = 1;
  free(const_cast<uint8_t*>(block));
  return 0;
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
  if (strcmp(argv[1], "touch") == 0) return Touch(strtol(argv[2], nullptr, 10));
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
  Capture capture;
  capture.width = screen->width_in_pixels;
  capture.height = screen->height_in_pixels;
  Pause20ms();
  bool ok = CaptureRoot(connection, screen->root, capture);
  if (ok) ok = jpeg ? WriteJpeg(argv[2], capture) : WriteWhole(argv[2], capture.file, capture.fileSize);
  free(capture.file);
  xcb_disconnect(connection);
  if (!ok) fprintf(stderr, "bench_baseline_x11: capture or write failed\n");
  return ok ? 0 : 1;
}
