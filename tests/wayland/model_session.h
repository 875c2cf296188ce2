// The tests' own compositor (helpers/toplevel_compositor) with the
// toplevels and options a case gives it, pixnab run on it, and its journal
// of what pixnab asked.
#pragma once

#include <string>
#include <vector>

#include "wayland_session.h"

namespace wle2e {

class Model {
 public:
  // `arguments`: toplevels (app_id|title|flags) and options (--...), see
  // the helper.
  explicit Model(const std::vector<std::string>& arguments);
  ~Model();
  bool Ready() const;

  // What pixnab runs with on it.
  Env Environment() const;
  RunResult Pixnab(const std::vector<std::string>& args) const;
  // A file in the folder pixnab runs in.
  std::string Path(const std::string& name) const { return runtime_ + "/" + name; }

  // The requests since "ready", a request repeated at once counted once.
  std::vector<std::string> Requests() const;

 private:
  std::string Journal() const { return runtime_ + "/journal"; }
  std::string runtime_;
  Background process_;
};

}  // namespace wle2e
