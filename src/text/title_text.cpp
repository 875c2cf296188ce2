#include "title_text.h"

#include <cstring>

namespace {

// The length of the well-formed sequence at text (1 to 4), or 0 when it is
// ill-formed; `taken` is then the length of its maximal begun part.
size_t SequenceAt(const unsigned char* text, size_t& taken) {
  const unsigned char lead = text[0];
  taken = 1;
  if (lead < 0x80) return 1;
  // The allowed range of the second byte depends on the lead byte; the
  // others are 80..BF.
  size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (length == 0) return 0;
  unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  for (size_t at = 1; at < length; ++at) {
    if (text[at] < low || text[at] > high) return 0;
    low = 0x80;
    high = 0xBF;
    taken = at + 1;
  }
  return length;
}

}  // namespace

void RepairUtf8(const char* text, char* out, size_t size) {
  if (size == 0) return;
  static const char kReplacement[] = "\xEF\xBF\xBD";
  const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
  size_t used = 0;
  while (*at != '\0') {
    size_t taken = 0;
    const size_t length = SequenceAt(at, taken);
    const char* piece = length != 0 ? reinterpret_cast<const char*>(at) : kReplacement;
    const size_t pieceLength = length != 0 ? length : 3;
    if (used + pieceLength >= size) break;
    memcpy(out + used, piece, pieceLength);
    used += pieceLength;
    at += length != 0 ? length : taken;
  }
  out[used] = '\0';
}

void ShowControlsAsQuestionMarks(char* text) {
  for (; *text != '\0'; ++text) {
    const unsigned char byte = static_cast<unsigned char>(*text);
    if (byte < 0x20 || byte == 0x7F) *text = '?';
  }
}
