// The native pixnab in folders that others may write to: what another user
// planted at the temporary file's name or in the target's place is neither
// written, followed nor waited for, and a replaced picture keeps what the
// old file was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/planted.h"
#include "x11_checks.h"

namespace x11e2e {
namespace {

using support::Describe;
using support::kOtherUser;
using support::Planted;

void MustPlant(Planted what, const std::string& path) {
  ASSERT_TRUE(support::Plant(what, path)) << path;
}

// A folder everyone may write to, with a file of its owner's in it.
std::string SharedFolder(mode_t mode) {
  const std::string folder = WorkDir() + "/shared";
  EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(chmod(folder.c_str(), mode), 0);
  FILE* file = fopen((folder + "/important.txt").c_str(), "wb");
  EXPECT_NE(file, nullptr);
  if (file != nullptr) {
    fputs("important", file);
    fclose(file);
  }
  return folder;
}

void ExpectWholeDesktop(const std::string& path) {
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(path)) << bmp.error;
  EXPECT_EQ(bmp.Width(), 1024);
  EXPECT_EQ(bmp.Height(), 768);
  EXPECT_EQ(bmp.bytes.size(), 54u + 1024u * 3 * 768);
}

struct PlantCase {
  const char* name;
  Planted what;
};

// pixnab runs as the first process of a PID namespace of its own, so that
// its process ID, which a guessable temporary name would hold, is known;
// with that namespace's /proc, which a sanitizer build's leak check reads
// to find pixnab's threads.
TEST(Files, NothingPlantedAtAGuessableTemporaryNameIsTouched) {
  const std::string display = DisplayOf(Desk::kBare);
  ASSERT_FALSE(display.empty());
  const PlantCase cases[] = {{"a link to another file", Planted::kLinkToAnotherFile},
                             {"another user's file", Planted::kOtherUsersFile},
                             {"a pipe", Planted::kFifo},
                             {"a folder", Planted::kFolder}};
  for (const PlantCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = SharedFolder(0777);
    const std::string guessed = folder + "/shot.bmp.1.tmp";
    MustPlant(c.what, guessed);
    const std::vector<std::string> before = {Describe(folder + "/important.txt"),
                                             Describe(guessed)};
    RunOptions options;
    options.workDir = folder;
    options.wrapper = {"unshare", "--pid", "--fork", "--kill-child", "--mount-proc"};
    Pixnab(display, {"-o", "shot.bmp"}, options);
    EXPECT_EQ((std::vector<std::string>{Describe(folder + "/important.txt"), Describe(guessed)}),
              before);
    ExpectWholeDesktop(folder + "/shot.bmp");
    EXPECT_EQ(FilesIn(folder),
              (std::vector<std::string>{"important.txt", "shot.bmp", "shot.bmp.1.tmp"}));
    ASSERT_TRUE(support::RemoveTree(folder));
  }
}

// In a world-writable sticky folder (/tmp) a link of another user's is not
// followed, as the kernel's protected_symlinks would have it where it is
// on; one of our own still is. A pipe in the target's place is not waited
// for. Standard error says why nothing was written.
TEST(Files, InTheTargetsPlaceInASharedFolder) {
  const std::string display = DisplayOf(Desk::kBare);
  ASSERT_FALSE(display.empty());
  struct Case {
    const char* name;
    Planted what;
    bool ours;
    bool written;  // into important.txt, through the link
  };
  const Case cases[] = {
      {"another user's link", Planted::kLinkToAnotherFile, false, false},
      {"a link of our own", Planted::kLinkToAnotherFile, true, true},
      {"another user's pipe", Planted::kFifo, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = SharedFolder(01777);
    const std::string target = folder + "/shot.bmp";
    MustPlant(c.what, target);
    if (c.ours) { ASSERT_EQ(lchown(target.c_str(), 0, 0), 0); }
    const std::string important = Describe(folder + "/important.txt");
    const std::string planted = Describe(target);
    RunOptions options;
    options.workDir = folder;
    RunResult run = RunPixnab(display, {"-o", "shot.bmp"}, options);
    EXPECT_FALSE(run.timedOut) << "pixnab waited";
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Describe(target), planted);
    if (c.written) {
      EXPECT_EQ(run.errors, "");
      ExpectWholeDesktop(folder + "/important.txt");
    } else {
      EXPECT_EQ(Describe(folder + "/important.txt"), important);
      const std::string start = "pixnab: can't write 'shot.bmp': ";
      EXPECT_EQ(run.errors.compare(0, start.size(), start), 0) << run.errors;
      EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
    }
    if (c.what == Planted::kLinkToAnotherFile && !c.ours) {
      EXPECT_EQ(run.errors, "pixnab: can't write 'shot.bmp': " + std::string(strerror(EACCES)) +
                                "\n");
    }
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"important.txt", "shot.bmp"}));
    ASSERT_TRUE(support::RemoveTree(folder));
  }
}

// The new picture keeps the old file's access rights, owner and group, and
// every other name of the old file shows it too.
TEST(Files, ReplacingKeepsWhatTheOldFileWas) {
  const std::string display = DisplayOf(Desk::kBare);
  ASSERT_FALSE(display.empty());
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    bool secondName;
  };
  const Case cases[] = {
      {"a private file", 0600, 0, false},
      {"another user's file", 0640, kOtherUser, false},
      {"a file with a second name", 0644, 0, true},
  };
  const std::string dir = WorkDir();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir + "/shot.bmp";
    FILE* file = fopen(target.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fputs("old", file);
    fclose(file);
    ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    ASSERT_EQ(chown(target.c_str(), c.owner, c.owner), 0);
    if (c.secondName) { ASSERT_EQ(link(target.c_str(), (dir + "/other.bmp").c_str()), 0); }
    Pixnab(display, {"-o", "shot.bmp"});
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(info.st_uid, c.owner);
    EXPECT_EQ(info.st_gid, c.owner);
    ExpectWholeDesktop(target);
    if (c.secondName) {
      ExpectWholeDesktop(dir + "/other.bmp");
      EXPECT_EQ(info.st_nlink, 2u);
    }
    for (const std::string& name : FilesIn(dir)) unlink((dir + "/" + name).c_str());
  }
}

// A new picture gets the mode any new file gets, not the temporary file's.
TEST(Files, ANewPictureHasTheUsualMode) {
  const std::string display = DisplayOf(Desk::kBare);
  ASSERT_FALSE(display.empty());
  Pixnab(display, {"-o", "new.bmp"});
  const mode_t mask = umask(0);
  umask(mask);
  struct stat info;
  ASSERT_EQ(stat((WorkDir() + "/new.bmp").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);
}

}  // namespace
}  // namespace x11e2e
