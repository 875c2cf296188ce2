// bench_micro: the save path of pixnab's own code (CxImage::Save, host build,
// real files written through the fake desktop's POSIX file calls) against
// the bare work it stands for, on a 24-bit image of the benchmark's photo at
// 640x480, 1920x1080 and 3840x2160:
//
//   BmpSave        CxImage::Save as BMP           vs  RawWrite: open, one
//                                                     write of the same bytes,
//                                                     close
//   JpegSave       CxImage::Save as JPEG          vs  TurboJpegWrite: bare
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

#include "capture/image.h"
#include "photo.h"
#include "platform/fake/fake_desktop.h"

namespace {

constexpr size_t kFileHeaderSize = 14;

std::string Path(const char* name) {
  const char* folder = getenv("PIXNAB_BENCH_DIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : ".") + "/" + name;
}

// One photo per size, made once and shared by all benchmarks of that size.
CxImage& Photo(int32_t width, int32_t height) {
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<CxImage>> photos;
  std::unique_ptr<CxImage>& image = photos[{width, height}];
  if (!image) {
    image = std::make_unique<CxImage>(0);
    if (image->Create(width, height, 24, 0)) {
      uint8_t* bottomRow = image->Pixels();
      ptrdiff_t row = static_cast<ptrdiff_t>(image->RowSize());
      bench::DrawPhoto(bottomRow + (height - 1) * row, width, height, -row, 3);
      // Puts the file header in front of the block, for RawWrite.
      image->Save(Path("prime.bmp").c_str(), kImageFormatBmp);
    }
  }
  return *image;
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

bool Compress(const CxImage& image, int flags, unsigned char** jpeg, unsigned long* size) {
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) return false;
  const BITMAPINFOHEADER& header = image.Header();
  bool ok = tjCompress2(handle, image.Pixels(), header.biWidth,
                        static_cast<int>(image.RowSize()), header.biHeight, TJPF_BGR, jpeg,
                        size, TJSAMP_420, 90, flags) == 0;
  tjDestroy(handle);
  return ok;
}

void Finish(benchmark::State& state, const CxImage& image, bool ok) {
  if (!ok) state.SkipWithError("save failed");
  int64_t pixels = static_cast<int64_t>(image.Header().biWidth) * image.Header().biHeight;
  state.SetItemsProcessed(state.iterations() * pixels);
  state.SetLabel(std::to_string(image.Header().biWidth) + "x" +
                 std::to_string(image.Header().biHeight));
}

CxImage& Setup(benchmark::State& state) {
  return Photo(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)));
}

void BmpSave(benchmark::State& state) {
  CxImage& image = Setup(state);
  std::string path = Path("micro.bmp");
  bool ok = image.IsValid();
  for (auto _ : state) {
    ok = image.Save(path.c_str(), kImageFormatBmp) && ok;
    fake::ClearJournal();  // the fake journals every call; keep it small
  }
  Finish(state, image, ok);
}

void RawWriteBmp(benchmark::State& state) {
  CxImage& image = Setup(state);
  std::string path = Path("raw.bmp");
  bool ok = image.IsValid();
  for (auto _ : state) {
    ok = RawWrite(path, image.Block() - kFileHeaderSize, kFileHeaderSize + image.BlockSize()) &&
         ok;
  }
  Finish(state, image, ok);
}

void RawWriteRenameBmp(benchmark::State& state) {
  CxImage& image = Setup(state);
  std::string path = Path("rename.bmp");
  bool ok = image.IsValid();
  for (auto _ : state) {
    ok = RawWriteRename(path, image.Block() - kFileHeaderSize,
                        kFileHeaderSize + image.BlockSize()) &&
         ok;
  }
  Finish(state, image, ok);
}

void JpegSave(benchmark::State& state) {
  CxImage& image = Setup(state);
  std::string path = Path("micro.jpg");
  bool ok = image.IsValid();
  for (auto _ : state) {
    ok = image.Save(path.c_str(), kImageFormatJpeg) && ok;
    fake::ClearJournal();
  }
  Finish(state, image, ok);
}

void TurboJpegWrite(benchmark::State& state) {
  CxImage& image = Setup(state);
  std::string path = Path("raw.jpg");
  bool ok = image.IsValid();
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ok = Compress(image, TJFLAG_BOTTOMUP, &jpeg, &size) && RawWrite(path, jpeg, size) && ok;
    tjFree(jpeg);
  }
  Finish(state, image, ok);
}

void PixnabWayJpeg(benchmark::State& state) {
  CxImage& image = Setup(state);
  std::string path = Path("rename.jpg");
  bool ok = image.IsValid();
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ok = Compress(image, TJFLAG_BOTTOMUP | TJFLAG_ACCURATEDCT, &jpeg, &size) &&
         RawWriteRename(path, jpeg, size) && ok;
    tjFree(jpeg);
  }
  Finish(state, image, ok);
}

void TurboJpegWith(benchmark::State& state, int flags) {
  CxImage& image = Setup(state);
  bool ok = image.IsValid();
  for (auto _ : state) {
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    ok = Compress(image, flags, &jpeg, &size) && ok;
    benchmark::DoNotOptimize(jpeg);
    tjFree(jpeg);
  }
  Finish(state, image, ok);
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
