#include "x11_display.h"

#include <signal.h>
#include <xcb/damage.h>
#include <xcb/randr.h>
#include <xcb/shm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace x11 {

namespace {

const char* const kAtomNames[kAtomCount] = {"WM_STATE", "COMPOUND_TEXT"};

Display g_display;
bool g_opened = false;
// XWAYLAND's presence, asked with the atoms (IsXWayland reads the answer).
xcb_query_extension_cookie_t g_xwayland = {};

[[noreturn]] void NoDisplay(const char* name) {
  if (name == nullptr || name[0] == '\0') {
    printf("\nCan't open display: DISPLAY is not set\n");
  } else {
    printf("\nCan't open display '%s'\n", name);
  }
  fflush(stdout);
  exit(0);
}

xcb_screen_t* ScreenNumber(xcb_connection_t* connection, int number) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (; it.rem > 0; --number, xcb_screen_next(&it)) {
    if (number == 0) return it.data;
  }
  return nullptr;
}

// All atoms in one round trip: ours and xcb-ewmh's.
bool InternAtoms(Display& display) {
  xcb_intern_atom_cookie_t cookies[kAtomCount];
  for (int i = 0; i < kAtomCount; ++i) {
    cookies[i] = xcb_intern_atom(display.connection, 0,
                                 static_cast<uint16_t>(strlen(kAtomNames[i])), kAtomNames[i]);
  }
  xcb_intern_atom_cookie_t* ewmh = xcb_ewmh_init_atoms(display.connection, &display.ewmh);
  for (int i = 0; i < kAtomCount; ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(display.connection, cookies[i], nullptr);
    display.atoms[i] = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
  }
  return ewmh != nullptr && xcb_ewmh_init_atoms_replies(&display.ewmh, ewmh, nullptr) != 0;
}

void Open() {
  g_opened = true;
  const char* name = getenv("DISPLAY");
  if (name == nullptr || name[0] == '\0') NoDisplay(name);
  int number = 0;
  xcb_connection_t* connection = xcb_connect(name, &number);
  if (xcb_connection_has_error(connection)) NoDisplay(name);
  // A server that goes away must end the run through failed calls, not
  // through SIGPIPE. The Ctrl+C handler, installed before, takes SIGPIPE as
  // it takes the other signals.
  struct sigaction pipe = {};
  if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL) signal(SIGPIPE, SIG_IGN);
  g_display.connection = connection;
  g_display.screen = ScreenNumber(connection, number);
  if (g_display.screen == nullptr) NoDisplay(name);
  g_display.screenNumber = number;
  g_display.root = g_display.screen->root;
  // The extensions a run asks about go with the atoms' round trip: MIT-SHM
  // for the capture, DAMAGE for the wait until a window has painted,
  // XWAYLAND and RandR for IsXWayland.
  xcb_prefetch_extension_data(connection, &xcb_shm_id);
  xcb_prefetch_extension_data(connection, &xcb_damage_id);
  xcb_prefetch_extension_data(connection, &xcb_randr_id);
  g_xwayland = xcb_query_extension(connection, sizeof "XWAYLAND" - 1, "XWAYLAND");
  // Without the atoms nothing can be asked: as a server gone at once.
  if (!InternAtoms(g_display)) g_display.lost = true;
}

}  // namespace

Display& DisplayOrExit() {
  if (!g_opened) Open();
  return g_display;
}

bool Alive() {
  Display& display = DisplayOrExit();
  if (!display.lost && xcb_connection_has_error(display.connection)) display.lost = true;
  return !display.lost;
}

namespace {

bool HasXWaylandExtension() {
  xcb_query_extension_reply_t* reply =
      xcb_query_extension_reply(DisplayOrExit().connection, g_xwayland, nullptr);
  bool present = reply != nullptr && reply->present;
  free(reply);
  return present;
}

// XWayland before 23.1 has no extension of its own, but names its RandR
// outputs XWAYLAND0, XWAYLAND1... The outputs are asked about all at once.
bool HasXWaylandOutput() {
  xcb_connection_t* c = DisplayOrExit().connection;
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr == nullptr || !randr->present) return false;
  xcb_randr_get_screen_resources_current_reply_t* resources =
      xcb_randr_get_screen_resources_current_reply(
          c, xcb_randr_get_screen_resources_current(c, DisplayOrExit().root), nullptr);
  if (resources == nullptr) return false;
  const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources);
  int count = xcb_randr_get_screen_resources_current_outputs_length(resources);
  std::vector<xcb_randr_get_output_info_cookie_t> cookies;
  for (int i = 0; i < count; ++i) {
    cookies.push_back(xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp));
  }
  bool found = false;
  for (xcb_randr_get_output_info_cookie_t cookie : cookies) {
    xcb_randr_get_output_info_reply_t* info = xcb_randr_get_output_info_reply(c, cookie, nullptr);
    if (info == nullptr) continue;
    const char* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info));
    int length = xcb_randr_get_output_info_name_length(info);
    found = found || (length >= 8 && memcmp(name, "XWAYLAND", 8) == 0);
    free(info);
  }
  free(resources);
  return found;
}

}  // namespace

bool IsXWayland() {
  static int known = -1;
  if (known < 0) known = Alive() && (HasXWaylandExtension() || HasXWaylandOutput()) ? 1 : 0;
  return known == 1;
}

}  // namespace x11
