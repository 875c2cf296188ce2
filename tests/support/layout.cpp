/*
 * Builds window descriptions and cuts text into lines.
 */
#include "layout.h"

#include <cstdio>
#include <sstream>

namespace support {

std::string WindowLayout(const std::string& title, const Box& box, uint32_t rgb,
                         const std::string& extra) {
  // Four 11-character numbers, eight hex digits and 19 fixed characters make 71, so nothing is
  // cut.
  char fields[96];
  snprintf(fields, sizeof fields, ";x=%d;y=%d;w=%d;h=%d;color=%06x", box.x, box.y, box.w, box.h,
           static_cast<unsigned>(rgb));
  return "title=" + title + fields + extra;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // "a\n\nb\n" gives "a", "" and "b": a final LF adds no empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace support
