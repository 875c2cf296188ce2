#include "console.h"

#include <cstdio>

#include "platform/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

// The user's code page while the program's is in use; 0 otherwise. Read and
// cleared by RestoreConsoleCodePage, possibly on the Ctrl+C handler's thread.
volatile UINT g_replaced = 0;

// The C runtime's text mode hands a console its bytes through the runtime's
// own single-byte locale (Wine), or one at a time, either way breaking UTF-8
// characters apart. In binary mode with a large buffer of its own the
// console gets whole lines, which it decodes in its output code page; a bare
// line feed starts a new line there. Standard output that is not a console
// keeps text mode and its CR LF line ends.
void WholeLinesToTheConsole() {
#ifdef _WIN32
  static char buffer[1 << 16];
  if (!_isatty(_fileno(stdout))) return;
  fflush(stdout);
  _setmode(_fileno(stdout), _O_BINARY);
  setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
#endif
}

}  // namespace

bool UseProgramCodePage() {
  UINT console = GetConsoleOutputCP();
  UINT program = GetACP();
  if (console == 0 || program == 0) return false;
  if (console != program) {
    if (!SetConsoleOutputCP(program)) return false;
    g_replaced = console;
  }
  if (program == CP_UTF8) WholeLinesToTheConsole();
  return g_replaced != 0;
}

void RestoreConsoleCodePage() {
  UINT replaced = g_replaced;
  g_replaced = 0;
  if (replaced != 0) SetConsoleOutputCP(replaced);
}
