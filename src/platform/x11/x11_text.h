// Window titles as UTF-8, whatever type their property has. Clients that
// set no _NET_WM_NAME (xterm, most Xt programs) leave WM_NAME as STRING
// (ISO 8859-1) or, for any other character, as COMPOUND_TEXT: ISO 2022
// escape sequences that switch between the ISO 8859 halves, the Japanese,
// Chinese and Korean double-byte sets and UTF-8 segments. Xlib, which
// writes COMPOUND_TEXT for those clients, reads it back here; its
// converters work in any locale, the C locale included.
#pragma once

#include <string>

namespace x11 {

// STRING is ISO 8859-1 by the rules, but many clients store their UTF-8
// bytes there unconverted (xterm and Xt programs in the C locale): text
// that is well-formed UTF-8 is taken as such, anything else as ISO 8859-1.
std::string StringToUtf8(const std::string& text);
// Xlib's reading of COMPOUND_TEXT, up to the first NUL (where a second
// text of a list would begin). Characters it can't convert are left out;
// the result is well-formed UTF-8 whatever the bytes. Needs the display.
std::string CompoundTextToUtf8(const std::string& text);

}  // namespace x11
