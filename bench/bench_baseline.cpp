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

#include <turbojpeg.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

void FillFileHeader(Capture& capture) {
  Put16(capture.file, 0x4D42);  // "BM"
  Put32(capture.file + 2, capture.fileSize);
  Put32(capture.file + 6, 0);
  Put32(capture.file + 10, kFileHeaderSize + kInfoHeaderSize);
}

bool AllocateBlock(Capture& capture) {
  capture.rowSize = (static_cast<uint32_t>(capture.width) * 3 + 3) & ~3u;
  capture.fileSize = kFileHeaderSize + kInfoHeaderSize +
                     capture.rowSize * static_cast<uint32_t>(capture.height);
  capture.file = static_cast<uint8_t*>(malloc(capture.fileSize));
  if (capture.file == nullptr) return false;
  BITMAPINFOHEADER* header = reinterpret_cast<BITMAPINFOHEADER*>(capture.file + kFileHeaderSize);
  memset(header, 0, sizeof *header);
  header->biSize = kInfoHeaderSize;
  header->biWidth = capture.width;
  header->biHeight = capture.height;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biCompression = BI_RGB;
  header->biSizeImage = capture.rowSize * static_cast<uint32_t>(capture.height);
  header->biXPelsPerMeter = 3780;
  header->biYPelsPerMeter = 3780;
  return true;
}

bool CaptureScreen(Capture& capture, bool blitOnly) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, capture.width, capture.height);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  bool ok = BitBlt(memory, 0, 0, capture.width, capture.height, screen, 0, 0, SRCCOPY) != 0;
  // GetDIBits wants the bitmap selected nowhere.
  SelectObject(memory, previous);
  if (ok && !blitOnly) {
    ok = AllocateBlock(capture) &&
         GetDIBits(screen, bitmap, 0, static_cast<UINT>(capture.height), capture.Pixels(),
                   reinterpret_cast<BITMAPINFO*>(capture.file + kFileHeaderSize),
                   DIB_RGB_COLORS) != 0;
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  DeleteDC(screen);
  return ok;
}

bool WriteWhole(const char* path, const void* data, uint32_t size) {
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, data, size, &written, nullptr) != 0 && written == size;
  return CloseHandle(file) != 0 && ok;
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
  ok = ok && WriteWhole(path, jpeg, static_cast<uint32_t>(size));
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: bench_baseline bmp|jpeg FILE | blit X | touch MB\n");
    return 2;
  }
  if (strcmp(argv[1], "touch") == 0) return Touch(strtol(argv[2], nullptr, 10));
  bool jpeg = strcmp(argv[1], "jpeg") == 0;
  bool blitOnly = strcmp(argv[1], "blit") == 0;
  if (!jpeg && !blitOnly && strcmp(argv[1], "bmp") != 0) return 2;
  // The target (the screen) is known before the pause, as pixnab resolves
  // its target before bringing it to the front: the first window-manager
  // call starts Wine's display driver, and that start-up may overlap the
  // pause.
  Capture capture;
  capture.width = GetSystemMetrics(SM_CXSCREEN);
  capture.height = GetSystemMetrics(SM_CYSCREEN);
  Sleep(20);
  bool ok = CaptureScreen(capture, blitOnly);
  if (ok && !blitOnly) {
    FillFileHeader(capture);
    ok = jpeg ? WriteJpeg(argv[2], capture) : WriteWhole(argv[2], capture.file, capture.fileSize);
  }
  free(capture.file);
  if (!ok) fprintf(stderr, "bench_baseline: capture or write failed\n");
  return ok ? 0 : 1;
}
