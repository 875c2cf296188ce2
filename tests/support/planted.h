// What another user of a shared folder may leave where a program is about to
// write, for the tests of the write: planted, and described so that a test
// can tell whether anything about it changed.
#pragma once

#include <sys/types.h>

#include <string>

namespace support {

// nobody: the tests run as root, which may give files away.
constexpr uid_t kOtherUser = 65534;

enum class Planted {
  kLinkToAnotherFile,  // a symbolic link to "important.txt" beside it
  kOtherUsersFile,     // "theirs", mode 0666
  kFifo,
  kFolder,
};

// Plants it at path, owned by kOtherUser; false when that fails.
bool Plant(Planted what, const std::string& path);

// Its kind, mode, owner, inode and bytes, and for a link where it points;
// "nothing" when there is nothing.
std::string Describe(const std::string& path);

}  // namespace support
