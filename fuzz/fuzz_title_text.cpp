// libFuzzer over the title texts of WM_NAME: the first byte picks the type
// (odd: COMPOUND_TEXT, read by Xlib on an Xvfb this process starts; even:
// STRING), the rest is the property's bytes. Whatever they are, the title
// comes out as well-formed UTF-8, and as the list prints it, one line with
// no control character.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cstdint>
#include <string>

#include "platform/x11/x11_text.h"
#include "support/xvfb.h"
#include "text/title_text.h"

namespace {

support::XServer g_server;

bool IsWellFormed(const std::string& text) {
  std::string out(text.size() * 3 + 1, '\0');
  RepairUtf8(text.c_str(), &out[0], out.size());
  return out.c_str() == text;
}

// The program holds a title as a C string: it ends at a NUL.
bool PrintsAsOneLine(std::string text) {
  text.resize(strlen(text.c_str()));
  ShowControlsAsQuestionMarks(&text[0]);
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return IsWellFormed(text);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  if (!support::StartXvfb("64x64x24", "/dev/null", g_server)) {
    fprintf(stderr, "fuzz_title_text: no Xvfb\n");
    abort();
  }
  setenv("DISPLAY", g_server.display.c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string title = (data[0] & 1) != 0 ? x11::CompoundTextToUtf8(bytes) : x11::StringToUtf8(bytes);
  if (!IsWellFormed(title)) {
    fprintf(stderr, "==== pixnab: title text is not well-formed UTF-8\n");
    abort();
  }
  if (!PrintsAsOneLine(title)) {
    fprintf(stderr, "==== pixnab: a printed title keeps a control character\n");
    abort();
  }
  return 0;
}
