#include "foreground.h"

namespace {

// A hung foreground thread is left alone: attached to it, this thread's
// input would wait for it too. Nothing is asked again unless the attachment
// changed something.
void AttachAndAsk(HWND window) {
  HWND front = GetForegroundWindow();
  DWORD self = GetCurrentThreadId();
  DWORD theirs = front != nullptr && !IsHungAppWindow(front)
                     ? GetWindowThreadProcessId(front, nullptr)
                     : 0;
  if (theirs == 0 || theirs == self || !AttachThreadInput(self, theirs, TRUE)) return;
  SetForegroundWindow(window);
  BringWindowToTop(window);
  AttachThreadInput(self, theirs, FALSE);
}

// Down and up in one call, before the request: the foreground window still
// holds the input then, not the target.
void PressAltAndAsk(HWND window) {
  INPUT keys[2] = {};
  keys[0].type = INPUT_KEYBOARD;
  keys[0].ki.wVk = VK_MENU;
  keys[1] = keys[0];
  keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
  if (SendInput(2, keys, sizeof(INPUT)) != 2) return;
  SetForegroundWindow(window);
}

}  // namespace

void ForceForeground(HWND window, int step) {
  if (step == 0) AttachAndAsk(window);
  if (step == 1) PressAltAndAsk(window);
}

void ShowTarget(HWND window, int command, bool hung) {
  if (hung) {
    ShowWindowAsync(window, command);
  } else {
    ShowWindow(window, command);
  }
}

void RaiseTarget(HWND window, bool hung) {
  UINT flags = SWP_NOMOVE | SWP_NOSIZE;
  if (hung) flags |= SWP_ASYNCWINDOWPOS;
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
}
