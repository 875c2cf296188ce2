#include "dwm.h"

namespace {

using DwmGetWindowAttributeCall = decltype(&DwmGetWindowAttribute);

// Loaded once and kept: GetModuleHandleA finds it from then on.
DwmGetWindowAttributeCall FindDwmCall() {
  HMODULE dwm = GetModuleHandleA("dwmapi.dll");
  if (dwm == nullptr) dwm = LoadLibraryExA("dwmapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (dwm == nullptr) return nullptr;
  FARPROC call = GetProcAddress(dwm, "DwmGetWindowAttribute");
  // Through void (*)(), which converts to every function type.
  return reinterpret_cast<DwmGetWindowAttributeCall>(reinterpret_cast<void (*)()>(call));
}

bool GetAttribute(HWND window, DWORD attribute, void* value, DWORD size) {
  DwmGetWindowAttributeCall get = FindDwmCall();
  return get != nullptr && get(window, attribute, value, size) == S_OK;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom && inner.left < inner.right && inner.top < inner.bottom;
}

}  // namespace

// Anything but a non-empty part of the rectangle is no frame to trust: the
// picture never loses more than the invisible borders.
bool VisibleFrame(HWND window, const RECT& rect, RECT& frame) {
  if (!GetAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame)) return false;
  return Inside(frame, rect) && (frame.left != rect.left || frame.top != rect.top ||
                                 frame.right != rect.right || frame.bottom != rect.bottom);
}

bool IsCloaked(HWND window) {
  DWORD cloaked = 0;
  return GetAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked) && cloaked != 0;
}
