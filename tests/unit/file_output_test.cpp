// The all-or-nothing write: the temporary file and its rename, the write in
// place where the rename can't serve (no temporary name fits, another
// program holds the target), and the reason given when nothing could be
// written.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "capture/file_output.h"
#include "support/planted.h"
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

// Whether the journal has a CreateFileA of exactly this name for writing.
bool Created(const std::string& path) {
  const std::string start = "CreateFileA " + path + " " + std::to_string(GENERIC_WRITE) + " ";
  for (const std::string& entry : fake::JournalOf("CreateFileA")) {
    if (entry.compare(0, start.size(), start) == 0) return true;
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
        WriteCase{"DeepFolderWhereTheFileCantBeToldKeepsNoPart", kDeep + "a", Before::kNothing,
                  kNotHeld, kRoom, "GetFileType", After::kUntouched, ERROR_GEN_FAILURE},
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
                  Before::kNothing, kNotHeld, kRoom, "MoveFileExA", After::kUntouched,
                  ERROR_GEN_FAILURE},
        WriteCase{"ReplaceFailingFallsBackOnTheRename", "shot.bmp", Before::kOldPicture, kNotHeld,
                  kRoom, "ReplaceFileA", After::kRenamed, 0},
        WriteCase{"FolderTakingNoNewFileHasItsOldPictureWrittenInPlace", "closed/shot.bmp",
                  Before::kOldPicture, kNotHeld, kRoom, nullptr, After::kWrittenInPlace, 0,
                  true},
        WriteCase{"FolderTakingNoNewFileGetsNoNewPicture", "closed/shot.bmp", Before::kNothing,
                  kNotHeld, kRoom, nullptr, After::kUntouched, ERROR_ACCESS_DENIED, true}),
    [](const ::testing::TestParamInfo<WriteCase>& param) { return param.param.situation; });

// ---- What a shared folder may hold in wait ----------------------------------

using support::Describe;
using support::kOtherUser;
using support::Planted;

// Ends a call that blocks (an open that waits for a pipe's reader) after a
// few seconds instead of never: the signal interrupts it, and the test
// sees the failure.
class Alarm {
 public:
  Alarm() {
    struct sigaction how = {};
    how.sa_handler = [](int) {};
    sigemptyset(&how.sa_mask);
    sigaction(SIGALRM, &how, &previous_);
    alarm(5);
  }
  ~Alarm() {
    alarm(0);
    sigaction(SIGALRM, &previous_, nullptr);
  }
  Alarm(const Alarm&) = delete;
  Alarm& operator=(const Alarm&) = delete;

 private:
  struct sigaction previous_ = {};
};

void MustPlant(Planted what, const std::string& name) {
  ASSERT_TRUE(support::Plant(what, name)) << name;
}

// The first name the write tries, after the fake's process ID and the first
// two random numbers it is given (the high half first); and the name a
// process ID alone would give.
constexpr uint64_t kFirstRandom = 0x1111222233334444ull;
const std::string kTarget = "shot.bmp";
const std::string kFirstName = kTarget + ".4242.1111222233334444.tmp";
const std::string kGuessable = kTarget + ".4242.tmp";

struct PlantCase {
  const char* situation;
  Planted what;
  std::vector<std::string> at;  // where it is planted
  bool written;                 // whether the picture reaches the target
};

void PrintTo(const PlantCase& c, std::ostream* os) { *os << c.situation; }

class PlantedObject : public test::DesktopTest,
                      public ::testing::WithParamInterface<PlantCase> {};

// Whatever waits at the temporary file's name or in the target's place is
// neither written, nor followed, nor moved, nor waited for: the picture
// goes to the target through a new file of pixnab's own, or, where the
// target itself is no plain file, nowhere.
TEST_P(PlantedObject, IsLeftAsItWasAndNothingWaits) {
  const PlantCase& c = GetParam();
  ASSERT_TRUE(support::WriteFile("important.txt", "important"));
  std::vector<std::string> before = {Describe("important.txt")};
  for (const std::string& name : c.at) {
    MustPlant(c.what, name);
    before.push_back(Describe(name));
  }
  fake::QueueRandom({kFirstRandom >> 32, kFirstRandom & 0xffffffffu});
  DWORD failure = 0;
  bool written;
  {
    Alarm alarm;
    written = WriteFileWhole(kTarget.c_str(), kPicture.data(), kPicture.size(), failure);
  }
  std::vector<std::string> after = {Describe("important.txt")};
  for (const std::string& name : c.at) after.push_back(Describe(name));
  EXPECT_EQ(after, before);
  EXPECT_EQ(written, c.written);
  std::vector<std::string> left = c.at;
  left.push_back("important.txt");
  if (c.written) {
    EXPECT_EQ(failure, 0u);
    EXPECT_EQ(test::ReadFile(kTarget), kPicture);
    left.push_back(kTarget);
  } else {
    EXPECT_NE(failure, 0u);
  }
  std::sort(left.begin(), left.end());
  left.erase(std::unique(left.begin(), left.end()), left.end());
  EXPECT_EQ(test::ListFolder(), left) << "a temporary file was left";
  EXPECT_EQ(fake::OpenFiles(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, PlantedObject,
    ::testing::Values(
        PlantCase{"LinkToAnotherFileAtTheTemporaryName", Planted::kLinkToAnotherFile,
                  {kGuessable, kFirstName}, true},
        PlantCase{"OtherUsersFileAtTheTemporaryName", Planted::kOtherUsersFile,
                  {kGuessable, kFirstName}, true},
        PlantCase{"PipeAtTheTemporaryName", Planted::kFifo, {kGuessable, kFirstName}, true},
        PlantCase{"FolderAtTheTemporaryName", Planted::kFolder, {kGuessable, kFirstName}, true},
        PlantCase{"PipeAtTheTarget", Planted::kFifo, {kTarget}, false},
        PlantCase{"FolderAtTheTarget", Planted::kFolder, {kTarget}, false}),
    [](const ::testing::TestParamInfo<PlantCase>& param) { return param.param.situation; });

// Every name that the random numbers allow taken: the write gives up with
// the reason, after a bounded number of names, and touches none of them.
TEST_F(PlantedObject, NamesAllTakenEndTheWriteWithTheReason) {
  std::vector<uint32_t> numbers;
  for (uint32_t n = 1; n <= 64; ++n) {
    numbers.insert(numbers.end(), {0, n});
    char name[64];
    snprintf(name, sizeof name, "shot.bmp.4242.%016llx.tmp", static_cast<unsigned long long>(n));
    MustPlant(Planted::kFifo, name);
  }
  fake::QueueRandom(numbers);
  DWORD failure = 0;
  Alarm alarm;
  EXPECT_FALSE(WriteFileWhole(kTarget.c_str(), kPicture.data(), kPicture.size(), failure));
  EXPECT_EQ(failure, ERROR_FILE_EXISTS);
  EXPECT_EQ(test::ListFolder().size(), 64u);
  EXPECT_EQ(fake::OpenFiles(), 0);
}

// ---- What the replaced file was ----------------------------------------------

struct KeepCase {
  const char* situation;
  mode_t mode;
  uid_t owner;
  bool secondName;  // the old picture has a hard link "other.bmp" too
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.situation; }

class Replaced : public test::DesktopTest, public ::testing::WithParamInterface<KeepCase> {};

// The new picture takes the old file's access rights and owner, and every
// name of the old file shows the new picture.
TEST_P(Replaced, KeepsWhatTheOldFileWas) {
  const KeepCase& c = GetParam();
  ASSERT_TRUE(support::WriteFile(kTarget, "old"));
  ASSERT_EQ(chmod(kTarget.c_str(), c.mode), 0);
  ASSERT_EQ(chown(kTarget.c_str(), c.owner, c.owner), 0);
  if (c.secondName) { ASSERT_EQ(link(kTarget.c_str(), "other.bmp"), 0); }
  DWORD failure = 0;
  ASSERT_TRUE(WriteFileWhole(kTarget.c_str(), kPicture.data(), kPicture.size(), failure));
  struct stat info;
  ASSERT_EQ(stat(kTarget.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, c.mode);
  EXPECT_EQ(info.st_uid, c.owner);
  EXPECT_EQ(info.st_gid, c.owner);
  EXPECT_EQ(test::ReadFile(kTarget), kPicture);
  std::vector<std::string> names = {kTarget};
  if (c.secondName) {
    EXPECT_EQ(test::ReadFile("other.bmp"), kPicture);
    EXPECT_EQ(info.st_nlink, 2u);
    names.insert(names.begin(), "other.bmp");
  }
  EXPECT_EQ(test::ListFolder(), names);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Replaced,
    ::testing::Values(KeepCase{"PrivateFile", 0600, 0, false},
                      KeepCase{"OtherUsersFile", 0640, kOtherUser, false},
                      KeepCase{"FileWithASecondName", 0640, 0, true},
                      KeepCase{"OtherUsersFileWithASecondName", 0604, kOtherUser, true}),
    [](const ::testing::TestParamInfo<KeepCase>& param) { return param.param.situation; });

}  // namespace
