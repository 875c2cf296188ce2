// The layout of src/ as docs/architecture.md draws it: modules depend
// downwards only, no header includes itself round a loop, and the command
// line makes no platform call of its own.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = PIXNAB_SOURCE_DIR;

// The module of a file: cli, windows, capture, text or platform (platform/host is
// part of platform; fake, x11, wayland and win32 are platforms of their own,
// native the choice between x11 and wayland).
std::string ModuleOf(const fs::path& file) {
  const fs::path relative = fs::relative(file, kSource);
  auto part = relative.begin();
  const std::string first = part->string();
  if (first != "platform" || ++part == relative.end()) return first;
  const std::string second = part->string();
  if (second == "host" || fs::path(second).has_extension()) return first;
  return first + "/" + second;
}

// What each module may include besides itself.
const std::map<std::string, std::set<std::string>> kAllowed = {
    {"cli", {"windows", "capture", "text", "platform"}},
    {"windows", {"text", "platform"}},
    {"capture", {"text", "platform"}},
    {"text", {}},
    {"platform", {}},
    {"platform/fake", {"platform"}},
    // The native backends meet in platform/native, which picks one per run.
    {"platform/native", {"platform"}},
    // X11 titles come out of the server's encodings as UTF-8 by the text rules.
    {"platform/x11", {"platform", "platform/native", "text"}},
    {"platform/wayland", {"platform", "platform/native"}},
    {"platform/win32", {"platform"}},
};

std::vector<fs::path> SourceFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string extension = entry.path().extension().string();
    if (extension == ".h" || extension == ".cpp") files.push_back(entry.path());
  }
  return files;
}

// The text without its comments, so that a name mentioned in one counts
// for nothing.
std::string Code(const fs::path& file) {
  static const std::regex comment(R"(//[^\n]*|/\*[\s\S]*?\*/)");
  return std::regex_replace(test::ReadFile(file.string()), comment, "");
}

// The project files a file includes, resolved as the compiler does: beside
// it first, then from src/.
std::vector<fs::path> IncludesOf(const fs::path& file) {
  static const std::regex include(R"(#include\s+"([^"]+)\")");
  std::vector<fs::path> found;
  const std::string code = Code(file);
  for (std::sregex_iterator at(code.begin(), code.end(), include), end; at != end; ++at) {
    for (const fs::path& candidate : {file.parent_path() / (*at)[1].str(), kSource / (*at)[1].str()}) {
      if (fs::exists(candidate)) {
        found.push_back(fs::canonical(candidate));
        break;
      }
    }
  }
  return found;
}

TEST(Architecture, ModulesIncludeOnlyTheModulesBelow) {
  const std::vector<fs::path> files = SourceFiles();
  ASSERT_GT(files.size(), 20u) << kSource;
  for (const fs::path& file : files) {
    const std::string from = ModuleOf(file);
    ASSERT_TRUE(kAllowed.count(from)) << file << " is in no known module";
    for (const fs::path& included : IncludesOf(file)) {
      const std::string to = ModuleOf(included);
      if (to == from) continue;
      EXPECT_TRUE(kAllowed.at(from).count(to)) << file << " (" << from << ") includes " << included
                                               << " (" << to << ")";
    }
  }
}

TEST(Architecture, NoHeaderIncludesItselfRoundALoop) {
  std::map<fs::path, std::vector<fs::path>> graph;
  for (const fs::path& file : SourceFiles()) graph[fs::canonical(file)] = IncludesOf(file);
  std::map<fs::path, int> state;  // 1 on the current path, 2 done
  std::vector<fs::path> path;
  std::function<void(const fs::path&)> visit = [&](const fs::path& file) {
    state[file] = 1;
    path.push_back(file);
    for (const fs::path& next : graph[file]) {
      if (state[next] == 1) {
        std::string loop;
        for (auto at = std::find(path.begin(), path.end(), next); at != path.end(); ++at) {
          loop += fs::relative(*at, kSource).string() + " -> ";
        }
        ADD_FAILURE() << "include loop: " << loop << fs::relative(next, kSource).string();
      } else if (state[next] == 0) {
        visit(next);
      }
    }
    path.pop_back();
    state[file] = 2;
  };
  for (const auto& entry : graph) {
    if (state[entry.first] == 0) visit(entry.first);
  }
}

TEST(Architecture, CommandLineMakesNoPlatformCall) {
#define PIXNAB_CALL_NAME(ret, name, params) #name,
  const std::vector<std::string> calls = {PIXNAB_WIN32_CALLS(PIXNAB_CALL_NAME)};
#undef PIXNAB_CALL_NAME
  size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(kSource / "cli")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    ++checked;
    const std::string code = Code(entry.path());
    for (const std::string& call : calls) {
      EXPECT_FALSE(std::regex_search(code, std::regex("\\b" + call + "\\s*\\(")))
          << entry.path().filename() << " calls " << call;
    }
  }
  EXPECT_GT(checked, 10u);
}

}  // namespace
