#include "sight_notices.h"

#include "messages.h"
#include "windows/sight.h"

namespace {

struct Limit {
  bool DesktopLimits::*hides;
  unsigned stops;     // what it leaves undone
  unsigned informs;   // what it only tells about
  Notice notice;
};

constexpr Limit kLimits[] = {
    {&DesktopLimits::noCapture, kNeedsScreen, 0, Notice::kNoCapture},
    {&DesktopLimits::xwaylandOnly, kNeedsDesktop, kNeedsList, Notice::kXWaylandOnly},
    {&DesktopLimits::noWindowList, 0, kNeedsWindows, Notice::kNoWindowList},
    {&DesktopLimits::noRectangles, kNeedsPlaces, 0, Notice::kNoPlaces},
    {&DesktopLimits::noWindowPictures, kNeedsWindowPicture, 0, Notice::kNoPlaces},
    {&DesktopLimits::noActivation, kNeedsFront, 0, Notice::kNoActivation},
    {&DesktopLimits::screenRefused, kNeedsScreen, 0, Notice::kScreenRefused},
    {&DesktopLimits::noPicture, kNeedsScreen, 0, Notice::kNoPicture},
};

}  // namespace

bool FaceLimits(unsigned needs, HWND window) {
  DesktopLimits limits = DesktopSight(window);
  bool possible = true;
  for (const Limit& limit : kLimits) {
    if (!(limits.*limit.hides) || (needs & (limit.stops | limit.informs)) == 0) continue;
    PrintNotice(limit.notice);
    if ((needs & limit.stops) != 0) possible = false;
  }
  return possible;
}
