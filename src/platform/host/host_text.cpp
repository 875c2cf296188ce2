#include "host_text.h"

namespace host {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[at], moving at past it.
char32_t NextCodePoint(const std::string& text, size_t& at) {
  unsigned char lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 && lead < 0xF5 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
  if (more < 0 || lead >= 0xF5) return kReplacement;
  char32_t code = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) {
      return kReplacement;
    }
    code = (code << 6) | (static_cast<unsigned char>(text[at++]) & 0x3F);
  }
  static const char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000)) {
    return kReplacement;
  }
  return code;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::u16string Utf16FromUtf8(const std::string& text) {
  std::u16string out;
  for (size_t at = 0; at < text.size();) {
    char32_t code = NextCodePoint(text, at);
    if (code < 0x10000) {
      out += static_cast<char16_t>(code);
    } else {
      out += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Utf8FromUtf16(const char16_t* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    char32_t code = text[i];
    bool high = code >= 0xD800 && code < 0xDC00;
    if (high && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (code >= 0xD800 && code < 0xE000) {
      code = kReplacement;
    }
    AppendUtf8(out, code);
  }
  return out;
}

int CopyTitleWide(const std::string& title, char16_t* out, int max) {
  if (out == nullptr || max <= 0) return 0;
  std::u16string wide = Utf16FromUtf8(title);
  size_t length = wide.size() < static_cast<size_t>(max - 1) ? wide.size() : max - 1;
  wide.copy(out, length);
  out[length] = u'\0';
  return static_cast<int>(length);
}

int WideToBytes(bool utf8, const char16_t* text, int count, char* out, int size) {
  if (text == nullptr || size < 0) return 0;
  size_t length = count >= 0 ? static_cast<size_t>(count) : std::char_traits<char16_t>::length(text) + 1;
  std::string bytes;
  if (utf8) {
    bytes = Utf8FromUtf16(text, length);
  } else {
    for (size_t i = 0; i < length; ++i) bytes += text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
  }
  if (size == 0) return static_cast<int>(bytes.size());
  if (out == nullptr || bytes.size() > static_cast<size_t>(size)) return 0;
  bytes.copy(out, bytes.size());
  return static_cast<int>(bytes.size());
}

}  // namespace host
