// What a whole run may leave behind, as the fuzz target (fuzz/) and the
// failure-injection tests check it after every run: its output is exactly
// one message, one action's text or one capture run's lines, every file in
// the folder is a complete image, and no GDI object or file handle stays
// but one whose release was made to fail.
//
// Free of GoogleTest, so that both can use it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "bmp.h"
#include "pixnab_version.h"

namespace rules {

enum class Outcome { kUnknown, kMessage, kHelp, kExamples, kList, kReport, kCapture };

struct Printed {
  Outcome outcome = Outcome::kUnknown;
  std::string message;      // kMessage: the message text, without its argument
  bool banner = false;      // kCapture: the two lines of a run without arguments
  bool timer = false;       // kCapture: the timer line
  int errors = 0;           // kCapture: "Error n ..." pieces
  bool windowGone = false;  // kCapture: ended by "Window no longer exists..."
};

// "\n%s\n"
constexpr const char* kPlainMessages[] = {
    "Invalid switch...",
    "Invalid number of switches...",
    "Only one ID or searchstring is allowed!",
    "No valid ID...",
    "Invalid number of coordinates...",
    "Invalid given parameters...",
    "Invalid number of given strings...",
};
// "\n%s'%s'\n"
constexpr const char* kQuotedMessages[] = {
    "Parameter expected after ",
    "No switch allowed after ",
    "Another coordinate expected after ",
    "Fileformat is not supported: ",
    "Filename is too long: ",
    "Can't find unique window matches with ",
};
constexpr const char* kNumberMessage = "A number (of seconds) needed after ";
constexpr const char* kBannerLines = "Pixnab v" PIXNAB_VERSION "\nUse '-?' for more info\n";
constexpr const char* kTimerLine = "\nHit <Ctrl>+C or <Strg>+C to stop...\n";
constexpr const char* kWindowGoneLine = "\nWindow no longer exists...\n";

// Reads the text at `at` and moves past it; false (and `at` unchanged) when
// it is not there.
inline bool Take(const std::string& out, size_t& at, const std::string& text) {
  if (out.compare(at, text.size(), text) != 0) return false;
  at += text.size();
  return true;
}

inline bool TakeNumber(const std::string& out, size_t& at) {
  size_t start = at;
  if (at < out.size() && out[at] == '-') ++at;
  size_t digits = at;
  while (at < out.size() && out[at] >= '0' && out[at] <= '9') ++at;
  if (at == digits) at = start;
  return at != start;
}

// Up to the end of the line, which must end in `tail` then '\n'.
inline bool TakeLineEndingIn(const std::string& out, size_t& at, const std::string& tail) {
  size_t end = out.find('\n', at);
  if (end == std::string::npos || end - at < tail.size() ||
      out.compare(end - tail.size(), tail.size(), tail) != 0) {
    return false;
  }
  at = end + 1;
  return true;
}

inline bool IsMessage(const std::string& out, Printed& printed) {
  for (const char* message : kPlainMessages) {
    if (out == std::string("\n") + message + "\n") {
      printed.message = message;
      return true;
    }
  }
  for (const char* message : kQuotedMessages) {
    size_t at = 0;
    if (Take(out, at, std::string("\n") + message + "'") && TakeLineEndingIn(out, at, "'") &&
        at == out.size()) {
      printed.message = message;
      return true;
    }
  }
  if (out == std::string("\n") + kNumberMessage + "-t\n" ||
      out == std::string("\n") + kNumberMessage + "-time\n") {
    printed.message = kNumberMessage;
    return true;
  }
  return false;
}

// A title's row up to its line's end: text only, no control character (a
// title's own are shown as '?'), so that a row is always one line.
inline bool TakeTitleRow(const std::string& out, size_t& at) {
  size_t end = out.find('\n', at);
  if (end == std::string::npos) return false;
  for (size_t n = at; n < end; ++n) {
    const unsigned char byte = static_cast<unsigned char>(out[n]);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  at = end + 1;
  return true;
}

// The window list: heading, one line per window, footer.
inline bool IsList(const std::string& out) {
  size_t at = 0;
  if (!Take(out, at, "\nList of all available windows:\n") &&
      !(Take(out, at, "\nList of windows matches with '") && TakeLineEndingIn(out, at, "':"))) {
    return false;
  }
  if (!Take(out, at, "\n WinID\t\t\tWindowname\n") ||
      !Take(out, at, std::string(60, '-') + "\n")) {
    return false;
  }
  const std::string footer = "\n(*) screenshot is only possible with WinID\n";
  while (out.compare(at, std::string::npos, footer) != 0) {
    if (!TakeNumber(out, at) || !Take(out, at, "\t") || !TakeTitleRow(out, at)) {
      return false;
    }
  }
  return true;
}

// The geometry report of "-i".
inline bool IsReport(const std::string& out) {
  if (out == "\nWindow is minimized (TASKBAR)\n") return true;
  size_t at = 0;
  return Take(out, at, "\nLeft-Top Coordinates: ") && TakeNumber(out, at) &&
         Take(out, at, ", ") && TakeNumber(out, at) && Take(out, at, "\nWidth : ") &&
         TakeNumber(out, at) && Take(out, at, "\nHeight: ") && TakeNumber(out, at) &&
         Take(out, at, "\n") && at == out.size();
}

// The capture run's lines, also of one cut short by Ctrl+C: the banner (no
// arguments), the timer line, the capture's error pieces, and the message of
// a target that has gone away. Also "" (a capture that went well, or "-s").
inline bool IsCapture(const std::string& out, Printed& printed) {
  size_t at = 0;
  printed.banner = Take(out, at, kBannerLines);
  printed.timer = Take(out, at, kTimerLine);
  while (Take(out, at, "Error 1 ...") || Take(out, at, "Error 2 ...") ||
         Take(out, at, "Error 3 ...")) {
    ++printed.errors;
  }
  printed.windowGone = Take(out, at, kWindowGoneLine);
  return at == out.size();
}

// `help` and `examples` are the exact texts of "-h" and "-e".
inline Printed Classify(const std::string& out, const std::string& help,
                        const std::string& examples) {
  Printed printed;
  if (IsMessage(out, printed)) {
    printed.outcome = Outcome::kMessage;
  } else if (out == help) {
    printed.outcome = Outcome::kHelp;
  } else if (out == examples) {
    printed.outcome = Outcome::kExamples;
  } else if (IsList(out)) {
    printed.outcome = Outcome::kList;
  } else if (IsReport(out)) {
    printed.outcome = Outcome::kReport;
  } else if (IsCapture(out, printed)) {
    printed.outcome = Outcome::kCapture;
  }
  return printed;
}

inline bool EndsWith(const std::string& text, const char* tail) {
  size_t n = strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

// "" when the file is a complete BMP or JPEG file whose name says so, else
// what is wrong with it.
inline std::string ImageFileProblem(const std::string& name, const std::string& bytes) {
  if (EndsWith(name, ".tmp")) return "a temporary file was left";
  if (EndsWith(name, ".jpg") || EndsWith(name, ".jpeg")) {
    bool whole = bytes.size() >= 4 && bytes.compare(0, 3, "\xFF\xD8\xFF") == 0 &&
                 bytes.compare(bytes.size() - 2, 2, "\xFF\xD9") == 0;
    return whole ? "" : "not a complete JPEG file";
  }
  if (!EndsWith(name, ".bmp")) return "not an image file name";
  if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return "not a BMP file";
  using support::Le16;
  using support::Le32;
  const uint32_t bits = Le16(bytes, 28);
  const uint32_t entries = Le32(bytes, 46);
  const int32_t width = static_cast<int32_t>(Le32(bytes, 18));
  const int32_t height = static_cast<int32_t>(Le32(bytes, 22));
  if ((bits != 1 && bits != 4 && bits != 8 && bits != 24) ||
      entries != (bits == 24 ? 0u : 1u << bits) || width <= 0 || height <= 0) {
    return "BMP header has a wrong depth, colour table or size";
  }
  const uint64_t rowSize = (uint64_t{bits} * static_cast<uint32_t>(width) + 31) / 32 * 4;
  const uint64_t pixels = rowSize * static_cast<uint32_t>(height);
  const uint64_t offBits = 54 + 4 * uint64_t{entries};
  if (Le32(bytes, 10) != offBits || Le32(bytes, 34) != pixels ||
      Le32(bytes, 2) != offBits + pixels || bytes.size() != offBits + pixels) {
    return "BMP file is not as long as its header says";
  }
  return "";
}

// The objects a run left, from the fake desktop's ledger.
struct Ledger {
  int deviceContexts = 0;
  int bitmaps = 0;
  int openFiles = 0;
};

// "" when the run left only what its failing call explains, else what
// stayed. A release call made to fail keeps its object alive (every one of
// them when `everyCall` fails, else one), and a memory context kept so keeps
// its selected bitmap; nothing else may stay, and no file stays open.
inline std::string LedgerProblem(const Ledger& left, const std::string& failedCall,
                                 bool everyCall) {
  const int kept = everyCall ? INT32_MAX : 1;
  const bool contextKept = failedCall == "DeleteDC" || failedCall == "ReleaseDC";
  const bool bitmapKept = failedCall == "DeleteObject" || failedCall == "DeleteDC";
  if (left.deviceContexts > (contextKept ? kept : 0)) {
    return "device contexts left: " + std::to_string(left.deviceContexts);
  }
  if (left.bitmaps > (bitmapKept ? kept : 0)) return "bitmaps left: " + std::to_string(left.bitmaps);
  if (left.openFiles != 0) return "file handles left open";
  return "";
}

}  // namespace rules
