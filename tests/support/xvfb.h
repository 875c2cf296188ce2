// An Xvfb server of the test's own, on a display number that Xvfb picks
// itself (-displayfd): no guessing at free numbers, no race with another
// server starting at the same moment.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace support {

struct XServer {
  pid_t pid = -1;
  std::string display;  // ":N"
};

// Starts `Xvfb -displayfd ... -screen 0 <screen> -nolisten tcp -noreset`
// and the `extra` options, its output into `log`, and waits until it
// accepts connections. False (and no server left running) when it does not
// within `seconds`. The server ends with the calling process unless
// `outlive` is set. A `wrapper` command (as "unshare --ipc") runs Xvfb; it
// must exec it in the same process.
bool StartXvfb(const std::string& screen, const std::string& log, XServer& server,
               double seconds = 20, const std::vector<std::string>& extra = {},
               bool outlive = false, const std::vector<std::string>& wrapper = {});
// The display number an X server started with -displayfd writes to `fd`,
// up to its newline; "" when the pipe ends first or `seconds` pass.
std::string ReadDisplayNumber(int fd, double seconds);
// Ends the server and waits for it.
void StopXvfb(XServer& server);

}  // namespace support
