// The real pixnab.exe when things around it go wrong: an output folder that
// is missing or read-only, a full disk, a target window that closes during a
// timer run, and Ctrl+C at any moment of a timer run. Whatever happens,
// every picture on disk is complete and nothing old is lost.
//
// A read-only folder is one whose access list denies writing, where the
// system enforces it (Windows); under Wine, which does not, it is the
// read-only view of a folder that the desktop's session offers in
// PIXNAB_E2E_READONLY ("<folder>;<its read-only view>"). Full disks are
// small disks that the session offers in PIXNAB_E2E_SMALL_DISKS
// ("<folder of 1 MB>;<folder of 16 kB>"). Without them those cases skip.
#include <gtest/gtest.h>
#include <aclapi.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace e2e {
namespace {

constexpr uint32_t kSolidColour = 0x3a7bd5;
const Box kSolid = {120, 90, 210, 130};
const char kSolidTitle[] = "E2E Robust Solid";

// The system's text for an error, as pixnab prints it (Wine and Windows
// word them differently).
std::string Reason(DWORD error) {
  wchar_t* text = nullptr;
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                     FORMAT_MESSAGE_IGNORE_INSERTS,
                 nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = text ? Utf8(text) : "";
  LocalFree(text);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason;
}

std::string Environment(const char* name) {
  const char* value = getenv(name);
  return value ? value : "";
}

// The two parts of "<a>;<b>", or none.
std::vector<std::string> Pair(const std::string& text) {
  size_t split = text.find(';');
  if (split == std::string::npos) return {};
  return {text.substr(0, split), text.substr(split + 1)};
}

bool MakeFolder(const std::string& path) { return CreateDirectoryW(Wide(path).c_str(), nullptr) != 0; }

// Runs fn on a thread of its own until the object ends.
class Beside {
 public:
  explicit Beside(std::function<void()> fn) : fn_(std::move(fn)) {
    thread_ = CreateThread(nullptr, 0, Run, this, 0, nullptr);
  }
  ~Beside() {
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
  }

 private:
  static DWORD WINAPI Run(LPVOID self) {
    static_cast<Beside*>(self)->fn_();
    return 0;
  }
  std::function<void()> fn_;
  HANDLE thread_;
};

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
  ExpectCompleteBmp(path, VirtualScreen().w, VirtualScreen().h, kSolid.x, kSolid.y);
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
    EXPECT_EQ(run.errors, "pixnab: can't write '" + c.file + "': " + Reason(ERROR_PATH_NOT_FOUND) + "\r\n");
  }
  EXPECT_EQ(ListFolder(WorkDir()), std::vector<std::string>{});
}

TEST_F(Robustness, ATimerRunGoesOnWhenItsMissingFolderAppears) {
  Process pixnab;
  ASSERT_TRUE(pixnab.Start(PixnabExe(), {"-t", "1", "-o", "later\\tick", kSolidTitle}, WorkDir(),
                           true, true));
  // The first picture finds no folder and says so.
  std::string line;
  while (pixnab.ReadLine(line, 10) && line.rfind("pixnab: can't write", 0) != 0) {
  }
  ASSERT_EQ(line.rfind("pixnab: can't write 'later\\tick_0001.bmp'", 0), 0u) << line;
  std::string folder = WorkDir() + "/later";
  ASSERT_TRUE(MakeFolder(folder));
  // A picture there is renamed into place, the write's last step: the run
  // is in its pause then.
  for (double end = Now() + 10; Matching(folder, ".bmp").size() < 2 && Now() < end;) Pause(20);
  ASSERT_TRUE(pixnab.CtrlC());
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

// True when no file can be made in the folder.
bool Refuses(const std::string& folder) {
  std::wstring probe = Wide(folder + "\\probe");
  HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;
  CloseHandle(file);
  return false;
}

// An access list on the folder that lets everyone read it and nobody add,
// change or remove anything in it; undone at the end.
class DeniedFolder {
 public:
  ~DeniedFolder() { Undo(); }
  bool Deny(const std::string& folder) {
    folder_ = Wide(folder);
    EXPLICIT_ACCESSW deny = {};
    deny.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE;
    deny.grfAccessMode = DENY_ACCESS;
    deny.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    deny.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    deny.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
    PACL acl = nullptr;
    if (SetEntriesInAclW(1, &deny, nullptr, &acl) != ERROR_SUCCESS) return false;
    denied_ = SetNamedSecurityInfoW(&folder_[0], SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, acl, nullptr) == ERROR_SUCCESS;
    LocalFree(acl);
    return denied_;
  }
  // Back to the access the folder inherits.
  void Undo() {
    ACL empty;
    if (denied_ && InitializeAcl(&empty, sizeof empty, ACL_REVISION)) {
      SetNamedSecurityInfoW(&folder_[0], SE_FILE_OBJECT,
                            DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &empty, nullptr);
    }
    denied_ = false;
  }

 private:
  std::wstring folder_;
  bool denied_ = false;
};

TEST_F(Robustness, AReadOnlyFolderGetsNoFileAndKeepsItsOldOne) {
  // The folder pixnab writes into, and where the old picture is put.
  std::string locked = "locked", writable = WorkDir() + "/locked";
  ASSERT_TRUE(MakeFolder(writable));
  DeniedFolder denied;
  bool byAcl = denied.Deny(writable) && Refuses(writable);
  denied.Undo();  // the old picture goes in first
  std::vector<std::string> view = Pair(Environment("PIXNAB_E2E_READONLY"));
  if (!byAcl && view.empty()) {
    GTEST_SKIP() << "the system does not enforce access lists here, and the session offers no "
                    "read-only folder (PIXNAB_E2E_READONLY)";
  }
  if (!byAcl) {
    writable = view[0];
    locked = view[1];
    ASSERT_TRUE(Refuses(locked)) << locked << " takes new files";
    for (const std::string& name : ListFolder(writable)) std::filesystem::remove(writable + "/" + name);
  }
  std::cout << "[ read-only by " << (byAcl ? "an access list" : "the session's read-only view")
            << " ]\n";
  support::WriteFile(writable + "/shot.bmp", "the old picture");
  if (byAcl) {
    ASSERT_TRUE(denied.Deny(writable));
  }

  const std::string shot = locked + "\\shot.bmp", other = locked + "\\other.jpg";
  std::cout << "[ the system says: " << ExpectCantWrite(ExpectSilentRun({"-o", shot}), shot)
            << " ]\n";
  ExpectCantWrite(ExpectSilentRun({"-o", other, kSolidTitle}), other);
  EXPECT_EQ(ListFolder(writable), std::vector<std::string>{"shot.bmp"});
  EXPECT_EQ(ReadFile(writable + "/shot.bmp"), "the old picture");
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
    holder.Kill();  // a holder that shares no reading would keep this case out too
    if (c.written) {
      EXPECT_EQ(run.errors, "");
      ExpectCompleteDesktop(target);
    } else {
      EXPECT_EQ(run.errors, "pixnab: can't write 'shot.bmp': " + Reason(ERROR_SHARING_VIOLATION) + "\r\n");
      EXPECT_EQ(ReadFile(target), "the old picture");
    }
    EXPECT_EQ(ListFolder(WorkDir()), std::vector<std::string>{"shot.bmp"});
  }
}

// --- A full disk ------------------------------------------------------------------

uint64_t FreeBytes(const std::string& folder) {
  ULARGE_INTEGER available = {};
  return GetDiskFreeSpaceExW(Wide(folder).c_str(), &available, nullptr, nullptr)
             ? available.QuadPart
             : 0;
}

struct FullDiskCase {
  size_t disk;       // of PIXNAB_E2E_SMALL_DISKS
  std::string name;  // as pixnab writes it
};

TEST_F(Robustness, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::vector<std::string> disks = Pair(Environment("PIXNAB_E2E_SMALL_DISKS"));
  if (disks.empty()) GTEST_SKIP() << "the session offers no small disks (PIXNAB_E2E_SMALL_DISKS)";
  for (const FullDiskCase& c : {FullDiskCase{0, "shot.bmp"}, FullDiskCase{1, "shot.jpg"}}) {
    SCOPED_TRACE(c.name);
    // The same picture where there is room, to know its size.
    ExpectSilentRun({"-o", c.name});
    uint64_t pictureSize = ReadFile(WorkDir() + "/" + c.name).size();

    const std::string& folder = disks[c.disk];
    for (const std::string& name : ListFolder(folder)) std::filesystem::remove(folder + "/" + name);
    const std::string old(4096, 'o');
    WriteBytes(folder + "/" + c.name, old);
    uint64_t freeBefore = FreeBytes(folder);
    ASSERT_GT(pictureSize, freeBefore) << "the picture would fit";

    std::string file = folder + "\\" + c.name;
    std::cout << "[ the system says: " << ExpectCantWrite(ExpectSilentRun({"-o", file}), file)
              << " ]\n";
    EXPECT_EQ(ListFolder(folder), std::vector<std::string>{c.name});
    EXPECT_TRUE(ReadFile(folder + "/" + c.name) == old) << "the old file was changed";
    EXPECT_EQ(FreeBytes(folder), freeBefore) << "space is still taken";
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
    RunResult run;
    {
      Beside closer([&] {
        closed = WaitForFile(first, 15);
        target.Stop();
      });
      std::string window = byId ? std::to_string(target.Id(0)) : "robust vanishing";
      RunOptions options;
      options.timeoutSeconds = 30;
      run = RunPixnab({"-t", "1", "-o", base, window}, options);
    }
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
// handler calls ExitProcess(0)): the exit code is 0, and only complete
// pictures are there.
TEST_F(Robustness, CtrlCInThePauseEndsAtOnceWithOnlyCompletePictures) {
  Process pixnab;
  ASSERT_TRUE(pixnab.Start(PixnabExe(), {"-t", "1", "-o", "tick"}, WorkDir(), true));
  ASSERT_TRUE(WaitForFile(WorkDir() + "/tick_0002.bmp", 15));
  // The picture is renamed into place, the write's last step: the run is
  // in its pause then.
  ASSERT_TRUE(pixnab.CtrlC());
  EXPECT_EQ(pixnab.Wait(10), 0);

  std::vector<std::string> names = ListFolder(WorkDir());
  ASSERT_GE(names.size(), 2u);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(PictureNumber(names[i], "tick"), static_cast<int>(i) + 1) << names[i];
    ExpectCompleteDesktop(WorkDir() + "/" + names[i]);
  }
}

// A desktop area far larger than the screen: its pictures (36 MB, black
// past the screen's edge) take long enough to write for a Ctrl+C to land
// in the middle of the write.
const std::vector<std::string> kLargeArea = {"0", "0", "4000", "3000"};

// Starts a timer run of the large area in folder and presses Ctrl+C the
// moment the second picture's temporary file is created, that is while it
// is being written. False when no second temporary file came.
bool CtrlCDuringTheSecondWrite(Process& pixnab, const std::string& folder) {
  HANDLE watch = CreateFileW(Wide(folder).c_str(), FILE_LIST_DIRECTORY,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (watch == INVALID_HANDLE_VALUE) return false;
  OVERLAPPED overlapped = {};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  alignas(DWORD) char buffer[4096];
  auto listen = [&] {
    ResetEvent(overlapped.hEvent);
    return ReadDirectoryChangesW(watch, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME,
                                 nullptr, &overlapped, nullptr) != 0;
  };
  std::vector<std::string> args = {"-t", "1", "-o", "tick"};
  args.insert(args.end(), kLargeArea.begin(), kLargeArea.end());
  int temporaries = 0;
  bool signalled = false;
  if (listen() && pixnab.Start(PixnabExe(), args, folder, true)) {
    for (double end = Now() + 15; !signalled && Now() < end;) {
      DWORD length = 0;
      if (WaitForSingleObject(overlapped.hEvent, 100) != WAIT_OBJECT_0 ||
          !GetOverlappedResult(watch, &overlapped, &length, FALSE)) {
        continue;
      }
      for (char* at = buffer; length > 0 && !signalled;) {
        auto* event = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(at);
        std::string name = Utf8(std::wstring(event->FileName, event->FileNameLength / sizeof(wchar_t)));
        if (event->Action == FILE_ACTION_ADDED && EndsWith(name, ".tmp") && ++temporaries == 2) {
          signalled = pixnab.CtrlC();
        }
        if (event->NextEntryOffset == 0) break;
        at += event->NextEntryOffset;
      }
      if (!signalled && !listen()) break;
    }
  }
  CancelIo(watch);
  CloseHandle(overlapped.hEvent);
  CloseHandle(watch);
  return signalled;
}

// Ctrl+C while a picture is being written lets that write finish and its
// rename happen; then the process ends with exit code 0. Without the
// handler, Ctrl+C ended the process in the middle of the write now and
// then, leaving "<name>.<process id>.tmp" and no second picture. Several
// runs, since where in the write the Ctrl+C lands varies: each leaves both
// pictures complete and no temporary file.
TEST_F(Robustness, CtrlCWhileAPictureIsWrittenLetsItFinishAndLeavesNoTemporaryFile) {
  for (int run = 1; run <= 4; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const std::string folder = WorkDir() + "/run" + std::to_string(run);
    ASSERT_TRUE(MakeFolder(folder));
    Process pixnab;
    ASSERT_TRUE(CtrlCDuringTheSecondWrite(pixnab, folder)) << "no second temporary file in 15 s";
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
