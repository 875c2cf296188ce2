// A timer run of 100,000 cycles, as a screenshot timer left running for
// days: every picture is written whole under its number, nothing of the
// fake desktop's ledger stays open between cycles, and the memory in use
// stays flat.
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "cli/entry.h"
#include "test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define PIXNAB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PIXNAB_ASAN 1
#endif
#endif
#ifdef PIXNAB_ASAN
// From the sanitizer runtime (sanitizer/allocator_interface.h, which not
// every compiler installs): malloc's own figures are not kept under ASan.
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

namespace {

// Bytes the program and the fake hold on the heap right now.
size_t HeapInUse() {
#ifdef PIXNAB_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

std::string PictureName(uint32_t number) {
  char name[32];
  snprintf(name, sizeof name, number < 10000 ? "screen_%04u.bmp" : "screen_%u.bmp", number);
  return name;
}

off_t FileSize(const std::string& name) {
  struct stat info;
  return stat(name.c_str(), &info) == 0 ? info.st_size : -1;
}

// Runs the test inside a folder in memory (tmpfs) where there is one: the
// run creates, renames and removes 100,000 files.
class LongRun : public test::DesktopTest {
 protected:
  void SetUp() override {
    test::DesktopTest::SetUp();
    char name[] = "/dev/shm/pixnab-long-XXXXXX";
    if (mkdtemp(name) != nullptr && chdir(name) == 0) memoryFolder_ = name;
  }
  void TearDown() override {
    if (!memoryFolder_.empty()) {
      for (const std::string& file : test::ListFolder()) unlink(file.c_str());
      if (chdir(folder_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << folder_;
      rmdir(memoryFolder_.c_str());
    }
    test::DesktopTest::TearDown();
  }

 private:
  std::string memoryFolder_;
};

TEST_F(LongRun, HundredThousandCyclesKeepTheLedgerBalancedAndMemoryFlat) {
  constexpr uint32_t kCycles = 100000;
  constexpr off_t kFileSize = 54 + 12 * 2;  // 4 x 2 pixels at 24 bits
  fake::SetDisplay(4, 2, 32);
  fake::FillScreen([](int x, int y) { return static_cast<uint32_t>(0x203040 * (x + y + 1)); });
  // The journal would keep every call of every cycle: memory of the fake,
  // not of the program.
  fake::SetJournaling(false);

  uint32_t checked = 0;
  uint32_t unbalanced = 0;
  std::string problem;
  size_t heapAtCycle1000 = 0;
  size_t heapAtEnd = 0;
  // Pauses alternate: 20 ms before each picture, then the interval after it.
  // After the interval of cycle n, its file is checked and removed, which
  // keeps the folder to one file.
  fake::OnSleep([&](int pause) {
    if (fake::LiveDeviceContexts() != 0 || fake::LiveBitmaps() != 0 || fake::OpenFiles() != 0) {
      ++unbalanced;
    }
    if (pause % 2 != 0) return;
    const uint32_t cycle = static_cast<uint32_t>(pause / 2);
    const std::string name = PictureName(cycle);
    if (FileSize(name) != kFileSize && problem.empty()) problem = name + " missing or not whole";
    unlink(name.c_str());
    ++checked;
    if (cycle == 1000) heapAtCycle1000 = HeapInUse();
    if (cycle == kCycles) heapAtEnd = HeapInUse();
  });

  test::Args args{"-t", "1"};
  std::string printed = test::Output([&] {
    EXPECT_TRUE(fake::RunUntilInterrupted([&] { RunPixnab(args.argc(), args.argv()); },
                                          2 * static_cast<int>(kCycles)));
  });
  fake::OnSleep(nullptr);

  EXPECT_EQ(printed, "\nHit <Ctrl>+C or <Strg>+C to stop...\n");
  EXPECT_EQ(checked, kCycles);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(unbalanced, 0u);
  EXPECT_TRUE(test::ListFolder().empty());
  ASSERT_NE(heapAtCycle1000, 0u);
  // 99,000 cycles later: no more than a few kilobytes more, where a leak of
  // even one byte a cycle would show as 99 KB.
  EXPECT_LE(heapAtEnd, heapAtCycle1000 + 16 * 1024)
      << "heap grew from " << heapAtCycle1000 << " to " << heapAtEnd << " bytes";
}

}  // namespace
