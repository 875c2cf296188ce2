#include "wl_screen.h"

#include <time.h>

#include <cstdlib>
#include <cstring>

#include "portal_picture.h"
#include "portal_request.h"
#include "wl_capture.h"
#include "wl_client.h"

namespace wayland {

namespace {

// A human may have to allow the first screenshot in a dialog.
constexpr double kPortalBoundSeconds = 30;
// One picture serves the bands of one capture, each band within
// milliseconds of the one before; a timer's next picture, a second later
// at least, asks again.
constexpr double kPictureLifeSeconds = 0.25;

struct Shot {
  portal::Picture picture;
  double lastUse = -1;
  bool refused = false;
};

Shot g_shot;

struct WindowPicture {
  ext_foreign_toplevel_handle_v1* window = nullptr;
  Box box = {0, 0, 0, 0};
};
WindowPicture g_window;

double Now() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

bool PortalAsked() {
  const char* asked = getenv("PIXNAB_BACKEND");
  return asked != nullptr && strcmp(asked, "portal") == 0;
}

bool UsePortal() { return PortalAsked() || !CanCapture(); }

bool FreshPicture() {
  if (g_shot.lastUse < 0 || Now() - g_shot.lastUse >= kPictureLifeSeconds) {
    g_shot.picture = portal::Picture{};
    g_shot.refused = !portal::TakeScreenshot(kPortalBoundSeconds, g_shot.picture);
  }
  g_shot.lastUse = g_shot.refused ? -1 : Now();
  return !g_shot.refused;
}

}  // namespace

bool CanReadScreen() { return UsePortal() ? portal::Offered() : CanCapture(); }

bool ScreenRefused() { return g_shot.refused; }

bool CompositorGaveNone() {
  return (g_window.window != nullptr || !UsePortal()) && CaptureGaveNone();
}

void ReadWindowPicture(ext_foreign_toplevel_handle_v1* window, const Box& box) {
  g_window = {window, box};
}

bool WindowPictureRead(Box& box) {
  box = g_window.box;
  return g_window.window != nullptr;
}

bool ReadScreenArea(int left, int top, int width, int height, uint8_t* target, size_t stride,
                    FrameMemory* taken) {
  if (g_window.window != nullptr) {
    return CopyWindowArea(g_window.window, g_window.box, left, top, width, height, target, stride);
  }
  if (!UsePortal()) return CopyDesktopArea(left, top, width, height, target, stride, taken);
  if (!FreshPicture()) return false;
  const portal::Picture& p = g_shot.picture;
  Box box = DesktopBox();
  // Without outputs the picture is the desktop.
  if (box.right <= box.left || box.bottom <= box.top) box = {0, 0, p.width, p.height};
  portal::PlaceOnDesktop(p, {box.left, box.top, box.right - box.left, box.bottom - box.top},
                         {left, top, width, height}, target, stride);
  g_shot.lastUse = Now();
  return true;
}

}  // namespace wayland
