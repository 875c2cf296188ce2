#include "console.h"

#include "platform/platform.h"

namespace {

// The user's code page while the program's is in use; 0 otherwise. Read and
// cleared by RestoreConsoleCodePage, possibly on the Ctrl+C handler's thread.
volatile UINT g_replaced = 0;

}  // namespace

void UseProgramCodePage() {
  UINT console = GetConsoleOutputCP();
  UINT program = GetACP();
  if (console == 0 || program == 0 || console == program) return;
  if (SetConsoleOutputCP(program)) g_replaced = console;
}

void RestoreConsoleCodePage() {
  UINT replaced = g_replaced;
  g_replaced = 0;
  if (replaced != 0) SetConsoleOutputCP(replaced);
}
