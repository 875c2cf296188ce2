// The file calls answer alike on every platform of a POSIX host: this one
// source is built against the fake desktop of the unit tests and against
// the native POSIX calls, and each build expects the codes of this table.
// A platform that maps a failure its own way fails here by the case's name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "platform/platform.h"
#include "support/files.h"

namespace {

class FileCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = support::MakeTempFolder("file_calls_test_");
    ASSERT_FALSE(folder_.empty());
    ASSERT_TRUE(support::WriteFile(At("there"), "x"));
    ASSERT_EQ(mkdir(At("folder").c_str(), 0755), 0);
    ASSERT_EQ(symlink("there", At("link").c_str()), 0);
    ASSERT_EQ(mkfifo(At("pipe").c_str(), 0666), 0);
  }
  void TearDown() override { EXPECT_TRUE(support::RemoveTree(folder_)); }
  std::string At(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

HANDLE Create(const std::string& path, DWORD disposition) {
  return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

bool CreateFails(const std::string& path, DWORD disposition) {
  HANDLE handle = Create(path, disposition);
  if (handle == INVALID_HANDLE_VALUE) return true;
  CloseHandle(handle);
  return false;
}

bool WriteFails(HANDLE handle) {
  DWORD written = 0;
  return WriteFile(handle, "abc", 3, &written, nullptr) == FALSE;
}

// A handle that was open and is closed now.
HANDLE Closed(const std::string& path) {
  HANDLE handle = Create(path, CREATE_ALWAYS);
  CloseHandle(handle);
  return handle;
}

bool MoveFails(const std::string& from, const std::string& to, DWORD flags) {
  return MoveFileExA(from.c_str(), to.c_str(), flags) == FALSE;
}

bool ReplaceFails(const std::string& replaced, const std::string& replacement) {
  return ReplaceFileA(replaced.c_str(), replacement.c_str(), nullptr, 0, nullptr, nullptr) ==
         FALSE;
}

TEST_F(FileCallsTest, FailuresGiveTheCodesWindowsGives) {
  const std::string longName = At(std::string(300, 'n'));
  struct Case {
    const char* what;
    std::function<bool()> fails;
    DWORD error;
  } cases[] = {
      {"create in a missing folder", [&] { return CreateFails(At("none/a"), CREATE_ALWAYS); },
       ERROR_PATH_NOT_FOUND},
      {"create under a file", [&] { return CreateFails(At("there/a"), CREATE_ALWAYS); },
       ERROR_PATH_NOT_FOUND},
      {"create new over a file", [&] { return CreateFails(At("there"), CREATE_NEW); },
       ERROR_FILE_EXISTS},
      {"create new over a link", [&] { return CreateFails(At("link"), CREATE_NEW); },
       ERROR_FILE_EXISTS},
      {"create new over a pipe", [&] { return CreateFails(At("pipe"), CREATE_NEW); },
       ERROR_FILE_EXISTS},
      {"open a missing file", [&] { return CreateFails(At("none"), OPEN_EXISTING); },
       ERROR_FILE_NOT_FOUND},
      {"create a folder's name", [&] { return CreateFails(At("folder"), CREATE_ALWAYS); },
       ERROR_ACCESS_DENIED},
      {"a name too long", [&] { return CreateFails(longName, CREATE_ALWAYS); },
       ERROR_FILENAME_EXCED_RANGE},
      {"write a closed handle", [&] { return WriteFails(Closed(At("closed"))); },
       ERROR_INVALID_HANDLE},
      {"close a closed handle", [&] { return CloseHandle(Closed(At("closed"))) == FALSE; },
       ERROR_INVALID_HANDLE},
      {"write a full device",
       [&] {
         HANDLE full = Create("/dev/full", OPEN_EXISTING);
         const bool failed = full != INVALID_HANDLE_VALUE && WriteFails(full);
         CloseHandle(full);
         return failed;
       },
       ERROR_DISK_FULL},
      {"rename onto a file", [&] { return MoveFails(At("closed"), At("there"), 0); },
       ERROR_ALREADY_EXISTS},
      {"rename a missing file", [&] { return MoveFails(At("none"), At("b"), 0); },
       ERROR_FILE_NOT_FOUND},
      {"rename into a missing folder", [&] { return MoveFails(At("closed"), At("none/b"), 0); },
       ERROR_PATH_NOT_FOUND},
      {"replace a folder",
       [&] { return MoveFails(At("closed"), At("folder"), MOVEFILE_REPLACE_EXISTING); },
       ERROR_ACCESS_DENIED},
      {"move a folder into itself",
       [&] { return MoveFails(At("folder"), At("folder/in"), MOVEFILE_REPLACE_EXISTING); },
       ERROR_INVALID_PARAMETER},
      {"replace a pipe",
       [&] { return MoveFails(At("closed"), At("pipe"), MOVEFILE_REPLACE_EXISTING); },
       ERROR_ACCESS_DENIED},
      {"replace a missing file", [&] { return ReplaceFails(At("none"), At("closed")); },
       ERROR_FILE_NOT_FOUND},
      {"replace by a missing file", [&] { return ReplaceFails(At("there"), At("none")); },
       ERROR_FILE_NOT_FOUND},
      {"replace a folder keeping it", [&] { return ReplaceFails(At("folder"), At("closed")); },
       ERROR_ACCESS_DENIED},
      {"delete a missing file", [&] { return DeleteFileA(At("none").c_str()) == FALSE; },
       ERROR_FILE_NOT_FOUND},
      {"delete in a missing folder", [&] { return DeleteFileA(At("none/a").c_str()) == FALSE; },
       ERROR_PATH_NOT_FOUND},
      {"delete a folder", [&] { return DeleteFileA(At("folder").c_str()) == FALSE; },
       ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(c.fails());
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// The same write succeeds on both: the failures above are not of the setup.
TEST_F(FileCallsTest, TheWriteOfAPictureSucceeds) {
  HANDLE handle = Create(At("new"), CREATE_NEW);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFails(handle));
  EXPECT_EQ(CloseHandle(handle), TRUE);
  EXPECT_EQ(MoveFileExA(At("new").c_str(), At("there").c_str(), MOVEFILE_REPLACE_EXISTING), TRUE);
  EXPECT_EQ(support::ReadFile(At("there")), "abc");
  EXPECT_EQ(DeleteFileA(At("there").c_str()), TRUE);
  EXPECT_FALSE(support::FileExists(At("there")));
}

// What a shared folder may hold: opening a pipe does not wait for its
// reader, and what is opened says what it is and how many names it has.
TEST_F(FileCallsTest, FilesSayWhatTheyAre) {
  EXPECT_TRUE(CreateFails(At("pipe"), CREATE_ALWAYS)) << "a pipe without a reader";
  ASSERT_EQ(link(At("there").c_str(), At("second").c_str()), 0);
  HANDLE asked = CreateFileA(At("there").c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(asked, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION information = {};
  EXPECT_EQ(GetFileInformationByHandle(asked, &information), TRUE);
  EXPECT_EQ(information.nNumberOfLinks, 2u);
  EXPECT_EQ(information.nFileSizeLow, 1u);
  EXPECT_EQ(CloseHandle(asked), TRUE);
  HANDLE written = Create(At("new"), CREATE_NEW);
  ASSERT_NE(written, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetFileType(written), FILE_TYPE_DISK);
  EXPECT_EQ(CloseHandle(written), TRUE);
}

// The replacement takes the replaced file's access rights, owner and group.
TEST_F(FileCallsTest, ReplacingKeepsWhatTheFileWas) {
  ASSERT_EQ(chmod(At("there").c_str(), 0640), 0);
  ASSERT_EQ(chown(At("there").c_str(), 65534, 65534), 0);  // the tests run as root
  HANDLE handle = Create(At("new"), CREATE_NEW);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFails(handle));
  EXPECT_EQ(CloseHandle(handle), TRUE);
  EXPECT_EQ(ReplaceFileA(At("there").c_str(), At("new").c_str(), nullptr, 0, nullptr, nullptr),
            TRUE);
  struct stat info;
  ASSERT_EQ(stat(At("there").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(support::ReadFile(At("there")), "abc");
  EXPECT_FALSE(support::FileExists(At("new")));
}

// A file open for writing says what it is alike on both: a disk file, its
// size, one name, and an index that tells it from another file.
TEST_F(FileCallsTest, AnOpenFileSaysWhatItIs) {
  HANDLE first = Create(At("first"), CREATE_NEW);
  HANDLE second = Create(At("second"), CREATE_NEW);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFails(first));
  EXPECT_EQ(GetFileType(first), static_cast<DWORD>(FILE_TYPE_DISK));
  BY_HANDLE_FILE_INFORMATION info, other;
  ASSERT_EQ(GetFileInformationByHandle(first, &info), TRUE);
  ASSERT_EQ(GetFileInformationByHandle(second, &other), TRUE);
  EXPECT_EQ(info.nFileSizeLow, 3u);
  EXPECT_EQ(info.nFileSizeHigh, 0u);
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  EXPECT_EQ(info.dwVolumeSerialNumber, other.dwVolumeSerialNumber);
  EXPECT_NE(info.nFileIndexLow, other.nFileIndexLow);
  CloseHandle(first);
  CloseHandle(second);
}

}  // namespace
