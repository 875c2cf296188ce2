// The screenshot portal (org.freedesktop.portal.Screenshot) over the
// session bus, through sd-bus. libsystemd is loaded at run time, so that a
// system without it (and the portable build, for which Debian ships no
// static libsystemd) runs pixnab all the same, only without the portal.
#pragma once

#include <string>

#include "portal_picture.h"

namespace wayland::portal {

// Whether a portal on the session bus offers the Screenshot interface.
// Asked once a run.
bool Offered();

enum class Answer {
  kPicture,    // `uri` names the picture
  kRefused,    // the portal or the user said no
  kNoAnswer,   // no Response within the bound, or the bus failed
};

// One non-interactive screenshot of the whole desktop; waits at most
// `seconds` for the portal's Response. A request still unanswered then is
// closed, and should its answer come later in the run (a timer's), the
// file it names is removed as the picture's would be.
Answer RequestScreenshot(double seconds, std::string& uri);

// The picture of one request (PictureOfUri). False when there is none.
bool TakeScreenshot(double seconds, Picture& picture);

}  // namespace wayland::portal
