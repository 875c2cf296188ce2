// The picture the screenshot portal hands back: a file:// URI to a PNG file
// that the portal wrote for us. Its bytes come from another process, so the
// URI and the PNG are read as untrusted (fuzz/fuzz_portal_picture), and the
// file is removed only when it is plainly the one the portal made for us.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wayland::portal {

struct Picture {
  int width = 0, height = 0;
  // Top-down rows of width * 4 bytes: blue, green, red, 0.
  std::vector<uint8_t> pixels;
};

// The local path of a file:// URI (empty or "localhost" host, %XX decoded);
// false for any other scheme or host, a relative path, or a NUL or a broken
// escape in it.
bool PathOfFileUri(const std::string& uri, std::string& path);

// Decodes a PNG of at most kMaxSide pixels a side (as the bitmaps the
// capture makes); false for anything else.
constexpr int kMaxSide = 1 << 15;
bool DecodePng(const uint8_t* data, size_t size, Picture& picture);
// Whether a PNG of `bytes` bytes can hold the pixels its header claims: one
// that claims more lies, and is not given the memory it asks for.
bool PlausibleSize(uint64_t width, uint64_t height, size_t bytes);

// An area of the desktop, in desktop pixels.
struct Area {
  int left, top, width, height;
};

// Copies `area` of the desktop into `target` (4 bytes a pixel, rows of
// `stride` bytes) from a picture that shows the desktop rectangle `shown`
// (the outputs' bounding box, which a picture in device pixels of a scaled
// desktop shows larger: sampled at the nearest pixel). What the picture
// does not show is black.
void PlaceOnDesktop(const Picture& picture, const Area& shown, const Area& area,
                    uint8_t* target, size_t stride);

// Which file was read, to remove that one and no other.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// Reads the file at `path` if it is a plain file (not a link, not a
// device, not a folder), owned by this user and linked once: the portal's
// fresh file. False, and nothing read, otherwise.
bool ReadOwnFile(const std::string& path, std::vector<uint8_t>& bytes, FileIdentity& identity);

// Removes `path` if it is still the file that was read.
bool RemoveIfSame(const std::string& path, const FileIdentity& identity);

// The picture at a file:// URI of the portal's: read and decoded, then its
// file removed, as it was made for us alone. False, and the file left, when
// it is no PNG of ours.
bool PictureOfUri(const std::string& uri, Picture& picture);

}  // namespace wayland::portal
