#include "portal_picture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "../native/library_calls.h"

namespace wayland::portal {

namespace {

constexpr const char kScheme[] = "file://";
// A screenshot larger than this is no screenshot.
constexpr off_t kMaxFileBytes = off_t{1} << 30;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    int high = i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
    int low = high >= 0 ? HexValue(text[i + 2]) : -1;
    if (low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out.find('\0') == std::string::npos;
}

bool IsOwnPlainFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_uid == geteuid() && info.st_nlink == 1 &&
         info.st_size <= kMaxFileBytes;
}

}  // namespace

bool PathOfFileUri(const std::string& uri, std::string& path) {
  const size_t schemeLength = sizeof kScheme - 1;
  if (uri.compare(0, schemeLength, kScheme) != 0) return false;
  size_t slash = uri.find('/', schemeLength);
  if (slash == std::string::npos) return false;
  std::string host = uri.substr(schemeLength, slash - schemeLength);
  if (!host.empty() && host != "localhost") return false;
  // A query or fragment has no place in a file the portal wrote.
  std::string rest = uri.substr(slash);
  if (rest.find_first_of("?#") != std::string::npos) return false;
  return Unescape(rest, path) && !path.empty() && path[0] == '/';
}

bool PlausibleSize(uint64_t width, uint64_t height, size_t bytes) {
  // Deflate packs at most 1032 bytes into one, and a pixel takes one bit
  // at the least.
  const uint64_t mostPixels = uint64_t{bytes} * 1032 * 8;
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide &&
         width * height <= mostPixels;
}

// The libpng calls the decoding makes, looked up in libpng16.so.16 with
// the types of its header: only a picture from the portal needs them, so
// the library comes with the first one.
#define PIXNAB_PNG_CALLS(X) \
  X(png_image_begin_read_from_memory) X(png_image_finish_read) X(png_image_free)

struct Png {
  PIXNAB_PNG_CALLS(PIXNAB_CALL_SLOT)
};

bool Load(Png& calls) {
  void* library = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
  return library != nullptr PIXNAB_PNG_CALLS(PIXNAB_CALL_LOOKUP);
}

const Png* Library() {
  static Png calls;
  static bool loaded = Load(calls);
  return loaded ? &calls : nullptr;
}

bool DecodePng(const uint8_t* data, size_t size, Picture& picture) {
  const Png* png = Library();
  if (png == nullptr) return false;
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png->png_image_begin_read_from_memory(&image, data, size) == 0) return false;
  if (!PlausibleSize(image.width, image.height, size)) {
    png->png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_BGRA;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height * 4, 0);
  if (png->png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) {
    png->png_image_free(&image);
    picture = Picture{};
    return false;
  }
  // A screen has no transparency: the fourth byte is 0, as in the bitmaps.
  for (size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 0;
  return true;
}

bool ReadOwnFile(const std::string& path, std::vector<uint8_t>& bytes, FileIdentity& identity) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  bool own = fstat(fd, &info) == 0 && IsOwnPlainFile(info);
  bytes.clear();
  if (own) bytes.resize(static_cast<size_t>(info.st_size));
  size_t got = 0;
  while (own && got < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n <= 0) own = false;
    got += n > 0 ? static_cast<size_t>(n) : 0;
  }
  close(fd);
  if (!own) bytes.clear();
  identity = {info.st_dev, info.st_ino};
  return own;
}

bool RemoveIfSame(const std::string& path, const FileIdentity& identity) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !IsOwnPlainFile(info) ||
      info.st_dev != identity.device || info.st_ino != identity.inode) {
    return false;
  }
  return unlink(path.c_str()) == 0;
}

bool PictureOfUri(const std::string& uri, Picture& picture) {
  std::string path;
  std::vector<uint8_t> bytes;
  FileIdentity identity;
  if (!PathOfFileUri(uri, path) || !ReadOwnFile(path, bytes, identity) ||
      !DecodePng(bytes.data(), bytes.size(), picture)) {
    return false;
  }
  RemoveIfSame(path, identity);
  return true;
}

}  // namespace wayland::portal
