#include "x11_text.h"

#include <iconv.h>

#include <cerrno>

namespace x11 {

std::string Latin1ToUtf8(const std::string& text);

namespace {

// A character set that an escape sequence can put into GL (bytes 0x21-0x7E)
// or GR (0xA1-0xFE). Its bytes are handed to iconv in their GR form, which is
// what the EUC encodings and the ISO 8859 parts expect; a prefix byte goes in
// front of each character where the EUC form needs one (JIS X 0201 katakana,
// JIS X 0212).
struct Charset {
  const char* iconvName;  // null: ASCII in GL, ISO 8859-1 in GR, done here
  int width;              // bytes a character
  char prefix;
};

constexpr Charset kBuiltIn = {nullptr, 1, 0};

// The final bytes of the 96-character sets (ESC - F).
struct Named {
  char final;
  Charset charset;
};
constexpr Named kSets96[] = {
    {'A', kBuiltIn},
    {'B', {"ISO-8859-2", 1, 0}},  {'C', {"ISO-8859-3", 1, 0}},  {'D', {"ISO-8859-4", 1, 0}},
    {'F', {"ISO-8859-7", 1, 0}},  {'G', {"ISO-8859-6", 1, 0}},  {'H', {"ISO-8859-8", 1, 0}},
    {'L', {"ISO-8859-5", 1, 0}},  {'M', {"ISO-8859-9", 1, 0}},  {'T', {"TIS-620", 1, 0}},
    {'V', {"ISO-8859-10", 1, 0}}, {'Y', {"ISO-8859-13", 1, 0}}, {'_', {"ISO-8859-14", 1, 0}},
    {'b', {"ISO-8859-15", 1, 0}}, {'f', {"ISO-8859-16", 1, 0}},
};
// The 94-character sets (ESC ( F into GL, ESC ) F into GR).
constexpr Named kSets94[] = {
    {'B', kBuiltIn},
    {'J', kBuiltIn},  // JIS X 0201 Roman: ASCII but for two symbols
    {'I', {"EUC-JP", 1, '\x8E'}},
};
// The 94x94 sets (ESC $ ( F into GL, ESC $ ) F into GR, ESC $ F into GL).
constexpr Named kSets94x94[] = {
    {'@', {"EUC-JP", 2, 0}}, {'A', {"EUC-CN", 2, 0}}, {'B', {"EUC-JP", 2, 0}},
    {'C', {"EUC-KR", 2, 0}}, {'D', {"EUC-JP", 2, '\x8F'}},
};

template <size_t N>
const Charset* Find(const Named (&sets)[N], char final) {
  for (const Named& set : sets) {
    if (set.final == final) return &set.charset;
  }
  return nullptr;
}

void AppendConverted(std::string& out, const char* from, const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    out.append(bytes.size(), '?');
    return;
  }
  std::string in = bytes;
  char* inAt = &in[0];
  size_t inLeft = in.size();
  while (inLeft > 0) {
    char buffer[256];
    char* outAt = buffer;
    size_t outLeft = sizeof buffer;
    size_t done = iconv(cd, &inAt, &inLeft, &outAt, &outLeft);
    out.append(buffer, static_cast<size_t>(outAt - buffer));
    if (done == static_cast<size_t>(-1) && errno != E2BIG) {
      // A byte the set does not have (or a cut character): mark it, go on.
      out += '?';
      ++inAt;
      --inLeft;
    }
  }
  iconv_close(cd);
}

class Decoder {
 public:
  explicit Decoder(const std::string& text) : text_(text) {}
  std::string Run();

 private:
  void Flush();
  void Plain(char byte);
  void Coded(const Charset& set, unsigned char byte);
  size_t Escape(size_t at);
  size_t Extended(size_t at);

  const std::string& text_;
  std::string out_;
  const Charset* gl_ = &kBuiltIn;
  const Charset* gr_ = &kBuiltIn;
  bool utf8_ = false;
  const Charset* pendingSet_ = nullptr;
  std::string pending_;
  int pendingBytes_ = 0;
};

void Decoder::Flush() {
  if (pendingSet_ != nullptr && !pending_.empty()) {
    AppendConverted(out_, pendingSet_->iconvName, pending_);
  }
  pending_.clear();
  pendingSet_ = nullptr;
  pendingBytes_ = 0;
}

void Decoder::Plain(char byte) {
  Flush();
  out_ += byte;
}

void Decoder::Coded(const Charset& set, unsigned char byte) {
  if (set.iconvName == nullptr) {
    // ASCII, or ISO 8859-1's right half.
    if (byte < 0x80) {
      Plain(static_cast<char>(byte));
    } else {
      Flush();
      out_ += Latin1ToUtf8(std::string(1, static_cast<char>(byte)));
    }
    return;
  }
  if (pendingSet_ != &set) Flush();
  pendingSet_ = &set;
  if (set.prefix != 0 && pendingBytes_ % set.width == 0) pending_ += set.prefix;
  pending_ += static_cast<char>(byte | 0x80);
  ++pendingBytes_;
}

// ESC % / F M L name STX bytes: a segment in an encoding named by itself.
size_t Decoder::Extended(size_t at) {
  if (at + 5 >= text_.size()) return text_.size();
  size_t length = (static_cast<unsigned char>(text_[at + 4]) & 0x7F) * 128 +
                  (static_cast<unsigned char>(text_[at + 5]) & 0x7F);
  std::string segment = text_.substr(at + 6, length);
  size_t stx = segment.find('\x02');
  if (stx != std::string::npos) {
    std::string name = segment.substr(0, stx);
    for (char& ch : name) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    if (name.size() > 2 && name.compare(name.size() - 2, 2, "-0") == 0) name.resize(name.size() - 2);
    Flush();
    std::string bytes = segment.substr(stx + 1);
    if (name == "UTF-8") {
      out_ += bytes;
    } else {
      AppendConverted(out_, name.c_str(), bytes);
    }
  }
  return at + 6 + length;
}

// Reads the escape sequence at text_[at]; returns where the text goes on.
size_t Decoder::Escape(size_t at) {
  auto byte = [&](size_t i) { return at + i < text_.size() ? text_[at + i] : '\0'; };
  const Charset* set = nullptr;
  if (byte(1) == '%') {
    if (byte(2) == 'G') utf8_ = true;
    if (byte(2) == '@') utf8_ = false;
    if (byte(2) == '/') return Extended(at);
    return at + 3;
  }
  if (byte(1) == '(' || byte(1) == ')') {
    set = Find(kSets94, byte(2));
    if (set != nullptr) (byte(1) == '(' ? gl_ : gr_) = set;
    return at + 3;
  }
  if (byte(1) == '-') {
    set = Find(kSets96, byte(2));
    if (set != nullptr) gr_ = set;
    return at + 3;
  }
  if (byte(1) == '$') {
    bool intoGr = byte(2) == ')';
    bool longForm = byte(2) == '(' || intoGr;
    set = Find(kSets94x94, longForm ? byte(3) : byte(2));
    if (set != nullptr) (intoGr ? gr_ : gl_) = set;
    return at + (longForm ? 4 : 3);
  }
  return at + 2;
}

std::string Decoder::Run() {
  size_t at = 0;
  while (at < text_.size()) {
    unsigned char byte = static_cast<unsigned char>(text_[at]);
    if (byte == 0x1B) {
      Flush();
      at = Escape(at);
      continue;
    }
    if (utf8_) {
      Plain(static_cast<char>(byte));
    } else if (byte == 0x9B) {
      // A direction sequence (CSI ... ]) changes no character: skip to
      // its final byte.
      ++at;
      while (at < text_.size() && (text_[at] < 0x40 || text_[at] > 0x7E)) ++at;
    } else if (byte == '\t' || byte == '\n' || byte == ' ') {
      Plain(static_cast<char>(byte));
    } else if (byte > 0x20 && byte < 0x7F) {
      Coded(*gl_, byte);
    } else if (byte >= 0xA0) {
      Coded(*gr_, byte);
    }
    ++at;
  }
  Flush();
  return out_;
}

}  // namespace

namespace {

bool IsUtf8(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    int more = lead < 0x80 ? 0 : lead < 0xC2 ? -1 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : -1;
    if (more < 0) return false;
    for (int i = 1; i <= more; ++i) {
      if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) {
        return false;
      }
    }
    at += static_cast<size_t>(more) + 1;
  }
  return true;
}

}  // namespace

std::string StringToUtf8(const std::string& text) {
  return IsUtf8(text) ? text : Latin1ToUtf8(text);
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

std::string CompoundTextToUtf8(const std::string& text) { return Decoder(text).Run(); }

}  // namespace x11
