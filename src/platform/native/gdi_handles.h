// What the GDI calls of both native backends keep alike: a DC's or a
// bitmap's handle is the object's own address, checked against the live ones
// before use, so a handle made up or already deleted finds nothing; and a
// copy into a bitmap is clipped to it the same way.
#pragma once

#include <strings.h>

#include <set>

#include "../platform.h"

namespace native {

template <typename Object>
class LiveHandles {
 public:
  Object* Find(const void* handle) const {
    return live_.count(handle) != 0 ? static_cast<Object*>(const_cast<void*>(handle)) : nullptr;
  }
  // Takes the object into the live ones; its address is its handle.
  template <typename Handle>
  Handle Add(Object* object) {
    live_.insert(object);
    return reinterpret_cast<Handle>(object);
  }
  // Takes the object out of the live ones; freeing it is the caller's.
  void Forget(const Object* object) { live_.erase(object); }
  // Forgets and deletes the object of a live handle; false for another.
  bool Delete(const void* handle) {
    Object* object = Find(handle);
    if (object == nullptr) return false;
    Forget(object);
    delete object;
    return true;
  }
  template <typename Test>
  bool Any(Test test) const {
    for (const void* handle : live_) {
      if (test(*static_cast<const Object*>(handle))) return true;
    }
    return false;
  }

 private:
  std::set<const void*> live_;
};

// Clips a copy of cx x cy pixels at (x, y) in a width x height bitmap,
// moving the source corner (x1, y1) along; false when nothing is left.
inline bool ClipToBitmap(int width, int height, int& x, int& y, int& cx, int& cy, int& x1,
                         int& y1) {
  if (x < 0) cx += x, x1 -= x, x = 0;
  if (y < 0) cy += y, y1 -= y, y = 0;
  if (cx > width - x) cx = width - x;
  if (cy > height - y) cy = height - y;
  return cx > 0 && cy > 0;
}

// CreateDCA's driver for the screen: "DISPLAY", in any case, as on Windows.
inline bool IsDisplayDriver(LPCSTR driver) {
  return driver != nullptr && strcasecmp(driver, "DISPLAY") == 0;
}

// SelectObject's swap: the bitmap goes into the DC's slot, and what was
// there comes back, the stock bitmap while none was selected, as on Windows.
template <typename Bitmap>
HGDIOBJ SwapSelected(Bitmap*& selected, Bitmap* bitmap, Bitmap& stock) {
  Bitmap* before = selected != nullptr ? selected : &stock;
  selected = bitmap;
  return static_cast<HGDIOBJ>(before);
}

}  // namespace native
