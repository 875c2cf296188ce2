// The all-or-nothing write: the temporary file and its rename, the write in
// place where the rename can't serve (no temporary name fits, another
// program holds the target), and the reason given when nothing could be
// written.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "capture/file_output.h"
#include "test_support.h"

namespace {

const std::string kPicture = "BM a complete picture";

constexpr DWORD kNotHeld = 0xFFFFFFFF;
constexpr DWORD kReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr uint64_t kRoom = UINT64_MAX;

// Opens path for reading with that sharing, as a viewer would, and keeps it
// open until destroyed; kNotHeld opens nothing.
class HeldBy {
 public:
  HeldBy(const std::string& path, DWORD share)
      : handle_(share == kNotHeld ? INVALID_HANDLE_VALUE
                                  : CreateFileA(path.c_str(), GENERIC_READ, share, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldBy() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HeldBy(const HeldBy&) = delete;
  HeldBy& operator=(const HeldBy&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

enum class Before { kOldPicture, kNothing, kFolder };  // what is at the target's place
enum class After { kRenamed, kWrittenInPlace, kUntouched };

struct WriteCase {
  const char* situation;
  std::string path;
  Before before;
  DWORD heldShare;  // another program holds the old picture with this sharing; kNotHeld
  uint64_t diskSpace;
  const char* failCall;  // made to fail once, or null
  After after;
  DWORD failure;  // the reason given when nothing was written
  bool folderTakesNoNewFiles = false;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.situation; }

// Whether the journal has a CreateFileA of exactly this name.
bool Created(const std::string& path) {
  for (const std::string& entry : fake::JournalOf("CreateFileA")) {
    if (entry.compare(0, 12 + path.size() + 1, "CreateFileA " + path + " ") == 0) return true;
  }
  return false;
}

class WriteWhole : public test::DesktopTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteWhole, WritesThePictureOrSaysWhyNot) {
  const WriteCase& c = GetParam();
  const std::string folder = c.path.substr(0, c.path.find_last_of('/') + 1);
  if (!folder.empty() && folder != "missing/") mkdir(folder.c_str(), 0755);
  if (c.before == Before::kOldPicture) std::ofstream(c.path) << "old";
  if (c.before == Before::kFolder) mkdir(c.path.c_str(), 0755);
  if (c.folderTakesNoNewFiles) fake::RefuseNewFilesIn(folder);
  {
    HeldBy holder(c.path, c.heldShare);
    ASSERT_EQ(holder.held(), c.heldShare != kNotHeld);
    fake::ClearJournal();
    fake::LimitDiskSpace(c.diskSpace);
    if (c.failCall != nullptr) fake::FailCall(c.failCall, 1);
    DWORD failure = 12345;
    EXPECT_EQ(WriteFileWhole(c.path.c_str(), kPicture.data(), kPicture.size(), failure),
              c.after != After::kUntouched);
    EXPECT_EQ(failure, c.after != After::kUntouched ? 0 : c.failure);
  }
  switch (c.after) {
    case After::kRenamed:
    case After::kWrittenInPlace:
      EXPECT_EQ(test::ReadFile(c.path), kPicture);
      EXPECT_EQ(Created(c.path), c.after == After::kWrittenInPlace);
      break;
    case After::kUntouched:
      if (c.before == Before::kOldPicture) {
        EXPECT_EQ(test::ReadFile(c.path), "old") << "the old picture was lost";
      }
      break;
  }
  // Nothing else is left beside the target: no temporary file, no part.
  std::vector<std::string> left;
  if (c.before != Before::kNothing || c.after != After::kUntouched) {
    left.push_back(c.path.substr(folder.size()));
  }
  if (folder == "missing/") {
    EXPECT_EQ(test::ListFolder(), std::vector<std::string>{});
  } else {
    EXPECT_EQ(test::ListFolder(folder.empty() ? "." : folder), left);
  }
  EXPECT_EQ(fake::OpenFiles(), 0);
}

// Beside "a" in this folder even the short temporary name passes the path
// limit, while the target itself fits.
const std::string kDeep = std::string(250, 'd') + "/";

INSTANTIATE_TEST_SUITE_P(
    Situations, WriteWhole,
    ::testing::Values(
        WriteCase{"Plain", "shot.bmp", Before::kOldPicture, kNotHeld, kRoom, nullptr,
                  After::kRenamed, 0},
        WriteCase{"DeepFolderIsWrittenInPlace", kDeep + "a", Before::kNothing, kNotHeld, kRoom,
                  nullptr, After::kWrittenInPlace, 0},
        WriteCase{"DeepFolderOnAFullDiskKeepsNoPart", kDeep + "a", Before::kNothing, kNotHeld, 5,
                  nullptr, After::kUntouched, ERROR_DISK_FULL},
        WriteCase{"HeldSharingReadAndWriteIsWrittenInPlace", "shot.bmp", Before::kOldPicture,
                  kReadWrite, kRoom, nullptr, After::kWrittenInPlace, 0},
        WriteCase{"HeldSharingDeleteTooIsReplaced", "shot.bmp", Before::kOldPicture,
                  kReadWrite | FILE_SHARE_DELETE, kRoom, nullptr, After::kRenamed, 0},
        WriteCase{"HeldSharingOnlyReadingIsLeftAlone", "shot.bmp", Before::kOldPicture,
                  FILE_SHARE_READ, kRoom, nullptr, After::kUntouched, ERROR_SHARING_VIOLATION},
        WriteCase{"FolderInTheWayIsLeftAlone", "shot.bmp", Before::kFolder, kNotHeld, kRoom,
                  nullptr, After::kUntouched, ERROR_ACCESS_DENIED},
        WriteCase{"MissingFolder", "missing/shot.bmp", Before::kNothing, kNotHeld, kRoom, nullptr,
                  After::kUntouched, ERROR_PATH_NOT_FOUND},
        WriteCase{"FullDisk", "shot.bmp", Before::kOldPicture, kNotHeld, 5, nullptr,
                  After::kUntouched, ERROR_DISK_FULL},
        WriteCase{"RenameFailingForAnotherReasonIsNotRetriedInPlace", "shot.bmp",
                  Before::kOldPicture, kNotHeld, kRoom, "MoveFileExA", After::kUntouched,
                  ERROR_GEN_FAILURE},
        WriteCase{"FolderTakingNoNewFileHasItsOldPictureWrittenInPlace", "closed/shot.bmp",
                  Before::kOldPicture, kNotHeld, kRoom, nullptr, After::kWrittenInPlace, 0,
                  true},
        WriteCase{"FolderTakingNoNewFileGetsNoNewPicture", "closed/shot.bmp", Before::kNothing,
                  kNotHeld, kRoom, nullptr, After::kUntouched, ERROR_ACCESS_DENIED, true}),
    [](const ::testing::TestParamInfo<WriteCase>& param) { return param.param.situation; });

}  // namespace
