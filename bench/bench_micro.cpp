// bench_micro: the save path of pixnab's own code (SaveImage, host build,
// real files written through the fake desktop's POSIX file calls) against
// the bare work it stands for, on a 24-bit image of the benchmark's photo at
// 640x480, 1920x1080 and 3840x2160:
//
//   BmpSave        SaveImage as BMP               vs  RawWrite: open, one
//                                                     write of the same bytes,
//                                                     close
//   JpegSave       SaveImage as JPEG              vs  TurboJpegWrite: bare
//                                                     tjCompress2 (quality 90,
//                                                     4:2:0, bottom-up BGR)
//                                                     and the same raw write
//   TurboJpeg      bare tjCompress2 alone; TurboJpegAccurate the same with
//                  TJFLAG_ACCURATEDCT, the DCT pixnab asks for
//
// Two more show where the difference goes: RawWriteRename writes the BMP
// bytes to a temporary file and renames it over the target, as pixnab's
// file output does to never leave a half-written file; PixnabWayJpeg is
// accurate-DCT compression followed by that same write.
//
// Files go to $PIXNAB_BENCH_DIR (default: the working folder).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "capture/bmp.h"
#include "capture/save.h"
#include "photo.h"
#include "platform/fake/fake_desktop.h"

namespace {

std::string Path(const char* name) {
  const char* folder = getenv("PIXNAB_BENCH_DIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : ".") + "/" + name;
}

// The photo as a 24-bit DIB, and its BMP file for the raw writes.
struct Photo {
  std::vector<uint8_t> pixels;
  DibView view;
  EncodedFile bmp;
};

// One photo per size, made once and shared by all benchmarks of that size.
const Photo& PhotoOf(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Photo>> photos;
  std::unique_ptr<Photo>& photo = photos[{width, height}];
  if (!photo) {
    photo = std::make_unique<Photo>();
    const uint32_t rowSize = (24 * static_cast<uint32_t>(width) + 31) / 32 * 4;
    photo->pixels.resize(static_cast<size_t>(rowSize) * static_cast<size_t>(height));
    ptrdiff_t row = static_cast<ptrdiff_t>(rowSize);
    bench::DrawPhoto(photo->pixels.data() + (height - 1) * row, width, height, -row, 3);
    photo->view.header = {40, width, height, 1, 24, BI_RGB, rowSize * static_cast<uint32_t>(height),
                          3780, 3780, 0, 0};
    photo->view.pixels = photo->pixels.data();
    photo->view.rowSize = rowSize;
    EncodeBmp(photo->view, photo->bmp);
  }
  return *photo;
}

bool RawWrite(const std::string& path, const void* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = write(fd, data, size) == static_cast<ssize_t>(size);
  return close(fd) == 0 && ok;
}

// Temporary file, then rename over the target.
bool RawWriteRename(const std::string& path, const void* data, size_t size) {
  std::string temporary = path + ".tmp";
  if (!RawWrite(temporary, data, size)) return false;
  return rename(temporary.c_str(), path.c_str()) == 0;
}

bool Compress(const Photo& photo, int flags, unsigned char** jpeg, unsigned long* size) {
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) return false;
  const BITMAPINFOHEADER& header = photo.view.header;
  bool ok = tjCompress2(handle, photo.view.pixels, header.biWidth,
                        static_cast<int>(photo.view.rowSize), header.biHeight, TJPF_BGR, jpeg,
                        size, TJSAMP_420, 90, flags) == 0;
  tjDestroy(handle);
  return ok;
}

void Finish(benchmark::State& state, const Photo& photo, bool ok) {
  if (!ok) state.SkipWithError("save failed");
  const BITMAPINFOHEADER& header = photo.view.header;
  int64_t pixels = static_cast<int64_t>(header.biWidth) * header.biHeight;
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetLabel(std::to_string(header.biWidth) + "x" + std::to_string(header.biHeight));
}

const Photo& Setup(benchmark::State& state) {
  return PhotoOf(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
}

void BmpSave(benchmark::State& state) {
  const Photo& photo = Setup(state);
  std::string path = Path("micro.bmp");
  bool ok = photo.bmp.bytes != nullptr;
  for (auto _ : state) {
    ok = SaveImage(photo.view, ImageFormat::kBmp, path.c_str()) && ok;
    fake::ClearJournal();  // the fake journals every call; keep it small
  }
  Finish(state, photo, ok);
}

void RawWriteBmp(benchmark::State& state) {
  const Photo& photo = Setup(state);
  std::string path = Path("raw.bmp");
  bool ok = photo.bmp.bytes != nullptr;
  for (auto _ : state) {
    ok = RawWrite(path, photo.bmp.bytes, photo.bmp.size) && ok;
  }
  Finish(state, photo, ok);
}

void RawWriteRenameBmp(benchmark::State& state) {
  const Photo& photo = Setup(state);
  std::string path = Path("rename.bmp");
  bool ok = photo.bmp.bytes != nullptr;
  for (auto _ : state) {
    ok = RawWriteRename(path, photo.bmp.bytes, photo.bmp.size) && ok;
  }
  Finish(state, photo, ok);
}

void JpegSave(benchmark::State& state) {
  const Photo& photo = Setup(state);
  std::string path = Path("micro.jpg");
  bool ok = photo.bmp.bytes != nullptr;
  for (auto _ : state) {
    ok = SaveImage(photo.view, ImageFormat::kJpeg, path.c_str()) && ok;
    fake::ClearJournal();
  }
  Finish(state, photo, ok);
}

void TurboJpegWrite(benchmark::State& state) {
  const Photo& photo = Setup(state);
  std::string path = Path("raw.jpg");
  bool ok = photo.bmp.bytes != nullptr;
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ok = Compress(photo, TJFLAG_BOTTOMUP, &jpeg, &size) && RawWrite(path, jpeg, size) && ok;
    tjFree(jpeg);
  }
  Finish(state, photo, ok);
}

void PixnabWayJpeg(benchmark::State& state) {
  const Photo& photo = Setup(state);
  std::string path = Path("rename.jpg");
  bool ok = photo.bmp.bytes != nullptr;
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ok = Compress(photo, TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT, &jpeg, &size) &&
         RawWriteRename(path, jpeg, size) && ok;
    tjFree(jpeg);
  }
  Finish(state, photo, ok);
}

void TurboJpegWith(benchmark::State& state, int flags) {
  const Photo& photo = Setup(state);
  bool ok = photo.bmp.bytes != nullptr;
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ok = Compress(photo, flags, &jpeg, &size) && ok;
    benchmark::DoNotOptimize(jpeg);
    tjFree(jpeg);
  }
  Finish(state, photo, ok);
}

void TurboJpeg(benchmark::State& state) { TurboJpegWith(state, TJFLAG_BOTTOMUP); }
void TurboJpegAccurate(benchmark::State& state) {
  TurboJpegWith(state, TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({640, 480})->Args({1920, 1080})->Args({3840, 2160});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BmpSave)->Apply(Sizes);
BENCHMARK(RawWriteBmp)->Apply(Sizes);
BENCHMARK(RawWriteRenameBmp)->Apply(Sizes);
BENCHMARK(JpegSave)->Apply(Sizes);
BENCHMARK(TurboJpegWrite)->Apply(Sizes);
BENCHMARK(PixnabWayJpeg)->Apply(Sizes);
BENCHMARK(TurboJpeg)->Apply(Sizes);
BENCHMARK(TurboJpegAccurate)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
