// The window layouts of the end-to-end helpers (testwin under Wine, xtestwin
// on X): one argument a window, "title=A;x=10;y=20;w=200;h=100;color=ff0000"
// and flags such as ";minimized", and the split of a program's output into
// lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace support {

struct Box {
  int x, y, w, h;
};

// The layout of a window at (x, y), w x h pixels, filled with the colour
// rgb (0xRRGGBB); extra holds more fields or flags.
std::string WindowLayout(const std::string& title, const Box& box, uint32_t rgb,
                         const std::string& extra = "");

// The lines of a text, without their LF.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace support
