// gate: lets a command in a console window go on only once that console is
// the foreground window, so pixnab.exe started after it sees its own console
// in front, as a user who has just typed the command does. Wine's console
// window is not reliably in front without it.
//   gate [file]   waits up to 10 s; exit code 0 once the console is in front,
//                 1 on time-out. The file, if given, gets "console=<handle>".
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
  HWND console = GetConsoleWindow();
  if (!console) return 2;
  bool inFront = false;
  for (int attempt = 0; attempt < 1000 && !inFront; ++attempt) {
    if (attempt % 50 == 0) SetForegroundWindow(console);
    inFront = GetForegroundWindow() == console;
    if (!inFront) Sleep(10);
  }
  if (argc > 1) {
    FILE* file = fopen(argv[1], "w");
    if (file) {
      fprintf(file, "console=%d\n", static_cast<int>(reinterpret_cast<INT_PTR>(console)));
      fclose(file);
    }
  }
  return inFront ? 0 : 1;
}
