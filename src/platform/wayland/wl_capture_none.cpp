// A build without the wlr-screencopy XML: no compositor's screen can be read,
// and the capture says so as it does for a compositor that offers none.
#include "wl_capture.h"

namespace wayland {

bool CopyDesktopArea(int, int, int, int, uint8_t*, size_t, FrameMemory*) { return false; }

void ReleaseFrameMemory(FrameMemory&) {}

bool CanCapture() { return false; }

bool CaptureGaveNone() { return false; }

bool CanCaptureWindows() { return false; }

bool WindowPictureBox(ext_foreign_toplevel_handle_v1*, Box&) { return false; }

bool CopyWindowArea(ext_foreign_toplevel_handle_v1*, const Box&, int, int, int, int, uint8_t*,
                    size_t) {
  return false;
}

}  // namespace wayland
