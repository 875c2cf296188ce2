#include "fake_hyprland.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>

namespace wle2e {

bool FakeHyprland::Start(const std::string& runtime, const std::string& signature,
                         const std::vector<Client>& clients) {
  clients_ = clients;
  std::string folder = runtime + "/hypr/" + signature;
  mkdir((runtime + "/hypr").c_str(), 0700);
  mkdir(folder.c_str(), 0700);
  std::string path = folder + "/.socket.sock";
  sockaddr_un address = {};
  if (path.size() >= sizeof address.sun_path || pipe(stop_) != 0) return false;
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 10) != 0) {
    return false;
  }
  thread_ = std::thread([this] { Serve(); });
  return true;
}

FakeHyprland::~FakeHyprland() {
  if (thread_.joinable()) {
    char byte = 0;
    (void)!write(stop_[1], &byte, 1);
    thread_.join();
  }
  for (int fd : {listener_, stop_[0], stop_[1]}) {
    if (fd >= 0) close(fd);
  }
}

std::vector<std::string> FakeHyprland::Requests() {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void FakeHyprland::Serve() {
  for (;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 || fds[1].revents != 0) return;
    int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    char buffer[8192];
    ssize_t got = recv(client, buffer, sizeof buffer, 0);
    if (got > 0) {
      std::string reply = Answer(std::string(buffer, static_cast<size_t>(got)));
      (void)!send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    close(client);
  }
}

std::string FakeHyprland::ClientsJson() {
  nlohmann::json list = nlohmann::json::array();
  for (size_t i = 0; i < clients_.size(); ++i) {
    const Client& c = clients_[i];
    list.push_back({{"address", c.address}, {"mapped", true}, {"hidden", false},
                    {"at", {c.x, c.y}}, {"size", {c.width, c.height}},
                    {"workspace", {{"id", 1}, {"name", "1"}}}, {"floating", false},
                    {"fullscreen", c.fullscreen ? 1 : 0}, {"monitor", 0}, {"class", "foot"},
                    {"title", c.title}, {"initialTitle", c.title}, {"pid", c.pid},
                    {"xwayland", false}, {"pinned", false}, {"focusHistoryID", i}});
  }
  return list.dump();
}

std::string FakeHyprland::Answer(const std::string& request) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(request);
  if (request == "j/clients") return ClientsJson();
  if (request == "j/activewindow") {
    nlohmann::json clients = nlohmann::json::parse(ClientsJson());
    return clients.empty() ? "{}" : clients[0].dump();
  }
  const std::string focus = "dispatch focuswindow address:";
  if (request.rfind(focus, 0) == 0) {
    for (size_t i = 0; i < clients_.size(); ++i) {
      if (clients_[i].address != request.substr(focus.size())) continue;
      Client chosen = clients_[i];
      clients_.erase(clients_.begin() + static_cast<long>(i));
      clients_.insert(clients_.begin(), chosen);
      return "ok";
    }
    return "No such window found";
  }
  if (request == "dispatch fullscreen 0" && !clients_.empty()) {
    clients_[0].fullscreen = !clients_[0].fullscreen;
    return "ok";
  }
  return "unknown request";
}

}  // namespace wle2e
