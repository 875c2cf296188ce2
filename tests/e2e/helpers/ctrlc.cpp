// ctrlc: presses Ctrl+C in the console it runs in, as a user would, and
// notes the console's output code page before and after, for the end-to-end
// tests of what a program gives back when Ctrl+C ends it.
//   ctrlc <ms> <file>   waits ms, writes "during=<code page>", sends
//                       CTRL_C_EVENT to every process of the console (it
//                       ignores the event itself), waits 1 s and writes
//                       "after=<code page>". Exit code 0, 1 when the event
//                       could not be sent, 2 for bad arguments.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* file = fopen(argv[2], "wb");
  if (!file) return 2;
  SetConsoleCtrlHandler(nullptr, TRUE);
  Sleep(static_cast<DWORD>(atoi(argv[1])));
  fprintf(file, "during=%u\n", GetConsoleOutputCP());
  fflush(file);
  BOOL sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  Sleep(1000);
  fprintf(file, "after=%u\n", GetConsoleOutputCP());
  fclose(file);
  return sent ? 0 : 1;
}
