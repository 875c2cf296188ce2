/*
 * Runs the helper compositor in a temporary folder that holds its socket, its journal and pixnab's
 * output; the journal is the only channel back, polled for readiness and later read for requests.
 */
#include "model_session.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "support/files.h"

namespace wle2e {

Model::Model(const std::vector<std::string>& arguments)
    : runtime_(support::MakeTempFolder("pixnab-model-")) {
  if (runtime_.empty()) return;
  std::vector<std::string> argv = {PIXNAB_TOPLEVEL_COMPOSITOR, "model", Journal()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  process_.Start(argv, {{"XDG_RUNTIME_DIR", runtime_}}, runtime_);
  // Gives up quietly after ten seconds, so a case has to check Ready() itself.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!Ready() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

Model::~Model() {
  // Stopped first, since the compositor's socket and journal lie in the folder.
  process_.Stop();
  support::RemoveTree(runtime_);
}

// Matches only at the start, so requests journalled later don't matter; the helper writes this
// line after its socket exists.
bool Model::Ready() const { return support::ReadFile(Journal()).rfind("ready\n", 0) == 0; }

Env Model::Environment() const {
  return {{"XDG_RUNTIME_DIR", runtime_}, {"WAYLAND_DISPLAY", "model"}, {"SWAYSOCK", ""},
          {"DISPLAY", ""}};
}

RunResult Model::Pixnab(const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {BuildDir() + "/pixnab"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, Environment(), runtime_);
}

std::vector<std::string> Model::Requests() const {
  std::istringstream lines(support::ReadFile(Journal()));
  std::vector<std::string> requests;
  std::string line;
  std::getline(lines, line);  // ready
  while (std::getline(lines, line)) {
    // Only neighbours collapse: a, a, b, a gives a, b, a.
    if (requests.empty() || requests.back() != line) requests.push_back(line);
  }
  return requests;
}

}  // namespace wle2e
