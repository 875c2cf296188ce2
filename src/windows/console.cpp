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
// keeps text mode and its CR LF line ends. Standard error takes the same
// path; its lines are flushed one by one.
#ifdef _WIN32
void WholeLinesToTheConsole(FILE* stream, char* buffer, size_t size) {
  if (!_isatty(_fileno(stream))) return;
  fflush(stream);
  _setmode(_fileno(stream), _O_BINARY);
  setvbuf(stream, buffer, _IOFBF, size);
}
#endif

void WholeLinesToTheConsole() {
#ifdef _WIN32
  static char output[1 << 16];
  static char errors[1 << 12];
  WholeLinesToTheConsole(stdout, output, sizeof output);
  WholeLinesToTheConsole(stderr, errors, sizeof errors);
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
