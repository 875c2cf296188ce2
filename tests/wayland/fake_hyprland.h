// A stand-in for Hyprland's request socket ($XDG_RUNTIME_DIR/hypr/<sig>/
// .socket.sock), since Debian 12 has no Hyprland: it answers j/clients,
// j/activewindow and the dispatchers focuswindow and fullscreen from a
// table of windows, in the shapes Hyprland's documentation shows, one
// request per connection as Hyprland does, and keeps every request.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wle2e {

class FakeHyprland {
 public:
  struct Client {
    std::string address, title;
    int x = 0, y = 0, width = 0, height = 0;
    int pid = 0;
    bool fullscreen = false;
  };
  // Serves `clients` (the first has the input) under `runtime`.
  bool Start(const std::string& runtime, const std::string& signature,
             const std::vector<Client>& clients);
  ~FakeHyprland();
  std::vector<std::string> Requests();

 private:
  void Serve();
  std::string Answer(const std::string& request);
  std::string ClientsJson();
  int listener_ = -1, stop_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Client> clients_;  // in focus order, the active one first
  std::vector<std::string> requests_;
};

}  // namespace wle2e
