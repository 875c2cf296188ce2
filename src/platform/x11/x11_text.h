// Window titles as UTF-8, whatever type their property has. Clients that
// set no _NET_WM_NAME (xterm, most Xt programs) leave WM_NAME as STRING
// (ISO 8859-1) or, for any other character, as COMPOUND_TEXT: ISO 2022
// escape sequences that switch between the ISO 8859 halves and the
// Japanese, Chinese and Korean double-byte sets.
#pragma once

#include <string>

namespace x11 {

// STRING is ISO 8859-1 by the rules, but many clients store their UTF-8
// bytes there unconverted (xterm and Xt programs in the C locale): text
// that is valid UTF-8 is taken as such, anything else as ISO 8859-1.
std::string StringToUtf8(const std::string& text);
// Decodes what it knows; a byte in a set it can't convert becomes '?'.
std::string CompoundTextToUtf8(const std::string& text);

}  // namespace x11
