#include "screen_capture.h"

#include <cstdint>
#include <cstdio>

#include "platform/virtual_screen.h"

namespace {

struct Span {
  int64_t left, top, right, bottom;
  bool Empty() const { return right <= left || bottom <= top; }
};

bool GetVirtualScreen(Span& screen) {
  RECT rect;
  if (!GetVirtualScreenRect(rect)) return false;
  screen = {rect.left, rect.top, rect.right, rect.bottom};
  return true;
}

Span Intersect(const Span& a, const Span& b) {
  return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right,
          a.bottom < b.bottom ? a.bottom : b.bottom};
}

// CAPTUREBLT takes layered windows (menus, tooltips, many programs' own
// windows) into the copy, which some Windows versions leave out without it.
constexpr DWORD kScreenCopy = SRCCOPY | CAPTUREBLT;

// Copies the area into the bitmap selected into memory. Only the part that
// lies on the screen is copied, to its matching place, and the rest is made
// black: some drivers return an all-black copy as soon as the source reaches
// past the screen, and a maximised window always does by its frame.
bool CopyScreenArea(HDC memory, HDC screen, const Span& area) {
  int width = static_cast<int>(area.right - area.left);
  int height = static_cast<int>(area.bottom - area.top);
  Span screenSpan;
  if (!GetVirtualScreen(screenSpan)) {
    return BitBlt(memory, 0, 0, width, height, screen, static_cast<int>(area.left),
                  static_cast<int>(area.top), kScreenCopy) != 0;
  }
  Span visible = Intersect(area, screenSpan);
  bool whole = !visible.Empty() && visible.left == area.left && visible.top == area.top &&
               visible.right == area.right && visible.bottom == area.bottom;
  if (!whole && !PatBlt(memory, 0, 0, width, height, BLACKNESS)) return false;
  if (visible.Empty()) return true;
  return BitBlt(memory, static_cast<int>(visible.left - area.left),
                static_cast<int>(visible.top - area.top),
                static_cast<int>(visible.right - visible.left),
                static_cast<int>(visible.bottom - visible.top), screen,
                static_cast<int>(visible.left), static_cast<int>(visible.top),
                kScreenCopy) != 0;
}

// Blackens the four strips between the window's rectangle and its frame,
// where they lie in the area: they show whatever is behind the window.
bool BlackenBorders(HDC memory, const Span& area, const HiddenBorders& borders) {
  const RECT& w = borders.window;
  const RECT& f = borders.frame;
  const Span strips[] = {{w.left, w.top, f.left, w.bottom},
                         {f.right, w.top, w.right, w.bottom},
                         {f.left, w.top, f.right, f.top},
                         {f.left, f.bottom, f.right, w.bottom}};
  bool done = true;
  for (const Span& strip : strips) {
    Span part = Intersect(strip, area);
    if (part.Empty()) continue;
    done = PatBlt(memory, static_cast<int>(part.left - area.left),
                  static_cast<int>(part.top - area.top), static_cast<int>(part.right - part.left),
                  static_cast<int>(part.bottom - part.top), BLACKNESS) != 0 && done;
  }
  return done;
}

bool IsDrawableSize(const Span& area) {
  int64_t width = area.right - area.left;
  int64_t height = area.bottom - area.top;
  return width > 0 && height > 0 && width <= INT32_MAX && height <= INT32_MAX;
}

void Say(CaptureErrors& errors, int number) {
  if (errors.said[number - 1]) return;
  errors.said[number - 1] = true;
  printf("Error %d ...", number);
}

}  // namespace

HBITMAP CaptureScreenArea(RECT area) {
  CaptureErrors errors;
  return CaptureScreenArea(area, errors);
}

HBITMAP CaptureScreenArea(RECT area, CaptureErrors& errors, const HiddenBorders* borders) {
  HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  Span span = {area.left, area.top, area.right, area.bottom};
  // An empty or inverted rectangle gets no bitmap: the graphics interface
  // would hand back a 1x1 monochrome one and a 1x1 file would be written.
  bool drawable = IsDrawableSize(span);
  HBITMAP made = nullptr;
  if (drawable) {
    made = CreateCompatibleBitmap(screen, static_cast<int>(span.right - span.left),
                                  static_cast<int>(span.bottom - span.top));
  }
  if (made == nullptr) Say(errors, 1);
  if (SelectObject(memory, made) == nullptr) Say(errors, 2);
  bool copied = drawable && CopyScreenArea(memory, screen, span);
  if (copied && borders != nullptr) copied = BlackenBorders(memory, span, *borders);
  if (drawable && !copied) Say(errors, 3);
  // The bitmap is not selected back out first: deleting the context frees
  // the selection, and the conversion needs it selected nowhere.
  DeleteDC(screen);
  DeleteDC(memory);
  return made;
}
