#include "x11_text.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <vector>

#include "../native/library_calls.h"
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

// The Xlib calls the conversion makes, looked up in libX11.so.6 with the
// types of its header. Only a COMPOUND_TEXT title needs them, so the library
// and its connection come with the first such title.
#define PIXNAB_XLIB_CALLS(X)                                                               \
  X(XOpenDisplay) X(XSetIOErrorHandler) X(XSetIOErrorExitHandler) X(XSetErrorHandler)      \
  X(Xutf8TextPropertyToTextList) X(XFreeStringList)

struct Xlib {
  PIXNAB_XLIB_CALLS(PIXNAB_CALL_SLOT)
  ::Display* display = nullptr;
};

bool Load(Xlib& calls) {
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  return library != nullptr PIXNAB_XLIB_CALLS(PIXNAB_CALL_LOOKUP);
}

// Xlib's handlers for a broken connection and for errors: the run goes on,
// and the next call sees the connection lost.
int QuietIoError(::Display*) { return 0; }
void NoExit(::Display*, void*) {}
int IgnoreError(::Display*, XErrorEvent*) { return 0; }

// Xlib's own connection to the display, for its converters, which ask the
// server for their atoms.
bool OpenConverter(Xlib& xlib) {
  if (!Load(xlib)) return false;
  xlib.XSetIOErrorHandler(QuietIoError);
  xlib.XSetErrorHandler(IgnoreError);
  xlib.display = xlib.XOpenDisplay(getenv("DISPLAY"));
  if (xlib.display == nullptr) return false;
  xlib.XSetIOErrorExitHandler(xlib.display, NoExit, nullptr);
  return true;
}

Xlib* Converter() {
  static Xlib xlib;
  static bool opened = OpenConverter(xlib);
  return opened ? &xlib : nullptr;
}

}  // namespace

std::string StringToUtf8(const std::string& text) {
  std::string head = text.substr(0, text.find('\0'));
  return Repaired(head) == head ? head : Latin1ToUtf8(head);
}

std::string CompoundTextToUtf8(const std::string& text) {
  Display& display = DisplayOrExit();
  if (!Alive() || text.empty()) return "";
  Xlib* xlib = Converter();
  if (xlib == nullptr) return "";
  XTextProperty property;
  property.value = reinterpret_cast<unsigned char*>(const_cast<char*>(text.data()));
  property.encoding = display.atoms[kCompoundText];
  property.format = 8;
  property.nitems = text.size();
  char** list = nullptr;
  int count = 0;
  // Success, or the number of characters it could not convert.
  int status = xlib->Xutf8TextPropertyToTextList(xlib->display, &property, &list, &count);
  std::string out = status >= 0 && list != nullptr && count > 0 ? list[0] : "";
  if (list != nullptr) xlib->XFreeStringList(list);
  return Repaired(out);
}

}  // namespace x11
