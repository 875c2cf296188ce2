#include "x11_text.h"

#include <vector>

#include "text/title_text.h"
#include "x11_display.h"

// Last: Xlib's macros reach no other header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace x11 {

namespace {

// U+FFFD (3 bytes) for each byte at the most, and the NUL.
std::string Repaired(const std::string& text) {
  std::vector<char> out(text.size() * 3 + 1);
  RepairUtf8(text.c_str(), out.data(), out.size());
  return out.data();
}

std::string Latin1ToUtf8(const std::string& text) {
  std::string out;
  for (unsigned char ch : text) {
    if (ch < 0x80) {
      out += static_cast<char>(ch);
    } else {
      out += static_cast<char>(0xC0 | (ch >> 6));
      out += static_cast<char>(0x80 | (ch & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::string StringToUtf8(const std::string& text) {
  std::string head = text.substr(0, text.find('\0'));
  return Repaired(head) == head ? head : Latin1ToUtf8(head);
}

std::string CompoundTextToUtf8(const std::string& text) {
  Display& display = DisplayOrExit();
  if (!Alive() || text.empty()) return "";
  XTextProperty property;
  property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
  property.encoding = display.atoms[kCompoundText];
  property.format = 8;
  property.nitems = text.size();
  char** list = nullptr;
  int count = 0;
  // Success, or the number of characters it could not convert.
  int status = Xutf8TextPropertyToTextList(display.xlib, &property, &list, &count);
  std::string out = status >= 0 && list != nullptr && count > 0 ? list[0] : "";
  if (list != nullptr) XFreeStringList(list);
  return Repaired(out);
}

}  // namespace x11
