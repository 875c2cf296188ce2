// How the X test helpers stay: until their standard input ends, their
// connection breaks or a signal comes, taking the server's events as they
// come.
#pragma once

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>

inline void StayUntilInputEnds(xcb_connection_t* c) {
  pollfd fds[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
  while (poll(fds, 2, -1) >= 0) {
    if (fds[0].revents != 0) {
      char buffer[256];
      if (read(0, buffer, sizeof buffer) <= 0) break;
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) free(event);
    if (xcb_connection_has_error(c)) break;
  }
}
