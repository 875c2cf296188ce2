// place: moves another program's window and gives it the input, so that the
// end-to-end tests can put real programs (notepad, regedit, winefile) where
// they need them, one over another.
//   place <id> [x y w h]   moves and sizes the window when a rectangle is
//                          given, then makes it the foreground window, raises
//                          it and waits up to 5 s until it is in front and has
//                          been painted. Exit code 0 once it is, 1 on
//                          time-out, 2 for a bad argument.
//   place <id> minimize    minimises the window and waits until it is.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3 && argc != 6) return 2;
  HWND window = reinterpret_cast<HWND>(static_cast<INT_PTR>(atoi(argv[1])));
  if (!IsWindow(window)) return 2;
  if (argc == 3) {
    ShowWindow(window, SW_MINIMIZE);
    for (int attempt = 0; attempt < 500 && !IsIconic(window); ++attempt) Sleep(10);
    Sleep(300);  // the window manager's animation
    return IsIconic(window) ? 0 : 1;
  }
  if (argc == 6) {
    SetWindowPos(window, nullptr, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  bool inFront = false;
  for (int attempt = 0; attempt < 500 && !inFront; ++attempt) {
    if (attempt % 50 == 0) {
      SetForegroundWindow(window);
      SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    inFront = GetForegroundWindow() == window;
    if (!inFront) Sleep(10);
  }
  // Long enough for the window to paint and for the display to show it.
  Sleep(300);
  return inFront ? 0 : 1;
}
