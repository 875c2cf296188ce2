// bench_baseline: the least platform work a full-screen capture needs, the
// yardstick pixnab.exe is measured against.
//
//   bench_baseline bmp FILE    capture the screen, write it as a BMP file
//   bench_baseline jpeg FILE   capture the screen, write it as a JPEG file
//   bench_baseline blit X      the pause, the DCs, the bitmap and the BitBlt
//                              only: no block, no file (X is ignored)
//   bench_baseline touch MB    touch MB MiB of fresh memory and exit (shows
//                              that the launcher's peak memory covers the exe)
//
// A capture is: the screen's size (GetSystemMetrics), the 20 ms pause that
// bringing the target to the front takes, CreateDCA("DISPLAY"), CreateCompatibleDC, CreateCompatibleBitmap, BitBlt
// SRCCOPY of the whole screen, GetDIBits at 24 bits into one block laid out
// as the BMP file from offset 14 on, and one write of the file. The JPEG mode
// encodes that block with bare TurboJPEG: tjCompress2 at quality 90, 4:2:0,
// bottom-up B,G,R rows, no other flags.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bmp_block.h"

namespace {

using bench::BmpBlock;

bool CaptureScreen(BmpBlock& capture, bool blitOnly) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, capture.width, capture.height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  bool ok = BitBlt(memory, 0, 0, capture.width, capture.height, screen, 0, 0, SRCCOPY) != 0;
  // GetDIBits wants the bitmap selected nowhere.
  SelectObject(memory, previous);
  if (ok && !blitOnly) {
    ok = bench::AllocateBmpBlock(capture) &&
         GetDIBits(screen, bitmap, 0, static_cast<UINT>(capture.height), capture.Pixels(),
                   reinterpret_cast<BITMAPINFO*>(capture.InfoHeader()), DIB_RGB_COLORS) != 0;
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  DeleteDC(screen);
  return ok;
}

bool WriteWhole(const char* path, const void* data, size_t size) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) != 0 && written == size;
  return CloseHandle(file) != 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bench_baseline bmp|jpeg FILE | blit X | touch MB\n");
    return 2;
  }
  if (strcmp(argv[1], "touch") == 0) return bench::TouchMegabytes(strtol(argv[2], nullptr, 10));
  bool jpeg = strcmp(argv[1], "jpeg") == 0;
  bool blitOnly = strcmp(argv[1], "blit") == 0;
  if (!jpeg && !blitOnly && strcmp(argv[1], "bmp") != 0) return 2;
  // The target (the screen) is known before the pause, as pixnab resolves
  // its target before bringing it to the front: the first window-manager
  // call starts Wine's display driver, and that start-up may overlap the
  // pause.
  BmpBlock capture;
  capture.width = GetSystemMetrics(SM_CXSCREEN);
  capture.height = GetSystemMetrics(SM_CYSCREEN);
  Sleep(20);
  bool ok = CaptureScreen(capture, blitOnly);
  if (ok && !blitOnly) {
    const char* path = argv[2];
    ok = jpeg ? bench::WriteJpeg(capture, [path](const void* data, size_t size) {
                  return WriteWhole(path, data, size);
                })
              : WriteWhole(path, capture.file, capture.fileSize);
  }
  free(capture.file);
  if (!ok) fprintf(stderr, "bench_baseline: capture or write failed\n");
  return ok ? 0 : 1;
}
