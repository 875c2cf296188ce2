// The display of the fake desktop: its size, depth and pixels, and the
// fixed palettes of the depths up to 8 bits. Every surface (the display and
// each bitmap) holds its pixels already reduced to its own depth, so what a
// capture reads back equals DisplayColor of what the test painted.
#include <algorithm>
#include <unordered_map>

#include "fake_state.h"
#include "platform/screen_lag.h"

namespace fake {

using detail::S;

namespace {

RGBQUAD Quad(uint32_t rgb) {
  return RGBQUAD{static_cast<BYTE>(rgb), static_cast<BYTE>(rgb >> 8), static_cast<BYTE>(rgb >> 16),
                 0};
}

uint32_t Rgb(const RGBQUAD& quad) {
  return (uint32_t{quad.rgbRed} << 16) | (uint32_t{quad.rgbGreen} << 8) | quad.rgbBlue;
}

std::vector<RGBQUAD> MakePalette(int bits) {
  std::vector<RGBQUAD> palette;
  if (bits == 1) {
    palette = {Quad(0x000000), Quad(0xFFFFFF)};
  } else if (bits == 4) {
    // The 16 VGA colours in the order of the Windows default palette.
    for (uint32_t rgb :
         {0x000000u, 0x800000u, 0x008000u, 0x808000u, 0x000080u, 0x800080u, 0x008080u, 0xC0C0C0u,
          0x808080u, 0xFF0000u, 0x00FF00u, 0xFFFF00u, 0x0000FFu, 0xFF00FFu, 0x00FFFFu, 0xFFFFFFu}) {
      palette.push_back(Quad(rgb));
    }
  } else {
    // A 6x6x6 colour cube, then 40 greys between its levels.
    for (uint32_t r = 0; r < 6; ++r) {
      for (uint32_t g = 0; g < 6; ++g) {
        for (uint32_t b = 0; b < 6; ++b)
          palette.push_back(Quad((r * 51 << 16) | (g * 51 << 8) | b * 51));
      }
    }
    for (uint32_t i = 1; i <= 40; ++i) {
      const uint32_t v = i * 255 / 41;
      palette.push_back(Quad((v << 16) | (v << 8) | v));
    }
  }
  return palette;
}

int NearestIndex(const std::vector<RGBQUAD>& palette, uint32_t rgb) {
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  int best = 0;
  int bestDistance = 1 << 30;
  for (size_t i = 0; i < palette.size(); ++i) {
    const int dr = r - palette[i].rgbRed, dg = g - palette[i].rgbGreen, db = b - palette[i].rgbBlue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

int PaletteBits(int bitsPerPixel) { return bitsPerPixel <= 1 ? 1 : bitsPerPixel <= 4 ? 4 : 8; }

}  // namespace

const std::vector<RGBQUAD>& Palette(int bitsPerPixel) {
  static const std::vector<RGBQUAD> palettes[3] = {MakePalette(1), MakePalette(4), MakePalette(8)};
  const int bits = PaletteBits(bitsPerPixel);
  return palettes[bits == 1 ? 0 : bits == 4 ? 1 : 2];
}

int PaletteIndex(int bitsPerPixel, uint32_t rgb) {
  // Captures ask for the same few colours a million times.
  static std::unordered_map<uint32_t, int> cache[3];
  const int bits = PaletteBits(bitsPerPixel);
  std::unordered_map<uint32_t, int>& memo = cache[bits == 1 ? 0 : bits == 4 ? 1 : 2];
  rgb &= 0xFFFFFF;
  auto found = memo.find(rgb);
  if (found != memo.end()) return found->second;
  const int index = NearestIndex(Palette(bits), rgb);
  memo.emplace(rgb, index);
  return index;
}

namespace detail {

bool IsKnownDepth(int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32: return true;
    default: return false;
  }
}

uint32_t Reduce(int bits, uint32_t rgb) {
  rgb &= 0xFFFFFF;
  if (bits >= 24) return rgb;
  if (bits == 16) {
    // 5-6-5, each channel widened back to 8 bits by repeating its top bits.
    const uint32_t r = (rgb >> 19) & 0x1F, g = (rgb >> 10) & 0x3F, b = (rgb >> 3) & 0x1F;
    return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
  }
  return Rgb(Palette(bits)[static_cast<size_t>(PaletteIndex(bits, rgb))]);
}

void ResetDisplay() { SetDisplay(1024, 768, 32); }

}  // namespace detail

// An unknown depth is taken as 32 bits.
void SetDisplay(int width, int height, int bitsPerPixel, int originX, int originY) {
  detail::State& state = S();
  state.width = width > 0 ? width : 0;
  state.height = height > 0 ? height : 0;
  state.bits = detail::IsKnownDepth(bitsPerPixel) ? bitsPerPixel : 32;
  state.originX = originX;
  state.originY = originY;
  // Storage comes with the first pixel that is not black, so that a reset
  // costs nothing however large the display.
  std::vector<uint32_t>().swap(state.screen);
  state.desktop.rect = RECT{originX, originY, originX + state.width, originY + state.height};
  state.desktop.normalRect = state.desktop.rect;
}

int DisplayBitsPerPixel() { return S().bits; }

void PaintPixel(int x, int y, uint32_t rgb) {
  detail::State& state = S();
  const int64_t col = int64_t{x} - state.originX, row = int64_t{y} - state.originY;
  if (col < 0 || row < 0 || col >= state.width || row >= state.height) return;
  const uint32_t color = DisplayColor(rgb);
  if (state.screen.empty()) {
    if (color == 0) return;
    state.screen.assign(static_cast<size_t>(state.width) * static_cast<size_t>(state.height), 0);
  }
  state.screen[static_cast<size_t>(row * state.width + col)] = color;
}

void PaintRect(const RECT& area, uint32_t rgb) {
  const detail::State& state = S();
  const int64_t left = std::max<int64_t>(area.left, state.originX);
  const int64_t top = std::max<int64_t>(area.top, state.originY);
  const int64_t right = std::min<int64_t>(area.right, int64_t{state.originX} + state.width);
  const int64_t bottom = std::min<int64_t>(area.bottom, int64_t{state.originY} + state.height);
  for (int64_t y = top; y < bottom; ++y) {
    for (int64_t x = left; x < right; ++x) PaintPixel(static_cast<int>(x), static_cast<int>(y), rgb);
  }
}

void FillScreen(const std::function<uint32_t(int x, int y)>& colorAt) {
  const detail::State& state = S();
  for (int row = 0; row < state.height; ++row) {
    for (int col = 0; col < state.width; ++col) {
      PaintPixel(state.originX + col, state.originY + row,
               colorAt(state.originX + col, state.originY + row));
    }
  }
}

void SetScreenMayLag(bool mayLag) { S().screenMayLag = mayLag; }

uint32_t DisplayColor(uint32_t rgb) { return detail::Reduce(S().bits, rgb); }

uint32_t UnpaintedColor() { return DisplayColor(detail::kPoison); }

}  // namespace fake

DesktopLimits GetDesktopLimits(HWND window) {
  const fake::detail::State& state = fake::detail::S();
  auto own = state.windowLimits.find(window);
  return window != nullptr && own != state.windowLimits.end() ? own->second : state.limits;
}

bool ScreenMayLag() { return fake::detail::S().screenMayLag; }
