/*
 * Creates an obstacle at a path and gives it to another user, then turns whatever is at a path
 * into text, so that descriptions taken before and after a write can be compared.
 */
#include "planted.h"

#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include "files.h"

namespace support {

bool Plant(Planted what, const std::string& path) {
  const char* at = path.c_str();
  switch (what) {
    case Planted::kLinkToAnotherFile:
      // lchown changes the link itself; chown would follow it to its target.
      return symlink("important.txt", at) == 0 && lchown(at, kOtherUser, kOtherUser) == 0;
    case Planted::kOtherUsersFile:
      // The umask can strip bits from a new file's mode, hence the explicit chmod.
      return WriteFile(path, "theirs") && chmod(at, 0666) == 0 &&
             chown(at, kOtherUser, kOtherUser) == 0;
    case Planted::kFifo:
      return mkfifo(at, 0666) == 0 && chown(at, kOtherUser, kOtherUser) == 0;
    case Planted::kFolder:
      return mkdir(at, 0777) == 0 && chown(at, kOtherUser, kOtherUser) == 0;
  }
  return false;
}

std::string Describe(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "nothing";
  std::ostringstream text;
  text << std::oct << info.st_mode << std::dec << " uid " << info.st_uid << " inode "
       << info.st_ino;
  // Only regular files are read: opening a FIFO would wait for a writer.
  if (S_ISREG(info.st_mode)) text << " '" << ReadFile(path) << "'";
  if (S_ISLNK(info.st_mode)) {
    char to[256] = {};
    const ssize_t length = readlink(path.c_str(), to, sizeof to);
    text << " -> " << std::string(to, length > 0 ? static_cast<size_t>(length) : 0);
  }
  return text.str();
}

}  // namespace support
