// ctrlc: presses Ctrl+C in the console it runs in, as a user would, and
// notes the console's output code page before and after, for the end-to-end
// tests of what a program gives back when Ctrl+C ends it.
//   ctrlc <ready> <file>   waits (up to 15 s) until the file <ready> is there
//                          (the program has got going), writes
//                          "during=<code page>", sends CTRL_C_EVENT to every
//                          process of the console (it ignores the event
//                          itself), waits (up to 5 s) until the code page is
//                          another one and writes "after=<code page>". Exit
//                          code 0, 1 when the event could not be sent, 2 for
//                          bad arguments.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* file = fopen(argv[2], "wb");
  if (!file) return 2;
  SetConsoleCtrlHandler(nullptr, TRUE);
  for (int waited = 0; waited < 15000 && GetFileAttributesA(argv[1]) == INVALID_FILE_ATTRIBUTES;
       waited += 20) {
    Sleep(20);
  }
  const UINT during = GetConsoleOutputCP();
  fprintf(file, "during=%u\n", during);
  fflush(file);
  BOOL sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  for (int waited = 0; waited < 5000 && GetConsoleOutputCP() == during; waited += 20) Sleep(20);
  fprintf(file, "after=%u\n", GetConsoleOutputCP());
  fclose(file);
  return sent ? 0 : 1;
}
