// How the X test helpers stay: until their standard input ends, their
// connection breaks or a signal comes, taking the server's events as they
// come.
#pragma once

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <string>

// What a helper does besides staying: with each event of the server, and
// with each line of its standard input.
struct StayHandlers {
  void (*onEvent)(xcb_connection_t* c, const xcb_generic_event_t* event) = nullptr;
  void (*onLine)(xcb_connection_t* c, const std::string& line) = nullptr;
};

inline void StayUntilInputEnds(xcb_connection_t* c, const StayHandlers& handlers = {}) {
  pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
  std::string input;
  while (true) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      char buffer[256];
      ssize_t n = read(0, buffer, sizeof buffer);
      if (n <= 0) break;
      input.append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
        if (handlers.onLine != nullptr) handlers.onLine(c, input.substr(0, end));
      }
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      if (handlers.onEvent != nullptr) handlers.onEvent(c, event);
      free(event);
    }
    if (xcb_connection_has_error(c)) break;
  }
}
