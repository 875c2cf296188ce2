// The native pixnab on a headless sway: the desktop and areas against
// grim's pictures, sway's windows found, brought up, measured and captured,
// XWayland's windows from their own pixels, and what pixnab says where a
// desktop hides something (XWayland alone, a weston without capture).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <thread>

#include "fake_hyprland.h"
#include "support/files.h"
#include "wayland_session.h"

namespace wle2e {
namespace {

// The terminal the commands are typed in: it has the input, as a user's
// terminal has, so the title search never finds it.
constexpr const char* kTerminal = "pixnab-terminal";
constexpr int64_t kHandleBase = 1000000;  // a sway window's ID is this plus its con_id
constexpr int kOutputWidth = 1280, kOutputHeight = 720;

Sway* g_sway = nullptr;

class SwayEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    sway_.Start(StateDir() + "/sway");
    g_sway = &sway_;
    if (sway_.env().empty()) return;  // no sway: each case says so
    // Wayland clients (foot, weston-terminal) and X clients (xterm, xlogo);
    // the windows whose pixels are compared show nothing that changes.
    sway_.Message({"exec", "foot -T wl-foot -o colors.background=2060a0 sleep 100000"});
    sway_.Message({"exec", "weston-terminal --shell=/usr/bin/cat"});
    sway_.Message({"exec", "xterm -T x-term -bg red -fg red -e sleep 100000"});
    sway_.Message({"exec", "xlogo"});
    View view;
    for (const char* title : {"wl-foot", "x-term", "xlogo", "Wayland Terminal"}) {
      sway_.WaitForView(title, view);
    }
    sway_.Message({"[title=\"^xlogo$\"] move container to output HEADLESS-2"});
    sway_.Message({"exec", std::string("foot -T ") + kTerminal + " sleep 100000"});
    sway_.WaitForFocus(kTerminal);
    // Every window in its final place before the first picture.
    sway_.WaitForLayout({"wl-foot", "x-term", "Wayland Terminal", kTerminal},
                        [](const View& v) { return v.x < kOutputWidth; });
    sway_.WaitForLayout({"xlogo"}, [](const View& v) { return v.x >= kOutputWidth; });
    // The outputs show a new layout a frame after the tree has it.
    sway_.WaitForStillScreen(StateDir());
  }
  void TearDown() override { sway_.Stop(); }

 private:
  Sway sway_;
};

testing::Environment* const kEnvironment = testing::AddGlobalTestEnvironment(new SwayEnvironment);

std::string WorkDir() {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string dir = StateDir() + "/" + test->test_suite_name() + "." + test->name();
  support::RemoveTree(dir);
  mkdir(StateDir().c_str(), 0755);
  mkdir(dir.c_str(), 0755);
  return dir;
}

RunResult Pixnab(const std::vector<std::string>& args, const std::string& dir, Env extra = {}) {
  Env env = g_sway->env();
  for (const auto& [name, value] : extra) env[name] = value;
  std::vector<std::string> argv = {BuildDir() + "/pixnab"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, env, dir);
}

// grim's picture of the area (x, y, width, height) of the desktop.
bool Grim(int x, int y, int width, int height, const std::string& dir, Picture& picture) {
  std::string geometry = std::to_string(x) + "," + std::to_string(y) + " " +
                         std::to_string(width) + "x" + std::to_string(height);
  RunResult grim = Run({"grim", "-t", "ppm", "-g", geometry, dir + "/grim.ppm"}, g_sway->env(), dir);
  return grim.exitCode == 0 && ReadPpm(dir + "/grim.ppm", picture);
}

// How many pixels differ, the two pictures of one size.
size_t Differing(const Picture& a, const Picture& b) {
  size_t count = 0;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) count += a.pixels[i] != b.pixels[i];
  return count;
}

void ExpectSameAsGrim(const std::string& bmp, int x, int y, int width, int height,
                      const std::string& dir) {
  Picture ours, grims;
  ASSERT_TRUE(ReadBmp(bmp, ours)) << bmp;
  ASSERT_TRUE(Grim(x, y, width, height, dir, grims));
  ASSERT_EQ(ours.width, width);
  ASSERT_EQ(ours.height, height);
  EXPECT_EQ(Differing(ours, grims), 0u);
}

struct Area {
  int left, top, right, bottom;
};

// pixnab's picture of the area is grim's, and nothing is said.
void ExpectAreaAsGrim(const Area& a, const std::string& dir) {
  SCOPED_TRACE(testing::Message() << a.left << " " << a.top << " " << a.right << " " << a.bottom);
  RunResult run = Pixnab({"-o", "area.bmp", std::to_string(a.left), std::to_string(a.top),
                          std::to_string(a.right), std::to_string(a.bottom)},
                         dir);
  EXPECT_EQ(run.errors, "");
  ExpectSameAsGrim(dir + "/area.bmp", a.left, a.top, a.right - a.left, a.bottom - a.top, dir);
}

View ViewOf(const std::string& title) {
  View view;
  EXPECT_TRUE(g_sway->WaitForView(title, view)) << title;
  return view;
}

std::string IdOf(const View& view) { return std::to_string(kHandleBase + view.id); }

// Each test starts with the terminal in front, nothing fullscreen.
class WaylandTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_sway, nullptr);
    ASSERT_FALSE(g_sway->env().empty()) << "sway did not start";
    ASSERT_TRUE(g_sway->FocusAlone(kTerminal));
    dir_ = WorkDir();
    ASSERT_TRUE(g_sway->WaitForStillScreen(dir_));
  }
  std::string dir_;
};

TEST_F(WaylandTest, DesktopIsBothOutputsAsGrimSeesThem) {
  RunResult run = Pixnab({"-o", "desk.bmp"}, dir_);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.errors, "");
  ExpectSameAsGrim(dir_ + "/desk.bmp", 0, 0, 2 * kOutputWidth, kOutputHeight, dir_);
  EXPECT_EQ(Pixnab({"-i"}, dir_).out,
            "\nLeft-Top Coordinates: 0, 0\nWidth : 2560\nHeight: 720\n");
}

TEST_F(WaylandTest, AreasAsGrimSeesThemAndBlackPastTheOutputs) {
  const Area areas[] = {
      {0, 0, 300, 200},        // in the first output
      {1200, 100, 1400, 300},  // across both
      {2300, 500, 2560, 720},  // the second one's corner
  };
  for (const Area& area : areas) ExpectAreaAsGrim(area, dir_);
  // Past the right edge: what lies on no output is black.
  ASSERT_EQ(Pixnab({"-o", "past.bmp", "2500", "0", "2600", "50"}, dir_).exitCode, 0);
  Picture past, grims;
  ASSERT_TRUE(ReadBmp(dir_ + "/past.bmp", past));
  ASSERT_TRUE(Grim(2500, 0, 60, 50, dir_, grims));
  ASSERT_EQ(past.width, 100);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 100; ++x) {
      uint32_t expected = x < 60 ? grims.At(x, y) : 0;
      ASSERT_EQ(past.At(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(WaylandTest, TurnedAndFlippedOutputsTheRightWayUp) {
  for (const char* transform : {"90", "180", "270", "flipped", "flipped-90", "flipped-180",
                                "flipped-270", "normal"}) {
    SCOPED_TRACE(transform);
    g_sway->Message({"output", "HEADLESS-2", "transform", transform});
    bool turned = std::string(transform).find("90") != std::string::npos ||
                  std::string(transform).find("270") != std::string::npos;
    int width = kOutputWidth + (turned ? kOutputHeight : kOutputWidth);
    int height = turned ? kOutputWidth : kOutputHeight;
    // sway has turned it once its layout says so.
    ASSERT_EQ(Pixnab({"-i"}, dir_).out, "\nLeft-Top Coordinates: 0, 0\nWidth : " +
                                            std::to_string(width) + "\nHeight: " +
                                            std::to_string(height) + "\n");
    ASSERT_EQ(Pixnab({"-o", "turned.bmp"}, dir_).exitCode, 0);
    ExpectSameAsGrim(dir_ + "/turned.bmp", 0, 0, width, height, dir_);
    // Areas: inside the turned output, across both, its far corner.
    const Area areas[] = {
        {kOutputWidth + 20, 30, kOutputWidth + 420, 330},
        {kOutputWidth - 80, 100, kOutputWidth + 120, 300},
        {width - 200, height - 150, width, height},
    };
    for (const Area& area : areas) ExpectAreaAsGrim(area, dir_);
  }
}

TEST_F(WaylandTest, ListShowsSwaysWindowsWithTheirIdsAndMarksTheTerminal) {
  RunResult run = Pixnab({"-l"}, dir_);
  EXPECT_EQ(run.errors, "");
  for (const char* title : {"wl-foot", "x-term", "xlogo", "Wayland Terminal"}) {
    View view = ViewOf(title);
    EXPECT_NE(run.out.find("\n" + IdOf(view) + "\t" + title + "\n"), std::string::npos)
        << title << " in\n" << run.out;
  }
  View terminal = ViewOf(kTerminal);
  EXPECT_NE(run.out.find("\n" + IdOf(terminal) + "\t" + kTerminal + " (*)\n"), std::string::npos)
      << run.out;
  // A filter lists only what matches.
  RunResult filtered = Pixnab({"-l", "X-TE"}, dir_);
  EXPECT_NE(filtered.out.find("\tx-term\n"), std::string::npos) << filtered.out;
  EXPECT_EQ(filtered.out.find("wl-foot"), std::string::npos) << filtered.out;
}

TEST_F(WaylandTest, WindowByTitleOrIdIsBroughtUpAndCapturedAsGrimSeesIt) {
  for (const char* title : {"wl-foot", "x-term"}) {
    for (bool byId : {false, true}) {
      SCOPED_TRACE(testing::Message() << title << (byId ? " by ID" : " by title"));
      g_sway->Message({std::string("[title=\"^") + kTerminal + "$\"] focus"});
      ASSERT_TRUE(g_sway->WaitForFocus(kTerminal));
      RunResult run = Pixnab({"-o", "w.bmp", byId ? IdOf(ViewOf(title)) : title}, dir_);
      EXPECT_EQ(run.errors, "");
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(g_sway->WaitForFocus(title, 0));
      View view = ViewOf(title);
      ExpectSameAsGrim(dir_ + "/w.bmp", view.x, view.y, view.width, view.height, dir_);
    }
  }
  // Twice in a row from one script: the second picture is the same window.
  ASSERT_EQ(Pixnab({"-o", "again.bmp", "wl-foot", "0", "0", "40", "30"}, dir_).exitCode, 0);
  View foot = ViewOf("wl-foot");
  ExpectSameAsGrim(dir_ + "/again.bmp", foot.x, foot.y, 40, 30, dir_);
}

// Windows that sway does not show now: behind a tab on another workspace,
// in the scratchpad (minimised). They are listed and found, and brought up
// before the picture. A tiled window under a floating one can't be brought
// over it, and pixnab says so; the picture is what sway shows.
TEST_F(WaylandTest, WindowsSwayKeepsOutOfSightAreFoundAndBroughtUp) {
  const std::vector<std::string> titles = {"wl-tab-a", "wl-tab-b", "wl-tab-c", "wl-float"};
  struct Closer {
    ~Closer() { g_sway->Message({"[title=\"^wl-(tab-.|float)$\"] kill"}); }
  } closer;
  for (const std::string& title : titles) {
    g_sway->Message({"exec", "foot -T " + title + " sleep 100000"});
  }
  for (const std::string& title : titles) ViewOf(title);
  // Placed while the terminal's workspace is shown: a floating window moved
  // goes to the workspace shown where it lands.
  View foot = ViewOf("wl-foot");
  g_sway->Message({"[title=\"^wl-float$\"] floating enable, resize set 300 200, move position " +
                   std::to_string(foot.x + 10) + " " + std::to_string(foot.y + 10)});
  for (int i = 0; i < 3; ++i) {
    g_sway->Message({"[title=\"^" + titles[i] + "$\"] move container to workspace tabs"});
  }
  g_sway->Message({"[title=\"^wl-tab-c$\"] focus, layout tabbed"});
  g_sway->Message({"[title=\"^wl-tab-b$\"] move scratchpad"});
  ASSERT_TRUE(g_sway->FocusAlone(kTerminal));
  RunResult list = Pixnab({"-l"}, dir_);
  for (const std::string& title : titles) {
    EXPECT_NE(list.out.find("\t" + title + "\n"), std::string::npos) << title << " in\n"
                                                                    << list.out;
  }
  EXPECT_EQ(Pixnab({"-i", "wl-tab-b"}, dir_).out, "\nWindow is minimized (TASKBAR)\n");
  struct Case {
    std::string target, title, errors;
  } cases[] = {
      {"wl-tab-a", "wl-tab-a", ""},
      {IdOf(ViewOf("wl-tab-b")), "wl-tab-b", ""},
      {"wl-foot", "wl-foot",
       "pixnab: 'wl-foot' did not come to the front; the picture shows what covers it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(g_sway->FocusAlone(kTerminal));
    RunResult run = Pixnab({"-o", "w.bmp", c.target}, dir_);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_TRUE(g_sway->WaitForFocus(c.title, 0));
    View view = ViewOf(c.title);
    ExpectSameAsGrim(dir_ + "/w.bmp", view.x, view.y, view.width, view.height, dir_);
  }
}

// A folder of its own in /tmp that sway's clients may write, with a copy of
// pixnab in it: sway runs as nobody when the tests run as root, and nobody
// may not reach a build folder under a home of mode 700.
struct SharedFolder {
  std::string path = support::MakeTempFolder("pixnab-console-");
  SharedFolder() {
    chmod(path.c_str(), 0777);
    support::WriteFile(path + "/pixnab", support::ReadFile(BuildDir() + "/pixnab"));
    chmod((path + "/pixnab").c_str(), 0755);
  }
  ~SharedFolder() { support::RemoveTree(path); }
};

// Commands typed in a terminal: the console is that terminal (its program
// started the shell that started pixnab), not the window in front. So the
// second capture of a script finds its window although the first one left
// it in front, and the list marks the terminal; a Wayland terminal of each
// kind and an X one.
TEST_F(WaylandTest, TheTerminalACommandRunsInIsTheConsole) {
  std::vector<std::string> before;
  for (const View& view : g_sway->Views()) before.push_back(IdOf(view));
  for (const char* terminal : {"foot -T pixnab-console", "weston-terminal --shell=",
                               "xterm -T pixnab-console -e "}) {
    SCOPED_TRACE(terminal);
    SharedFolder shared;
    ASSERT_FALSE(shared.path.empty());
    const std::string& f = shared.path;
    ASSERT_TRUE(support::WriteFile(
        f + "/script",
        // As a user types once the terminal is there: a terminal may start
        // its shell before sway shows its window.
        "#!/bin/sh\ncd " + f + "\n"
        "n=0; until swaymsg -t get_tree | grep -Eq \"\\\"pid\\\": $PPID([^0-9]|$)\" ||\n"
        "  [ $n -ge 500 ]; do n=$((n + 1)); sleep 0.02; done\n"
        "for name in first second; do ./pixnab -o $name.bmp wl-foot >$name.out 2>&1\n"
        "  [ -s $name.out ] && { echo \"shell $$ terminal $PPID after $n waits\"; swaymsg -t get_tree; } >$name.why; done\n"
        "./pixnab -l >list.out 2>&1\ntouch done\n"));
    chmod((f + "/script").c_str(), 0755);
    std::string command = terminal;
    g_sway->Message({"exec", command + (command.back() == '=' ? "" : " ") + f + "/script"});
    ASSERT_TRUE(WaitForFile(f + "/done", 30));
    for (const char* name : {"first", "second"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(support::ReadFile(f + "/" + name + ".out"), "")
          << support::ReadFile(f + "/" + name + ".why");
      Picture picture;
      ASSERT_TRUE(ReadBmp(f + "/" + name + ".bmp", picture));
      // wl-foot's background: the picture is that window.
      size_t blue = 0;
      for (uint32_t pixel : picture.pixels) blue += pixel == 0x2060a0;
      EXPECT_GT(blue, picture.pixels.size() * 9 / 10) << "of " << picture.pixels.size();
    }
    // The window in front was wl-foot; the mark is the new terminal's alone.
    std::string list = support::ReadFile(f + "/list.out");
    size_t mark = list.find(" (*)\n");
    ASSERT_NE(mark, std::string::npos) << list;
    EXPECT_EQ(mark, list.rfind(" (*)\n")) << list;
    size_t line = list.rfind('\n', mark) + 1;
    std::string marked = list.substr(line, list.find('\t', line) - line);
    EXPECT_EQ(std::find(before.begin(), before.end(), marked), before.end()) << list;
    EXPECT_NE(list.find("\twl-foot\n"), std::string::npos) << list;
    // The terminal closes with its script, before the next one starts.
    const auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_sway->Views().size() > before.size() && std::chrono::steady_clock::now() < gone) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
}

// One terminal program with many windows (foot's server): the console is
// the window the command was typed in, not a floating sibling above it.
TEST_F(WaylandTest, TheConsoleOfATerminalServerIsTheWindowTypedIn) {
  SharedFolder shared;
  ASSERT_FALSE(shared.path.empty());
  const std::string& f = shared.path;
  struct Closer {
    ~Closer() { g_sway->Message({"[title=\"^fc-(float|typed)$\"] kill"}); }
  } closer;
  // Sway's clients end with it; a server left from a run before serves.
  g_sway->Message({"exec", "foot --server --log-no-syslog"});
  g_sway->Message({"exec",
                   "sh -c 'n=0; until [ -S \"$XDG_RUNTIME_DIR/foot-$WAYLAND_DISPLAY.sock\" ] ||"
                   " [ $n -ge 500 ]; do n=$((n + 1)); sleep 0.02; done;"
                   " exec footclient -T fc-float sleep 100000'"});
  ViewOf("fc-float");
  g_sway->Message({"[title=\"^fc-float$\"] floating enable"});
  ASSERT_TRUE(support::WriteFile(
      f + "/script",
      "#!/bin/sh\nn=0; until swaymsg -t get_tree | grep -q '\"fc-typed\"' || [ $n -ge 500 ]; do\n"
      "  n=$((n + 1)); sleep 0.02; done\n" +
          f + "/pixnab -l >" + f + "/list.out 2>&1\ntouch " + f + "/done\n"));
  chmod((f + "/script").c_str(), 0755);
  g_sway->Message({"exec", "footclient -T fc-typed " + f + "/script"});
  ASSERT_TRUE(WaitForFile(f + "/done", 30));
  std::string list = support::ReadFile(f + "/list.out");
  EXPECT_NE(list.find("\tfc-typed (*)\n"), std::string::npos) << list;
  EXPECT_NE(list.find("\tfc-float\n"), std::string::npos) << list;
}

TEST_F(WaylandTest, ShowAndMaximiseAndInfo) {
  EXPECT_EQ(Pixnab({"-s", "wl-foot"}, dir_).errors, "");
  EXPECT_TRUE(g_sway->WaitForFocus("wl-foot", 0));
  // The window with the input is the terminal's place: the search skips it.
  g_sway->Message({std::string("[title=\"^") + kTerminal + "$\"] focus"});
  ASSERT_TRUE(g_sway->WaitForFocus(kTerminal));
  View foot = ViewOf("wl-foot");
  EXPECT_EQ(Pixnab({"-i", "wl-foot"}, dir_).out,
            "\nLeft-Top Coordinates: " + std::to_string(foot.x) + ", " + std::to_string(foot.y) +
                "\nWidth : " + std::to_string(foot.width) + "\nHeight: " +
                std::to_string(foot.height) + "\n");
  // -m: sway's nearest to maximised is fullscreen on the window's output.
  RunResult run = Pixnab({"-m", "-o", "max.bmp", "x-term"}, dir_);
  EXPECT_EQ(run.errors, "");
  View term = ViewOf("x-term");
  EXPECT_TRUE(term.fullscreen);
  EXPECT_EQ(term.width, kOutputWidth);
  ExpectSameAsGrim(dir_ + "/max.bmp", term.x, term.y, term.width, term.height, dir_);
}

TEST_F(WaylandTest, TimerTakesNumberedPicturesUntilCtrlC) {
  Background run;
  Env env = g_sway->env();
  ASSERT_TRUE(run.Start({BuildDir() + "/pixnab", "-t", "1", "-o", "tick", "wl-foot"}, env, dir_));
  ASSERT_TRUE(WaitForFile(dir_ + "/tick_0002.bmp", 20));
  run.Signal(SIGINT);
  EXPECT_EQ(run.Wait(10), 0);
  View foot = ViewOf("wl-foot");
  Picture first;
  ASSERT_TRUE(ReadBmp(dir_ + "/tick_0001.bmp", first));
  EXPECT_EQ(first.width, foot.width);
  EXPECT_EQ(first.height, foot.height);
}

TEST_F(WaylandTest, JpegIsGrimsPictureWithinTheEncodersLoss) {
  ASSERT_EQ(Pixnab({"-o", "shot.jpg", "0", "0", "320", "240"}, dir_).exitCode, 0);
  RunResult djpeg = wle2e::Run({"djpeg", "-outfile", dir_ + "/shot.ppm", dir_ + "/shot.jpg"}, {}, dir_);
  ASSERT_EQ(djpeg.exitCode, 0) << djpeg.errors;
  Picture ours, grims;
  ASSERT_TRUE(ReadPpm(dir_ + "/shot.ppm", ours));
  ASSERT_TRUE(Grim(0, 0, 320, 240, dir_, grims));
  ASSERT_EQ(ours.pixels.size(), grims.pixels.size());
  double error = 0;
  for (size_t i = 0; i < ours.pixels.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      error += std::abs(static_cast<int>((ours.pixels[i] >> shift) & 0xFF) -
                        static_cast<int>((grims.pixels[i] >> shift) & 0xFF));
    }
  }
  EXPECT_LT(error / (ours.pixels.size() * 3.0), 4.0);
}

// Hyprland's windows, from a stand-in for its socket (fake_hyprland.h) that
// describes sway's own windows where sway has them, so that the pictures
// are real: sway's IPC hidden, Hyprland's is the source.
TEST_F(WaylandTest, HyprlandsWindowsListedFoundByTitleAndIdShownAndMeasured) {
  struct Runtime {
    std::string path = support::MakeTempFolder("pixnab-hypr-");
    ~Runtime() { support::RemoveTree(path); }
  } runtime;
  std::vector<FakeHyprland::Client> clients;
  for (const char* title : {kTerminal, "wl-foot", "x-term"}) {
    View view = ViewOf(title);
    // Addresses as Hyprland prints them, far above 32 bits.
    std::string address = "0x55d1c2a3" + std::to_string(1000 + view.id) + "0";
    // The terminal's program is the one that starts pixnab here: the console.
    int pid = title == std::string(kTerminal) ? static_cast<int>(getpid()) : 1;
    clients.push_back({address, title, view.x, view.y, view.width, view.height, pid, false});
  }
  FakeHyprland hyprland;
  ASSERT_TRUE(hyprland.Start(runtime.path, "fake_1_1", clients));
  const Env env = {{"SWAYSOCK", ""}, {"HYPRLAND_INSTANCE_SIGNATURE", "fake_1_1"},
                   {"XDG_RUNTIME_DIR", runtime.path}};
  auto focusedOn = [&](const FakeHyprland::Client& c) {
    std::vector<std::string> requests = hyprland.Requests();
    return std::count(requests.begin(), requests.end(), "dispatch focuswindow address:" + c.address);
  };

  // The list: each window with an ID of its own, the console marked.
  RunResult list = Pixnab({"-l"}, dir_, env);
  EXPECT_EQ(list.errors, "");
  std::map<std::string, std::string> ids;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    size_t tab = line.find('\t');
    if (tab != std::string::npos && line[0] >= '1' && line[0] <= '9') ids[line.substr(tab + 1)] = line.substr(0, tab);
  }
  EXPECT_EQ(ids.size(), 3u) << list.out;
  ASSERT_TRUE(ids.count("wl-foot") && ids.count("x-term") && ids.count(std::string(kTerminal) + " (*)"))
      << list.out;
  EXPECT_NE(ids["wl-foot"], ids["x-term"]);

  // By title and by the listed ID: focused through Hyprland, captured.
  struct Case {
    std::string target;
    const FakeHyprland::Client& client;
  } cases[] = {{"wl-foot", clients[1]}, {ids["x-term"], clients[2]}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    RunResult run = Pixnab({"-o", "h.bmp", c.target}, dir_, env);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors, "");
    EXPECT_GE(focusedOn(c.client), 1);
    ExpectSameAsGrim(dir_ + "/h.bmp", c.client.x, c.client.y, c.client.width, c.client.height, dir_);
  }
  // -s focuses, -m -s makes it fullscreen, -i measures; the window with the
  // input is not the console, so the search still finds it.
  size_t before = focusedOn(clients[1]);
  EXPECT_EQ(Pixnab({"-s", "wl-foot"}, dir_, env).out, "");
  EXPECT_EQ(focusedOn(clients[1]), before + 1);
  EXPECT_EQ(Pixnab({"-i", "wl-foot"}, dir_, env).out,
            "\nLeft-Top Coordinates: " + std::to_string(clients[1].x) + ", " +
                std::to_string(clients[1].y) + "\nWidth : " + std::to_string(clients[1].width) +
                "\nHeight: " + std::to_string(clients[1].height) + "\n");
  Pixnab({"-m", "-s", "x-term"}, dir_, env);
  std::vector<std::string> requests = hyprland.Requests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), "dispatch fullscreen 0"), 1);
}

// Through XWayland alone (the X11 backend asked for): an X window is read
// from its own pixels, also where a Wayland window covers it; the desktop
// can't be seen, and pixnab says so instead of writing a black picture.
TEST_F(WaylandTest, XWaylandWindowFromItsOwnPixelsAndNoBlackDesktop) {
  const Env x11 = {{"PIXNAB_BACKEND", "x11"}};
  const std::string line =
      "pixnab: this is a Wayland session; through XWayland only X programs can be seen, and the "
      "desktop can't be captured\n";
  View term = ViewOf("x-term");
  // A floating window over most of the xterm stays above it when it has the input.
  g_sway->Message({"exec", "foot -T wl-cover -o colors.background=10a010 sleep 100000"});
  View cover = ViewOf("wl-cover");
  g_sway->Message({"[title=\"^wl-cover$\"] floating enable, resize set " +
                   std::to_string(term.width) + " " + std::to_string(term.height) +
                   ", move position " + std::to_string(term.x + 20) + " " +
                   std::to_string(term.y + 20)});
  RunResult run = Pixnab({"-o", "x.bmp", "x-term"}, dir_, x11);
  g_sway->Message({"[title=\"^wl-cover$\"] kill"});
  EXPECT_EQ(run.errors, "");
  Picture ours;
  ASSERT_TRUE(ReadBmp(dir_ + "/x.bmp", ours));
  size_t red = 0;
  for (uint32_t pixel : ours.pixels) red += pixel == 0xFF0000;
  EXPECT_GT(red, ours.pixels.size() * 99 / 100) << "of " << ours.pixels.size();

  RunResult desktop = Pixnab({"-o", "desk.bmp"}, dir_, x11);
  EXPECT_EQ(desktop.errors, line);
  EXPECT_EQ(desktop.out, "");
  EXPECT_FALSE(support::FileExists(dir_ + "/desk.bmp"));
  RunResult list = Pixnab({"-l"}, dir_, x11);
  EXPECT_EQ(list.errors, line);
  EXPECT_NE(list.out.find("\tx-term"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("wl-foot"), std::string::npos) << list.out;
}

// A compositor with no capture and no window channel (weston): one line
// each, and no picture.
TEST_F(WaylandTest, WestonSaysWhatItDoesNotOffer) {
  // Weston's socket path must fit sockaddr_un's 108 bytes, wherever the build folder is.
  struct Runtime {
    std::string path = support::MakeTempFolder("pixnab-weston-");
    ~Runtime() { support::RemoveTree(path); }
  } runtimeFolder;
  ASSERT_FALSE(runtimeFolder.path.empty());
  const std::string& runtime = runtimeFolder.path;
  Background weston;
  ASSERT_TRUE(weston.Start({"weston", "--backend=headless-backend.so", "--socket=pixnab-weston",
                            "--idle-time=0", "--log=" + dir_ + "/weston.log"},
                           {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", ""}, {"DISPLAY", ""}},
                           dir_));
  WaitForFile(runtime + "/pixnab-weston.lock", 20);
  // No session bus either, so no screenshot portal.
  const Env env = {{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", "pixnab-weston"},
                   {"DBUS_SESSION_BUS_ADDRESS", ""},
                   {"SWAYSOCK", ""}, {"DISPLAY", ""}};
  struct Case {
    std::vector<std::string> args;
    std::string errors;
  } cases[] = {
      {{"-o", "desk.bmp"}, "pixnab: this compositor lets no program capture the screen\n"},
      {{"-l"}, "pixnab: this compositor tells programs nothing about other windows\n"},
      {{"-o", "id.bmp", "1000001"},
       "pixnab: this compositor tells programs nothing about other windows\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    RunResult run = Pixnab(c.args, dir_, env);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, c.errors);
  }
  EXPECT_FALSE(support::FileExists(dir_ + "/desk.bmp"));
  EXPECT_FALSE(support::FileExists(dir_ + "/id.bmp"));
}

}  // namespace
}  // namespace wle2e
