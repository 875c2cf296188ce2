// The native pixnab through the screenshot portal on a headless sway
// (PIXNAB_BACKEND=portal, as on a desktop without a capture protocol):
// Debian's xdg-desktop-portal with its wlroots backend, and our own
// Screenshot service (fake_portal.py) for the answers a real portal gives
// rarely (a refusal, a link, a file that is no PNG). Pictures against
// grim's; the portal's file removed only when it is plainly ours.
#include <gtest/gtest.h>


#include "support/files.h"
#include "wayland_session.h"

namespace wle2e {
namespace {

constexpr int kDesktopWidth = 2560, kDesktopHeight = 720;  // two outputs of 1280x720
constexpr const char* kSwayDir = "/portal-sway";

Sway* g_sway = nullptr;

class PortalSwayEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    if (!sway_.Start(StateDir() + kSwayDir)) return;
    g_sway = &sway_;
    sway_.Message({"exec", "foot -T wl-foot -o colors.background=2060a0 sleep 100000"});
    sway_.Message({"exec", "xterm -T x-term -bg red -fg red -e sleep 100000"});
    View view;
    for (const char* title : {"wl-foot", "x-term"}) sway_.WaitForView(title, view);
    sway_.Message({"[title=\"^x-term$\"] move container to output HEADLESS-2"});
    sway_.WaitForLayout({"x-term"}, [](const View& v) { return v.x >= 1280; });
    sway_.WaitForStillScreen(StateDir());
  }
  void TearDown() override { sway_.Stop(); }

 private:
  Sway sway_;
};

testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new PortalSwayEnvironment);

// The shell commands in a portal session of MODE (tests/wayland/portal-session).
RunResult InPortalSession(const std::string& mode, const std::string& dir,
                          const std::string& commands, const std::string& source = "",
                          const Env& env = {{"PIXNAB_BACKEND", "portal"}}) {
  std::vector<std::string> argv = {SourceRoot() + "/tests/wayland/portal-session",
                                   StateDir() + kSwayDir, dir, mode, BuildDir() + "/pixnab"};
  if (!source.empty()) argv.push_back(source);
  argv.push_back("--");
  argv.push_back(commands);
  return Run(argv, env, StateDir(), 90);
}

void ExpectGrimsPicture(const std::string& bmp, int x, int y, int width, int height,
                        const std::string& dir) {
  SCOPED_TRACE(bmp);
  Picture ours, grims;
  ASSERT_TRUE(ReadBmp(bmp, ours));
  std::string geometry = std::to_string(x) + "," + std::to_string(y) + " " +
                         std::to_string(width) + "x" + std::to_string(height);
  ASSERT_EQ(wle2e::Run({"grim", "-t", "ppm", "-g", geometry, dir + "/grim.ppm"}, g_sway->env(), dir)
                .exitCode,
            0);
  ASSERT_TRUE(ReadPpm(dir + "/grim.ppm", grims));
  ASSERT_EQ(ours.width, width);
  ASSERT_EQ(ours.height, height);
  size_t differing = 0;
  for (size_t i = 0; i < ours.pixels.size(); ++i) differing += ours.pixels[i] != grims.pixels[i];
  EXPECT_EQ(differing, 0u);
}

// How often `word` stands in `text` (a service's log).
size_t Count(const std::string& text, const std::string& word) {
  size_t count = 0;
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
  return count;
}

class PortalTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_sway, nullptr) << "sway did not start";
    ASSERT_TRUE(g_sway->WaitForStillScreen(StateDir()));
  }
};

// Debian 12's portal answers a program outside a sandbox without a dialog;
// its wlroots backend has grim write /tmp/out.png, which pixnab removes.
TEST_F(PortalTest, DebiansPortalGivesGrimsPictureOfTheDesktopAndItsAreas) {
  std::string dir = CaseDir("wlr");
  RunResult run = InPortalSession(
      "wlr", dir, "./pixnab -o desk.bmp && ./pixnab -o area.bmp 1200 100 1400 300");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.errors, "");
  ExpectGrimsPicture(dir + "/desk.bmp", 0, 0, kDesktopWidth, kDesktopHeight, dir);
  ExpectGrimsPicture(dir + "/area.bmp", 1200, 100, 200, 200, dir);
  EXPECT_FALSE(support::FileExists("/tmp/out.png"));
  // The Access stand-in, without which the portal offers no screenshots, is
  // never asked.
  EXPECT_EQ(support::ReadFile(dir + "/service/access.log"), "");
}

// Our own Screenshot service: each answer, what pixnab writes and says, and
// what is left of the portal's file.
TEST_F(PortalTest, EachAnswerOfThePortal) {
  const std::string refused = "pixnab: the screenshot portal gave no picture\n";
  const std::string failedCopy = "Error 3 ...";
  struct Case {
    const char* mode;
    std::string out, errors;
    std::vector<std::string> pictures;  // written by pixnab
    std::vector<std::string> left;      // of the portal's files
  } cases[] = {
      {"picture", "", "", {"desk.bmp", "service"}, {}},
      {"refuse", failedCopy, refused, {"service"}, {}},
      {"link", failedCopy, refused, {"service"}, {"Screenshot 1.png"}},
      {"notpng", failedCopy, refused, {"service"}, {"Screenshot 1.png"}},
      {"none", "", "pixnab: this compositor lets no program capture the screen\n", {"service"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string dir = CaseDir(c.mode);
    // The stand-in hands out grim's PNG of the screen as it stands.
    ASSERT_EQ(wle2e::Run({"grim", dir + "/source.png"}, g_sway->env(), dir).exitCode, 0);
    RunResult run = InPortalSession(c.mode, dir + "/out", "./pixnab -o desk.bmp", dir + "/source.png");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(SortedNames(dir + "/out"), c.pictures);
    EXPECT_EQ(SortedNames(dir + "/out/service/Pictures"), c.left);
    if (!c.pictures.empty() && c.pictures.front() == "desk.bmp") {
      ExpectGrimsPicture(dir + "/out/desk.bmp", 0, 0, kDesktopWidth, kDesktopHeight, dir);
    }
  }
}

// A portal that takes the request and never answers (as Debian 12's does
// when its dialog for the first screenshot goes unanswered): pixnab waits
// the 30 s a human may need for that dialog, then tells the portal that it
// no longer waits, says it got no picture and writes none.
TEST_F(PortalTest, AnUnansweredRequestIsGivenUpAfterThirtySeconds) {
  std::string dir = CaseDir("silent");
  RunResult run = InPortalSession(
      "silent", dir,
      "start=$(date +%s%N); ./pixnab -o desk.bmp; status=$?; "
      "echo $(( ($(date +%s%N) - start) / 1000000 )) >waited_ms; exit $status");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "Error 3 ...");
  EXPECT_EQ(run.errors, "pixnab: the screenshot portal gave no picture\n");
  EXPECT_EQ(SortedNames(dir), (std::vector<std::string>{"service", "waited_ms"}));
  long waited = std::stol("0" + support::ReadFile(dir + "/waited_ms"));
  EXPECT_GE(waited, 30000);
  EXPECT_LT(waited, 40000);
  std::string log = support::ReadFile(dir + "/service/service.log");
  EXPECT_EQ(Count(log, "screenshot"), 1u) << log;
  EXPECT_EQ(Count(log, "close 1"), 1u) << log;
  EXPECT_EQ(SortedNames(dir + "/service/Pictures"), std::vector<std::string>{});
}

// A timer run asks the portal for every picture, and each of its files
// goes; also the file of an answer that comes after pixnab gave up on it
// (closed, then answered by the late stand-in while the run goes on).
TEST_F(PortalTest, TimerRunsLeaveNoFileOfThePortals) {
  struct Case {
    const char* mode;
    std::string out, errors;
    std::vector<std::string> first;  // the first names in the folder
    size_t closed;                   // requests given up on
  } cases[] = {
      {"picture", "\nHit <Ctrl>+C or <Strg>+C to stop...\n", "",
       {"service", "t_0001.bmp", "t_0002.bmp"}, 0},
      {"late", "\nHit <Ctrl>+C or <Strg>+C to stop...\nError 3 ...",
       "pixnab: the screenshot portal gave no picture\n", {"service", "t_0002.bmp"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    std::string dir = CaseDir(c.mode);
    ASSERT_EQ(wle2e::Run({"grim", dir + "/source.png"}, g_sway->env(), dir).exitCode, 0);
    RunResult run = InPortalSession(
        c.mode, dir + "/out",
        "./pixnab -o t.bmp -t 1 & p=$!; "
        "for i in $(seq 1000); do [ -f t_0002.bmp ] && break; sleep 0.05; done; "
        "kill -TERM $p; wait $p",
        dir + "/source.png");
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.errors, c.errors);
    std::vector<std::string> pictures = SortedNames(dir + "/out");
    ASSERT_GE(pictures.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(pictures.begin(), pictures.begin() + c.first.size()), c.first);
    ExpectGrimsPicture(dir + "/out/t_0002.bmp", 0, 0, kDesktopWidth, kDesktopHeight, dir);
    // One request a picture and one for each given up on, each closed once.
    std::string log = support::ReadFile(dir + "/out/service/service.log");
    EXPECT_EQ(Count(log, "screenshot"), pictures.size() - 1 + c.closed) << log;
    EXPECT_EQ(Count(log, "close"), c.closed) << log;
    EXPECT_EQ(SortedNames(dir + "/out/service/Pictures"), std::vector<std::string>{});
  }
}

// A compositor without a capture protocol (weston) goes to the portal by
// itself. The stand-in hands it sway's 2560x720 picture for a desktop of
// 1280x720: sampled at every second column, as a scaled desktop's device
// pixels are.
TEST_F(PortalTest, ACompositorWithoutCaptureGoesToThePortalByItself) {
  std::string dir = CaseDir("weston");
  ASSERT_EQ(wle2e::Run({"grim", dir + "/source.png"}, g_sway->env(), dir).exitCode, 0);
  ASSERT_EQ(wle2e::Run({"grim", "-t", "ppm", dir + "/source.ppm"}, g_sway->env(), dir).exitCode, 0);
  Picture source;
  ASSERT_TRUE(ReadPpm(dir + "/source.ppm", source));
  RunResult run = InPortalSession("picture", dir + "/out",
                                  "./pixnab -o desk.bmp && ./pixnab -o area.bmp 100 100 300 200",
                                  dir + "/source.png",
                                  {{"PORTAL_COMPOSITOR", "weston"}, {"PIXNAB_BACKEND", ""}});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.errors, "");
  struct Case {
    const char* file;
    int left, top, width, height;
  } cases[] = {{"desk.bmp", 0, 0, 1280, 720}, {"area.bmp", 100, 100, 200, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Picture ours;
    ASSERT_TRUE(ReadBmp(dir + "/out/" + c.file, ours));
    ASSERT_EQ(ours.width, c.width);
    ASSERT_EQ(ours.height, c.height);
    size_t differing = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        differing += ours.At(x, y) != source.At(2 * (c.left + x), c.top + y);
      }
    }
    EXPECT_EQ(differing, 0u);
  }
  EXPECT_EQ(SortedNames(dir + "/out/service/Pictures"), std::vector<std::string>{});
}

}  // namespace
}  // namespace wle2e
