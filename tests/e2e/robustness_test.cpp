// The real pixnab.exe when things around it go wrong: an output folder that
// is missing or read-only, a full disk, a target window that closes during a
// timer run, and Ctrl+C (SIGINT) at any moment of a timer run. Whatever
// happens, every picture on disk is complete and nothing old is lost.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

constexpr uint32_t kSolidColour = 0x3a7bd5;
const Box kSolid = {120, 90, 210, 130};
const char kSolidTitle[] = "E2E Robust Solid";
// Wine's texts for the system's reasons (Windows words them longer).
const char kNoPath[] = "Path not found.";
const char kSharingViolation[] = "Sharing violation.";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A BMP whose header sizes agree with the file, of the size given, with the
// solid helper window's pixels at (x, y) in it.
void ExpectCompleteBmp(const std::string& path, int width, int height, int x, int y) {
  SCOPED_TRACE(path);
  BmpFile bmp;
  ASSERT_TRUE(bmp.Load(path)) << bmp.error;
  ASSERT_EQ(bmp.Width(), width);
  ASSERT_EQ(bmp.Height(), height);
  uint32_t rowSize = (static_cast<uint32_t>(width) * 3 + 3) / 4 * 4;
  EXPECT_EQ(bmp.U32(2), bmp.bytes.size());
  EXPECT_EQ(bmp.U32(34), rowSize * static_cast<uint32_t>(height));
  ASSERT_EQ(bmp.U32(10) + bmp.U32(34), bmp.bytes.size());
  int wrong = 0;
  for (int row = 0; row < kSolid.h; ++row) {
    for (int col = 0; col < kSolid.w; ++col) wrong += bmp.Pixel(x + col, y + row) != kSolidColour;
  }
  EXPECT_EQ(wrong, 0) << "pixels of the helper window differ";
}

void ExpectCompleteDesktop(const std::string& path) {
  ExpectCompleteBmp(path, 1024, 768, kSolid.x, kSolid.y);
}

void ExpectCompleteWindow(const std::string& path) {
  ExpectCompleteBmp(path, kSolid.w, kSolid.h, 0, 0);
}

// The picture number of "<base>_NNNN.bmp", or -1.
int PictureNumber(const std::string& name, const std::string& base) {
  if (name.rfind(base + "_", 0) != 0 || !EndsWith(name, ".bmp")) return -1;
  std::string digits = name.substr(base.size() + 1, name.size() - base.size() - 5);
  if (digits.size() < 4 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::atoi(digits.c_str());
}

std::vector<std::string> Matching(const std::string& folder, const std::string& end) {
  std::vector<std::string> names;
  for (const std::string& name : ListFolder(folder)) {
    if (EndsWith(name, end)) names.push_back(name);
  }
  return names;
}

bool WaitForFile(const std::string& path, double seconds) {
  for (int i = 0; i < seconds * 50 && !FileExists(path); ++i) usleep(20000);
  return FileExists(path);
}

// Expects the one line of standard error that names a picture that could
// not be written, and gives its reason.
std::string ExpectCantWrite(const RunResult& run, const std::string& file) {
  const std::string start = "pixnab: can't write '" + file + "': ";
  EXPECT_EQ(run.errors.compare(0, start.size(), start), 0) << run.errors;
  EXPECT_TRUE(EndsWith(run.errors, ".\r\n")) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
  return run.errors.size() > start.size() + 2 ? run.errors.substr(start.size(), run.errors.size() - start.size() - 2) : "";
}

class Robustness : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows_.Start({WindowLayout(kSolidTitle, kSolid, kSolidColour),
                                WindowLayout("E2E Robust Pattern", {500, 300, 320, 240}, 0, ";pattern")}))
        << windows_.error();
  }
  // A run that must end by itself with exit code 0 and print nothing on
  // standard output.
  RunResult ExpectSilentRun(const std::vector<std::string>& args) {
    RunResult run = RunPixnab(args);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.raw, "") << "for" << ::testing::PrintToString(args);
    return run;
  }
  TestWindows windows_;
};

// --- Output folders -------------------------------------------------------------

// Standard output stays empty and the exit code 0, as scripts expect; one
// line on standard error names the file and the system's reason.
TEST_F(Robustness, AMissingFolderGetsNoFileAndOneLineOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
  } cases[] = {
      {{"-o", "nosuch\\shot"}, "nosuch\\shot.bmp"},
      {{"-j", "-o", "nosuch\\shot"}, "nosuch\\shot.jpg"},
      {{"-o", "nosuch\\deeper\\shot.bmp", kSolidTitle}, "nosuch\\deeper\\shot.bmp"},
  };
  for (const Case& c : cases) {
    RunResult run = ExpectSilentRun(c.args);
    EXPECT_EQ(run.errors, "pixnab: can't write '" + c.file + "': " + kNoPath + "\r\n");
  }
  EXPECT_EQ(ListFolder(WorkDir()), std::vector<std::string>{});
}

TEST_F(Robustness, ATimerRunGoesOnWhenItsMissingFolderAppears) {
  Process pixnab;
  ASSERT_TRUE(pixnab.Start(PixnabExe(), {"-t", "1", "-o", "later\\tick", kSolidTitle}, WorkDir(),
                           true));
  // The first picture finds no folder: its line on standard error says so.
  std::string line;
  while (pixnab.ReadLine(line, 15) && line.rfind("pixnab: can't write", 0) != 0) {
  }
  ASSERT_EQ(line.rfind("pixnab: can't write 'later\\tick_0001.bmp'", 0), 0u) << line;
  std::string folder = WorkDir() + "/later";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  // A picture there is renamed into place, the write's last step: the run
  // is in its pause then.
  for (int i = 0; i < 500 && Matching(folder, ".bmp").size() < 2; ++i) usleep(20000);
  pixnab.Signal(SIGINT);
  pixnab.Wait(10);

  std::vector<std::string> names = ListFolder(folder);
  ASSERT_GE(names.size(), 2u) << "no pictures landed once the folder was there";
  int first = PictureNumber(names[0], "tick");
  EXPECT_GE(first, 2) << "the first picture was taken before the folder existed";
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(PictureNumber(names[i], "tick"), first + static_cast<int>(i)) << names[i];
    ExpectCompleteWindow(folder + "/" + names[i]);
  }
  EXPECT_EQ(ListFolder(WorkDir()), std::vector<std::string>{"later"});
}

// Makes a folder read-only for every process, root included, and undoes it.
class ReadOnlyFolder {
 public:
  // The way that worked ("chmod 555", "read-only bind mount", "chattr +i"),
  // or empty when none does.
  std::string Make(const std::string& folder) {
    folder_ = folder;
    if (chmod(folder.c_str(), 0555) == 0 && Refuses()) return how_ = "chmod 555";
    chmod(folder.c_str(), 0755);
    if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      mounted_ = true;
      if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0 &&
          Refuses()) {
        return how_ = "read-only bind mount";
      }
      Undo();
    }
    if (Shell("chattr +i '" + folder + "'") && Refuses()) return how_ = "chattr +i";
    Undo();
    return "";
  }
  ~ReadOnlyFolder() { Undo(); }

 private:
  static bool Shell(const std::string& command) { return system((command + " 2>/dev/null").c_str()) == 0; }
  // True when this process cannot create a file in the folder.
  bool Refuses() const {
    std::string probe = folder_ + "/probe";
    FILE* file = fopen(probe.c_str(), "w");
    if (file == nullptr) return true;
    fclose(file);
    unlink(probe.c_str());
    return false;
  }
  void Undo() {
    if (folder_.empty()) return;
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    mounted_ = false;
    if (how_ == "chattr +i") Shell("chattr -i '" + folder_ + "'");
    chmod(folder_.c_str(), 0755);
    how_.clear();
  }
  std::string folder_, how_;
  bool mounted_ = false;
};

TEST_F(Robustness, AReadOnlyFolderGetsNoFileAndKeepsItsOldOne) {
  std::string folder = WorkDir() + "/locked";
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  WriteBytes(folder + "/shot.bmp", "the old picture");
  ReadOnlyFolder readOnly;
  std::string how = readOnly.Make(folder);
  if (how.empty()) GTEST_SKIP() << "no way to make a folder read-only here (chmod, bind mount, chattr)";
  std::cout << "[ read-only by " << how << " ]\n";

  std::cout << "[ Wine says: "
            << ExpectCantWrite(ExpectSilentRun({"-o", "locked\\shot.bmp"}), "locked\\shot.bmp")
            << " ]\n";
  ExpectCantWrite(ExpectSilentRun({"-o", "locked\\other.jpg", kSolidTitle}), "locked\\other.jpg");
  EXPECT_EQ(ListFolder(folder), std::vector<std::string>{"shot.bmp"});
  EXPECT_EQ(ReadFile(folder + "/shot.bmp"), "the old picture");
}

// --- A picture that another program holds open --------------------------------------

// holdfile keeps shot.bmp open for reading with a sharing mode, as a viewer
// does. Replacing it by rename is refused whatever the sharing (under Wine
// even with FILE_SHARE_DELETE); where the sharing allows writing, the
// picture is written in place, else the old one stays and standard error
// says why. No temporary file is left either way.
TEST_F(Robustness, APictureHeldOpenByAnotherProgramIsWrittenWhereItsSharingAllows) {
  struct Case {
    const char* share;  // holdfile's letters: r, w, d
    bool written;
  } cases[] = {{"rw", true}, {"rwd", true}, {"w", true}, {"r", false}, {"-", false}, {"rd", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("sharing ") + c.share);
    const std::string target = WorkDir() + "/shot.bmp";
    WriteBytes(target, "the old picture");
    Process holder;
    ASSERT_TRUE(holder.Start(HelperExe("holdfile"), {"shot.bmp", "r", c.share}, WorkDir()));
    std::string line;
    ASSERT_TRUE(holder.ReadLine(line, 10));
    ASSERT_EQ(line, "held");

    RunResult run = ExpectSilentRun({"-o", "shot.bmp"});
    if (c.written) {
      EXPECT_EQ(run.errors, "");
      ExpectCompleteDesktop(target);
    } else {
      EXPECT_EQ(run.errors, std::string("pixnab: can't write 'shot.bmp': ") + kSharingViolation + "\r\n");
      EXPECT_EQ(ReadFile(target), "the old picture");
    }
    EXPECT_EQ(ListFolder(WorkDir()), std::vector<std::string>{"shot.bmp"});
  }
}

// --- A full disk ------------------------------------------------------------------

// A small tmpfs of its own (root only), unmounted at the end.
class SmallDisk {
 public:
  bool Mount(const std::string& folder, const std::string& size) {
    folder_ = folder;
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    if (!mounted_) error_ = strerror(errno);
    return mounted_;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  uint64_t FreeBytes() const {
    struct statvfs fs;
    return statvfs(folder_.c_str(), &fs) == 0 ? static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize : 0;
  }
  const std::string& error() const { return error_; }

 private:
  std::string folder_, error_;
  bool mounted_ = false;
};

struct FullDiskCase {
  std::string folder;
  std::string name;  // as pixnab writes it
  std::string size;  // of the tmpfs
};

TEST_F(Robustness, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
  for (const FullDiskCase& c : {FullDiskCase{"full", "shot.bmp", "1m"},
                               FullDiskCase{"fuller", "shot.jpg", "16k"}}) {
    SCOPED_TRACE(c.name);
    // The same picture where there is room, to know its size.
    ExpectSilentRun({"-o", c.name});
    uint64_t pictureSize = ReadFile(WorkDir() + "/" + c.name).size();

    std::string folder = WorkDir() + "/" + c.folder;
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    SmallDisk disk;
    if (!disk.Mount(folder, c.size)) {
      GTEST_SKIP() << "cannot mount a small tmpfs (" << disk.error()
                   << "); the full-disk case needs root";
    }
    const std::string old(4096, 'o');
    WriteBytes(folder + "/" + c.name, old);
    uint64_t freeBefore = disk.FreeBytes();
    ASSERT_GT(pictureSize, freeBefore) << "the picture would fit";

    std::string file = c.folder + "\\" + c.name;
    std::cout << "[ Wine says: " << ExpectCantWrite(ExpectSilentRun({"-o", file}), file) << " ]\n";
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{c.name});
    EXPECT_TRUE(ReadFile(folder + "/" + c.name) == old) << "the old file was changed";
    EXPECT_EQ(disk.FreeBytes(), freeBefore) << "space is still taken";
  }
}

// --- A window that closes during a timer run -------------------------------------

TEST_F(Robustness, ATimerRunEndsByItselfWhenItsWindowCloses) {
  for (bool byId : {false, true}) {
    SCOPED_TRACE(byId ? "by ID" : "by title");
    TestWindows target;
    ASSERT_TRUE(target.Start({WindowLayout("E2E Robust Vanishing", kSolid, kSolidColour)})) << target.error();
    std::string base = byId ? "byid" : "bytitle";
    std::string first = WorkDir() + "/" + base + "_0001.bmp";
    bool closed = false;
    std::thread closer([&] {
      closed = WaitForFile(first, 15);
      target.Stop();
    });
    std::string window = byId ? std::to_string(target.Id(0)) : "robust vanishing";
    RunOptions options;
    options.timeoutSeconds = 30;
    RunResult run = RunPixnab({"-t", "1", "-o", base, window}, options);
    closer.join();
    ASSERT_TRUE(closed) << "no first picture";
    EXPECT_FALSE(run.timedOut) << "the run went on after its window closed";
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.raw, "\r\nHit <Ctrl>+C or <Strg>+C to stop...\r\n\r\nWindow no longer exists...\r\n");

    std::vector<std::string> ours;
    for (const std::string& name : ListFolder(WorkDir())) {
      if (name.rfind(base, 0) == 0) ours.push_back(name);
    }
    ASSERT_FALSE(ours.empty());
    for (size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(PictureNumber(ours[i], base), static_cast<int>(i) + 1) << ours[i];
      ExpectCompleteWindow(WorkDir() + "/" + ours[i]);
    }
  }
}

// --- Ctrl+C ---------------------------------------------------------------------------

// Ctrl+C in the pause between pictures ends the process at once (the
// handler calls ExitProcess(0)): the shell sees exit status 0, and only
// complete pictures are there.
TEST_F(Robustness, SigintInThePauseEndsAtOnceWithOnlyCompletePictures) {
  Process pixnab;
  ASSERT_TRUE(pixnab.Start(PixnabExe(), {"-t", "1", "-o", "tick"}, WorkDir()));
  // The picture is renamed into place, the write's last step: the run is
  // in its pause then.
  ASSERT_TRUE(WaitForFile(WorkDir() + "/tick_0002.bmp", 15));
  pixnab.Signal(SIGINT);
  EXPECT_EQ(pixnab.Wait(10), 0);

  std::vector<std::string> names = ListFolder(WorkDir());
  ASSERT_GE(names.size(), 2u);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(PictureNumber(names[i], "tick"), static_cast<int>(i) + 1) << names[i];
    ExpectCompleteDesktop(WorkDir() + "/" + names[i]);
  }
}

// A desktop area far larger than the screen: its pictures (36 MB, black
// past the screen's edge) take long enough to write for a signal to land
// in the middle of the write.
const std::vector<std::string> kLargeArea = {"0", "0", "4000", "3000"};

// Starts a timer run of the large area in folder and sends SIGINT the
// moment the second picture's temporary file is created, that is while it
// is being written. False when no second temporary file came.
bool SigintDuringTheSecondWrite(Process& pixnab, const std::string& folder) {
  int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0) return false;
  std::vector<std::string> args = {"-t", "1", "-o", "tick"};
  args.insert(args.end(), kLargeArea.begin(), kLargeArea.end());
  if (!pixnab.Start(PixnabExe(), args, folder)) return false;
  int temporaries = 0;
  bool signalled = false;
  alignas(inotify_event) char buffer[4096];
  for (double waited = 0; !signalled && waited < 15;) {
    pollfd fd = {watch, POLLIN, 0};
    if (poll(&fd, 1, 100) <= 0) {
      waited += 0.1;
      continue;
    }
    ssize_t length = read(watch, buffer, sizeof buffer);
    for (char* at = buffer; at < buffer + length && !signalled;) {
      auto* event = reinterpret_cast<inotify_event*>(at);
      if (event->len > 0 && EndsWith(event->name, ".tmp") && ++temporaries == 2) {
        pixnab.Signal(SIGINT);
        signalled = true;
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(watch);
  return signalled;
}

// Ctrl+C while a picture is being written lets that write finish and its
// rename happen; then the process ends with exit code 0. Without the
// handler, Ctrl+C ended the process in the middle of the write now and
// then, leaving "<name>.<process id>.tmp" and no second picture. Several
// runs, since where in the write the signal lands varies: each leaves both
// pictures complete and no temporary file.
TEST_F(Robustness, SigintWhileAPictureIsWrittenLetsItFinishAndLeavesNoTemporaryFile) {
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string folder = WorkDir() + "/run" + std::to_string(run);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    Process pixnab;
    ASSERT_TRUE(SigintDuringTheSecondWrite(pixnab, folder)) << "no second temporary file in 15 s";
    EXPECT_EQ(pixnab.Wait(10), 0);
    const std::vector<std::string> pictures = {"tick_0001.bmp", "tick_0002.bmp"};
    EXPECT_EQ(ListFolder(folder), pictures);
    for (const std::string& name : Matching(folder, ".bmp")) {
      ExpectCompleteBmp(folder + "/" + name, 4000, 3000, kSolid.x, kSolid.y);
    }
    std::filesystem::remove_all(folder);  // 72 MB
  }
}

}  // namespace
}  // namespace e2e
