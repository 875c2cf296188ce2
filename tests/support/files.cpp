/*
 * Moves whole files, folder listings and temporary folders between tests and disk, in binary so
 * that bytes stay unchanged. Failures come back as an empty or false result, since the filesystem
 * calls take an error_code instead of throwing.
 */
#include "files.h"

#include <stdlib.h>
#ifdef _WIN32
#include <process.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace support {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  // Buffered bytes may reach the disk only at the flush, so a full disk can show up here.
  return static_cast<bool>(out.flush());
}

bool FileExists(const std::string& path) {
  std::error_code error;
  return fs::exists(path, error);
}

std::vector<std::string> ListFolder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error)) {
    names.push_back(entry->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32
std::string MakeTempFolder(const std::string& prefix) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  for (unsigned attempt = 0; !error && attempt < 1000; ++attempt) {
    fs::path folder = base / (prefix + std::to_string(_getpid()) + "-" + std::to_string(attempt));
    // A folder that already exists gives false without an error, so the next number is tried; a
    // real error ends the loop.
    if (fs::create_directory(folder, error)) return folder.string();
  }
  return "";
}
#else
std::string MakeTempFolder(const std::string& prefix) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" +
                        prefix + "XXXXXX";
  // mkdtemp overwrites the six X in place, so pattern then holds the created name.
  return mkdtemp(&pattern[0]) != nullptr ? pattern : "";
}
#endif

bool RemoveTree(const std::string& path) {
  std::error_code error;
  fs::remove_all(path, error);
  // A path that was absent from the start also counts as removed.
  return !error && !FileExists(path);
}

}  // namespace support
