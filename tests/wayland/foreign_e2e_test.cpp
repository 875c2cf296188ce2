// The native pixnab on a headless sway whose IPC socket it can't reach:
// the windows then come from wlr-foreign-toplevel-management, which sway
// offers too. What pixnab finds, shows and maximises is checked against
// sway's own tree; where a window's place would be needed, pixnab says it
// can't know it and writes nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <sstream>

#include "support/files.h"
#include "wayland_session.h"

namespace wle2e {
namespace {

constexpr const char* kTerminal = "pixnab-terminal";
// What hides sway's socket: unset, a path with no socket, a file that is
// no socket.
const char* const kHiddenSockets[] = {"", "/nonexistent/sway-ipc.sock", "/etc/hostname"};
const std::string kNoPlaces =
    "pixnab: this compositor tells programs nothing about where windows are\n";

Sway* g_sway = nullptr;

class ForeignEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    sway_.Start(StateDir() + "/foreign-sway");
    g_sway = &sway_;
    if (sway_.env().empty()) return;  // no sway: each case says so
    // Two windows alike; a title with a control character in it.
    for (const char* title : {"wl-foot", "twin", "twin", "tab\there"}) {
      sway_.Message({"exec", std::string("foot -T '") + title + "' sleep 100000"});
    }
    sway_.Message({"exec", "xterm -T x-term -e sleep 100000"});
    sway_.Message({"exec", std::string("foot -T ") + kTerminal + " sleep 100000"});
    sway_.WaitForLayout({"wl-foot", "twin", "tab\there", "x-term"},
                        [](const View& v) { return v.width > 0; });
    sway_.WaitForFocus(kTerminal, 15);
  }
  void TearDown() override { sway_.Stop(); }

 private:
  Sway sway_;
};

testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new ForeignEnvironment);

RunResult Pixnab(const std::vector<std::string>& args, const std::string& dir,
                 const char* swaysock = "") {
  Env env = g_sway->env();
  env["SWAYSOCK"] = swaysock;
  std::vector<std::string> argv = {BuildDir() + "/pixnab"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, env, dir);
}

struct Listed {
  std::multimap<std::string, std::string> ids;  // title as shown -> ID
  std::string marked;                           // the title marked (*)
};

// The lines "ID<TAB>title" of the list.
Listed ReadList(const std::string& out) {
  Listed listed;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || line.find_first_not_of("0123456789") != tab) {
      continue;
    }
    std::string title = line.substr(tab + 1);
    const std::string mark = " (*)";
    if (title.size() > mark.size() && title.compare(title.size() - mark.size(), mark.size(), mark) == 0) {
      title.resize(title.size() - mark.size());
      listed.marked = title;
    }
    listed.ids.emplace(title, line.substr(0, tab));
  }
  return listed;
}

std::string OnlyId(const Listed& listed, const std::string& title) {
  auto found = listed.ids.equal_range(title);
  if (found.first == found.second || std::next(found.first) != found.second) return "";
  return found.first->second;
}

std::string FocusedTitle() {
  for (const View& view : g_sway->Views()) {
    if (view.focused) return view.title;
  }
  return "";
}

int64_t FocusedId() {
  for (const View& view : g_sway->Views()) {
    if (view.focused) return view.id;
  }
  return 0;
}

class ForeignTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(g_sway, nullptr);
    ASSERT_FALSE(g_sway->env().empty()) << "sway did not start";
    ASSERT_TRUE(g_sway->FocusAlone(kTerminal));
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = StateDir() + "/foreign." + test->name();
    support::RemoveTree(dir_);
    mkdir(StateDir().c_str(), 0755);
    mkdir(dir_.c_str(), 0755);
  }
  std::string dir_;
};

// Every window of sway's tree once, the one with the input marked, the
// title's control character shown as '?'; the same IDs in a second run,
// whichever way sway's socket is hidden.
TEST_F(ForeignTest, ListHasSwaysWindowsAndTheSameIdsInEveryRun) {
  RunResult first = Pixnab({"-l"}, dir_);
  EXPECT_EQ(first.errors, "");
  Listed listed = ReadList(first.out);
  EXPECT_EQ(listed.marked, kTerminal) << first.out;
  std::vector<View> views = g_sway->Views();
  EXPECT_EQ(listed.ids.size(), views.size()) << first.out;
  for (const View& view : views) {
    std::string shown = view.title == "tab\there" ? "tab?here" : view.title;
    EXPECT_EQ(listed.ids.count(shown), view.title == "twin" ? 2u : 1u) << shown << " in\n" << first.out;
  }
  for (const auto& [title, id] : listed.ids) EXPECT_GT(std::stoll(id), 1000001) << title;
  auto twins = listed.ids.equal_range("twin");
  ASSERT_NE(twins.first, twins.second);
  EXPECT_NE(twins.first->second, std::next(twins.first)->second);
  for (const char* socket : kHiddenSockets) {
    SCOPED_TRACE(std::string("SWAYSOCK=") + socket);
    RunResult again = Pixnab({"-l"}, dir_, socket);
    EXPECT_EQ(again.errors, "");
    EXPECT_EQ(ReadList(again.out).ids, listed.ids) << again.out;
  }
  // A window opened since keeps the others' IDs: wlroots announces the
  // newest first, so a place in that order would be no ID.
  g_sway->Message({"exec", "foot -T late sleep 100000"});
  View late;
  ASSERT_TRUE(g_sway->WaitForView("late", late));
  Listed later = ReadList(Pixnab({"-l"}, dir_).out);
  g_sway->Message({"[title=\"^late$\"] kill"});
  EXPECT_EQ(later.ids.count("late"), 1u);
  later.ids.erase("late");
  EXPECT_EQ(later.ids, listed.ids);
}

// An ID from the list, and a title, bring that window to the front, as
// sway's tree says; twins each have their own ID.
TEST_F(ForeignTest, IdFromTheListOrTitleShowsThatWindow) {
  Listed listed = ReadList(Pixnab({"-l"}, dir_).out);
  struct Case {
    std::string title;
    bool byId;
  } cases[] = {{"wl-foot", true}, {"x-term", true}, {"wl-foot", false}, {"x-term", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + (c.byId ? " by ID" : " by title"));
    g_sway->Message({std::string("[title=\"^") + kTerminal + "$\"] focus"});
    ASSERT_TRUE(g_sway->WaitForFocus(kTerminal));
    std::string target = c.byId ? OnlyId(listed, c.title) : c.title;
    ASSERT_FALSE(target.empty());
    RunResult run = Pixnab({"-s", target}, dir_);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.errors, "");
    // pixnab waits until the compositor says the window is active.
    EXPECT_EQ(FocusedTitle(), c.title);
  }
  std::vector<int64_t> focused;
  for (auto [twin, end] = listed.ids.equal_range("twin"); twin != end; ++twin) {
    EXPECT_EQ(Pixnab({"-s", twin->second}, dir_).errors, "");
    EXPECT_EQ(FocusedTitle(), "twin");
    focused.push_back(FocusedId());
  }
  ASSERT_EQ(focused.size(), 2u);
  EXPECT_NE(focused[0], focused[1]);
}

// -m: sway has no maximised state, so the window goes fullscreen, as
// through sway's IPC.
TEST_F(ForeignTest, MaximiseMakesTheWindowFullscreen) {
  RunResult run = Pixnab({"-m", "-s", "x-term"}, dir_);
  EXPECT_EQ(run.errors, "");
  View term;
  ASSERT_TRUE(g_sway->WaitForView("x-term", term));
  EXPECT_TRUE(term.focused);
  EXPECT_TRUE(term.fullscreen);
}

// A window's place is needed for its picture and for -i: pixnab says it
// can't know it and writes no file, for the focused window too; the
// desktop is captured as ever.
TEST_F(ForeignTest, NoPlaceNoWindowPictureButTheDesktop) {
  Listed listed = ReadList(Pixnab({"-l"}, dir_).out);
  std::string id = OnlyId(listed, kTerminal);
  ASSERT_FALSE(id.empty());
  struct Case {
    std::vector<std::string> args;
    std::string errors;
    bool file;
  } cases[] = {
      {{"-o", "w.bmp", id}, kNoPlaces, false},
      {{"-o", "w.bmp", "wl-foot"}, kNoPlaces, false},
      {{"-o", "w.bmp", "wl-foot", "0", "0", "40", "30"}, kNoPlaces, false},
      {{"-o", "w.bmp", "-t", "1", id}, kNoPlaces, false},
      {{"-i", id}, kNoPlaces, false},
      {{"-i", "x-term"}, kNoPlaces, false},
      {{"-o", "w.bmp"}, "", true},
  };
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& arg : c.args) args += arg + " ";
    SCOPED_TRACE(args);
    remove((dir_ + "/w.bmp").c_str());
    RunResult run = Pixnab(c.args, dir_);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, c.errors);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(support::FileExists(dir_ + "/w.bmp"), c.file);
  }
}

}  // namespace
}  // namespace wle2e
