#include "x11_pixels.h"

#include "../native/native_rules.h"

namespace x11 {

namespace {

struct Channel {
  int shift = 0;  // of the lowest bit
  int bits = 0;
};

Channel ChannelOf(uint32_t mask) {
  Channel channel;
  while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++channel.shift;
  while (mask & 1) mask >>= 1, ++channel.bits;
  return channel;
}

// A channel of n bits widened to 8 by repeating its bits; a visual without
// the channel has it black.
uint8_t Widen(uint32_t value, int bits) {
  if (bits == 0) return 0;
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  uint32_t wide = 0;
  for (int filled = 0; filled < 8; filled += bits) wide = (wide << bits) | value;
  return static_cast<uint8_t>(wide >> ((8 + bits - 1) / bits * bits - 8));
}

uint32_t ReadPixel(const uint8_t* at, int bytes, bool msbFirst) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    int index = msbFirst ? i : bytes - 1 - i;
    value = (value << 8) | at[index];
  }
  return value;
}

void IndexedRow(const PixelFormat& format, const uint8_t* source, uint8_t* target, int width,
                int targetBytes) {
  for (int x = 0; x < width; ++x) {
    if (targetBytes == 1) {
      target[x] = source[x];
      continue;
    }
    uint32_t rgb = format.palette[source[x]];
    uint8_t* at = target + x * targetBytes;
    at[0] = static_cast<uint8_t>(rgb);
    at[1] = static_cast<uint8_t>(rgb >> 8);
    at[2] = static_cast<uint8_t>(rgb >> 16);
    if (targetBytes == 4) at[3] = 0;
  }
}

// The common screen (32 bits, 0xRRGGBB, LSB first) into 24-bit rows: its
// bytes are already blue, green, red.
bool IsDirectBgrx(const PixelFormat& format) {
  return format.bitsPerPixel == 32 && !format.msbFirst && format.masks[0] == 0xFF0000 &&
         format.masks[1] == 0xFF00 && format.masks[2] == 0xFF;
}

}  // namespace

bool ClipToCoordinates(int& x, int& y, int& cx, int& cy, int& x1, int& y1) {
  constexpr int64_t kEnd = 32768;
  auto clip = [](int& to, int& size, int& from) {
    int64_t start = from, length = size, at = to;
    if (start < 0) length += start, at -= start, start = 0;
    if (start + length > kEnd) length = kEnd - start;
    if (length <= 0) return false;
    to = static_cast<int>(at);
    size = static_cast<int>(length);
    from = static_cast<int>(start);
    return true;
  };
  return clip(x, cx, x1) && clip(y, cy, y1);
}

bool HasUsableMasks(const PixelFormat& format) {
  if (format.bitsPerPixel <= 0 || format.bitsPerPixel > 32) return false;
  const uint64_t pixel = (uint64_t{1} << format.bitsPerPixel) - 1;
  uint32_t all = 0;
  for (uint32_t mask : format.masks) {
    // One run of bits: adding its lowest bit carries through all of them.
    const uint64_t run = uint64_t{mask} + (mask & (~mask + 1));
    if (mask == 0 || (mask & all) != 0 || (mask & ~pixel) != 0 || (run & uint64_t{mask}) != 0) {
      return false;
    }
    all |= mask;
  }
  return true;
}

void ConvertRow(const PixelFormat& format, const uint8_t* source, uint8_t* target, int width,
                int targetBytes) {
  if (format.indexed) {
    IndexedRow(format, source, target, width, targetBytes);
    return;
  }
  if (IsDirectBgrx(format) && targetBytes == 3) {
    native::PackBgrxRow(source, target, width);
    return;
  }
  Channel channels[3];
  for (int i = 0; i < 3; ++i) channels[i] = ChannelOf(format.masks[i]);
  int bytes = format.bitsPerPixel / 8;
  for (int x = 0; x < width; ++x, source += bytes, target += targetBytes) {
    uint32_t pixel = ReadPixel(source, bytes, format.msbFirst);
    for (int i = 0; i < 3; ++i) {
      uint32_t value = (pixel & format.masks[i]) >> channels[i].shift;
      target[2 - i] = Widen(value, channels[i].bits);
    }
    if (targetBytes == 4) target[3] = 0;
  }
}

}  // namespace x11
