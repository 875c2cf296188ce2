#include "portal_request.h"

#include <dlfcn.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../native/library_calls.h"

namespace wayland::portal {

namespace {

constexpr const char* kDestination = "org.freedesktop.portal.Desktop";
constexpr const char* kObject = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Screenshot";

// The sd-bus calls pixnab makes, each looked up in libsystemd.so.0 with
// the type its header gives.
#define PIXNAB_SD_BUS_CALLS(X)                                                              \
  X(sd_bus_open_user) X(sd_bus_get_unique_name) X(sd_bus_match_signal)                      \
  X(sd_bus_call_method) X(sd_bus_get_property_trivial) X(sd_bus_message_read)               \
  X(sd_bus_message_skip) X(sd_bus_message_enter_container) X(sd_bus_message_exit_container) \
  X(sd_bus_message_unref) X(sd_bus_slot_unref) X(sd_bus_error_free) X(sd_bus_process)       \
  X(sd_bus_wait) X(sd_bus_call_method_async) X(sd_bus_flush)

struct SdBus {
  PIXNAB_SD_BUS_CALLS(PIXNAB_CALL_SLOT)
};

bool Load(SdBus& calls) {
  void* library = dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
  return library != nullptr PIXNAB_SD_BUS_CALLS(PIXNAB_CALL_LOOKUP);
}

// The library and the bus, for the run.
struct Session {
  SdBus calls;
  sd_bus* bus = nullptr;
};

Session* Open() {
  static Session session;
  static bool opened = Load(session.calls) && session.calls.sd_bus_open_user(&session.bus) >= 0;
  return opened ? &session : nullptr;
}

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One request: what its Response carried, and the matches that wait for
// it. A request given up on lives on for the run, so that an answer that
// comes late still has its file removed.
struct Response {
  Session* session = nullptr;
  bool arrived = false;
  bool abandoned = false;
  uint32_t code = 2;
  std::string uri;
  sd_bus_slot* slots[2] = {nullptr, nullptr};
};

std::vector<std::unique_ptr<Response>>& Abandoned() {
  static std::vector<std::unique_ptr<Response>> abandoned;
  return abandoned;
}

// Its results: a{sv}, of which "uri" (a string) is ours.
void ReadResults(const SdBus& c, sd_bus_message* m, Response& response) {
  if (c.sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return;
  while (c.sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (c.sd_bus_message_read(m, "s", &key) < 0) return;
    const char* value = nullptr;
    if (strcmp(key, "uri") == 0 && c.sd_bus_message_read(m, "v", "s", &value) >= 0) {
      response.uri = value;
    } else if (c.sd_bus_message_skip(m, "v") < 0) {
      return;
    }
    if (c.sd_bus_message_exit_container(m) < 0) return;
  }
  c.sd_bus_message_exit_container(m);
}

int OnResponse(sd_bus_message* m, void* data, sd_bus_error*) {
  Response& response = *static_cast<Response*>(data);
  const SdBus& c = response.session->calls;
  response.arrived = true;
  if (c.sd_bus_message_read(m, "u", &response.code) < 0) response.code = 2;
  if (response.code == 0) ReadResults(c, m, response);
  Picture late;
  if (response.abandoned) PictureOfUri(response.uri, late);
  return 0;
}

// Where the portal answers a request with this token (the Request
// interface's rule), for the match to be in place before the call.
std::string RequestPath(Session& s, const std::string& token) {
  const char* unique = nullptr;
  if (s.calls.sd_bus_get_unique_name(s.bus, &unique) < 0 || unique[0] != ':') return "";
  std::string sender = unique + 1;
  for (char& c : sender) c = c == '.' ? '_' : c;
  return std::string(kObject) + "/request/" + sender + "/" + token;
}

sd_bus_slot* Match(Session& s, const char* path, Response& response) {
  sd_bus_slot* slot = nullptr;
  // No sender: the path is ours alone, and a well-known name as sender is
  // not what the signal carries.
  s.calls.sd_bus_match_signal(s.bus, &slot, nullptr, path,
                              "org.freedesktop.portal.Request", "Response", OnResponse,
                              &response);
  return slot;
}

// Calls Screenshot; the request's handle, empty after an error.
std::string Call(Session& s, const std::string& token) {
  const SdBus& c = s.calls;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  std::string handle;
  if (c.sd_bus_call_method(s.bus, kDestination, kObject, kInterface, "Screenshot", &error,
                           &reply, "sa{sv}", "", 2, "handle_token", "s", token.c_str(),
                           "interactive", "b", 0) >= 0) {
    const char* path = nullptr;
    if (c.sd_bus_message_read(reply, "o", &path) >= 0) handle = path;
  }
  c.sd_bus_error_free(&error);
  c.sd_bus_message_unref(reply);
  return handle;
}

void WaitFor(Session& s, const Response& response, double seconds) {
  const double deadline = Now() + seconds;
  while (!response.arrived) {
    int processed = s.calls.sd_bus_process(s.bus, nullptr);
    if (processed < 0) return;
    if (processed > 0) continue;
    double left = deadline - Now();
    if (left <= 0 || s.calls.sd_bus_wait(s.bus, static_cast<uint64_t>(left * 1e6)) < 0) return;
  }
}

// Tells the portal that its answer is no longer awaited (Request.Close,
// whose reply is not awaited either: a portal that hangs may not send one),
// and keeps listening, in case the answer comes all the same.
void GiveUp(Session& s, const std::string& handle, std::unique_ptr<Response> response) {
  s.calls.sd_bus_call_method_async(s.bus, nullptr, kDestination, handle.c_str(),
                                   "org.freedesktop.portal.Request", "Close", nullptr, nullptr,
                                   "");
  s.calls.sd_bus_flush(s.bus);
  response->abandoned = true;
  Abandoned().push_back(std::move(response));
}

}  // namespace

bool Offered() {
  static const bool offered = [] {
    Session* s = Open();
    if (s == nullptr) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    uint32_t version = 0;
    int got = s->calls.sd_bus_get_property_trivial(s->bus, kDestination, kObject, kInterface,
                                                   "version", &error, 'u', &version);
    s->calls.sd_bus_error_free(&error);
    return got >= 0;
  }();
  return offered;
}

Answer RequestScreenshot(double seconds, std::string& uri) {
  Session* s = Open();
  if (s == nullptr) return Answer::kNoAnswer;
  static unsigned requests = 0;
  std::string token = "pixnab" + std::to_string(getpid()) + "_" + std::to_string(++requests);
  auto response = std::make_unique<Response>();
  response->session = s;
  std::string expected = RequestPath(*s, token);
  if (!expected.empty()) response->slots[0] = Match(*s, expected.c_str(), *response);
  std::string handle = Call(*s, token);
  // An older portal answers on a path of its own choosing.
  if (!handle.empty() && handle != expected) {
    response->slots[1] = Match(*s, handle.c_str(), *response);
  }
  if (!handle.empty() && (response->slots[0] != nullptr || response->slots[1] != nullptr)) {
    WaitFor(*s, *response, seconds);
  }
  if (!response->arrived && !handle.empty()) {
    GiveUp(*s, handle, std::move(response));
    return Answer::kNoAnswer;
  }
  for (sd_bus_slot* slot : response->slots) s->calls.sd_bus_slot_unref(slot);
  if (!response->arrived) return Answer::kNoAnswer;
  if (response->code != 0 || response->uri.empty()) return Answer::kRefused;
  uri = response->uri;
  return Answer::kPicture;
}

bool TakeScreenshot(double seconds, Picture& picture) {
  std::string uri;
  return RequestScreenshot(seconds, uri) == Answer::kPicture && PictureOfUri(uri, picture);
}

}  // namespace wayland::portal
