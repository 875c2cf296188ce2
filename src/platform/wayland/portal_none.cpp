// A build without libsystemd's sd-bus header or libpng: no portal, and a
// compositor without a capture protocol is one whose screen can't be read.
#include "portal_request.h"

namespace wayland::portal {

bool Offered() { return false; }

Answer RequestScreenshot(double, std::string&) { return Answer::kNoAnswer; }

bool TakeScreenshot(double, Picture&) { return false; }

}  // namespace wayland::portal
