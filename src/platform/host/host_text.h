// UTF-8 and UTF-16, for the wide title read of the platforms on a POSIX
// host (the fake desktop and the native one).
#pragma once

#include <string>

namespace host {

// Ill-formed bytes become U+FFFD.
std::u16string Utf16FromUtf8(const std::string& text);
// A lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(const char16_t* text, size_t length);

// InternalGetWindowText's copy of a UTF-8 title: at most max - 1 units and
// a NUL; the units copied.
int CopyTitleWide(const std::string& title, char16_t* out, int max);
// WideCharToMultiByte into UTF-8 (codePage 65001) or a single-byte code
// page, where what has no byte becomes '?'. count -1: up to and with the
// NUL. Size 0 asks for the bytes needed; 0 when out is too small.
int WideToBytes(bool utf8, const char16_t* text, int count, char* out, int size);

}  // namespace host
