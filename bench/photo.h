// The benchmark's photo: a deterministic, detailed picture, so that JPEG
// work (which depends on content) is the same on every run and every machine.
//
// At any size W x H it is, from back to front:
//   1. a smooth gradient: red 40 -> 220 from top to bottom, green 90 -> 190
//      from left to right, blue 220 -> 60 from top to bottom;
//   2. 40 soft circles, each with a centre anywhere on the picture, a radius
//      between H/20 and H/4 and a colour drawn from the generator; a circle
//      covers with weight 0.75 * (1 - d^2/r^2)^2 at distance d from its
//      centre, so its edge fades out;
//   3. fine noise: -16..+15 added to every channel of every pixel, clamped.
// All random figures come, in that order (circles, then pixels row by row
// from the top, B, G, R), from one xorshift32 generator seeded 0x9E3779B9.
// Only integer arithmetic is used, so every build draws the same bytes.
//
// Used by bench_photo.exe (on the screen under Wine) and bench_micro (in a
// DIB of its own on the host).
#pragma once

#include <cstddef>
#include <cstdint>

namespace bench {

class XorShift32 {
 public:
  explicit XorShift32(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // 0 .. range-1 (range > 0).
  uint32_t Below(uint32_t range) { return Next() % range; }

 private:
  uint32_t state_;
};

constexpr uint32_t kPhotoSeed = 0x9E3779B9u;
constexpr int kPhotoCircles = 40;

inline uint8_t ClampByte(int32_t value) {
  return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// Row y of the picture starts at first + y * pitch; a negative pitch gives
// bottom-up storage. Pixels are B,G,R (bytesPerPixel 3) or B,G,R,0 (4).
inline uint8_t* PhotoRow(uint8_t* first, ptrdiff_t pitch, int32_t y) {
  return first + pitch * y;
}

inline void DrawGradient(uint8_t* first, int32_t width, int32_t height, ptrdiff_t pitch,
                         int32_t bytesPerPixel) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = PhotoRow(first, pitch, y);
    int32_t red = 40 + 180 * y / height;
    int32_t blue = 220 - 160 * y / height;
    for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
      p[0] = static_cast<uint8_t>(blue);
      p[1] = static_cast<uint8_t>(90 + 100 * x / width);
      p[2] = static_cast<uint8_t>(red);
      if (bytesPerPixel == 4) p[3] = 0;
    }
  }
}

struct Circle {
  int32_t cx, cy, radius;
  uint8_t colour[3];  // B, G, R
};

inline void DrawCircle(uint8_t* first, int32_t width, int32_t height, ptrdiff_t pitch,
                       int32_t bytesPerPixel, const Circle& c) {
  const int64_t r2 = static_cast<int64_t>(c.radius) * c.radius;
  int32_t top = c.cy - c.radius < 0 ? 0 : c.cy - c.radius;
  int32_t bottom = c.cy + c.radius >= height ? height - 1 : c.cy + c.radius;
  int32_t left = c.cx - c.radius < 0 ? 0 : c.cx - c.radius;
  int32_t right = c.cx + c.radius >= width ? width - 1 : c.cx + c.radius;
  for (int32_t y = top; y <= bottom; ++y) {
    uint8_t* p = PhotoRow(first, pitch, y) + static_cast<ptrdiff_t>(left) * bytesPerPixel;
    for (int32_t x = left; x <= right; ++x, p += bytesPerPixel) {
      int64_t dx = x - c.cx, dy = y - c.cy;
      int64_t d2 = dx * dx + dy * dy;
      if (d2 >= r2) continue;
      // weight = 0.75 * (1 - d2/r2)^2, in 1/4096ths.
      int64_t falloff = 4096 - d2 * 4096 / r2;
      int32_t weight = static_cast<int32_t>(falloff * falloff * 3 / (4 * 4096));
      for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<uint8_t>((p[k] * (4096 - weight) + c.colour[k] * weight) / 4096);
      }
    }
  }
}

inline void DrawNoise(uint8_t* first, int32_t width, int32_t height, ptrdiff_t pitch,
                      int32_t bytesPerPixel, XorShift32& random) {
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = PhotoRow(first, pitch, y);
    for (int32_t x = 0; x < width; ++x, p += bytesPerPixel) {
      uint32_t bits = random.Next();
      for (int k = 0; k < 3; ++k) {
        p[k] = ClampByte(p[k] + static_cast<int32_t>((bits >> (8 * k)) & 31) - 16);
      }
    }
  }
}

inline void DrawPhoto(uint8_t* first, int32_t width, int32_t height, ptrdiff_t pitch,
                      int32_t bytesPerPixel) {
  if (width <= 0 || height <= 0) return;
  XorShift32 random(kPhotoSeed);
  DrawGradient(first, width, height, pitch, bytesPerPixel);
  int32_t minRadius = height / 20 > 0 ? height / 20 : 1;
  int32_t spread = height / 4 - minRadius > 0 ? height / 4 - minRadius : 1;
  for (int i = 0; i < kPhotoCircles; ++i) {
    Circle c;
    c.cx = static_cast<int32_t>(random.Below(static_cast<uint32_t>(width)));
    c.cy = static_cast<int32_t>(random.Below(static_cast<uint32_t>(height)));
    c.radius = minRadius + static_cast<int32_t>(random.Below(static_cast<uint32_t>(spread)));
    for (int k = 0; k < 3; ++k) c.colour[k] = static_cast<uint8_t>(random.Below(256));
    DrawCircle(first, width, height, pitch, bytesPerPixel, c);
  }
  DrawNoise(first, width, height, pitch, bytesPerPixel, random);
}

}  // namespace bench
