// The monitor list and the monitor lookups of window placement.
#include "ui/monitors.h"

#include "core/arithmetic.h"
#include "core/init_order.h"

namespace {

__attribute__((init_priority(VQ_INIT_UI))) PtrVector<DisplayMonitor> display_monitors;

Point Centre(const Rect& r) {
  return Point{static_cast<int32_t>((int64_t{r.left} + r.right) / 2),
               static_cast<int32_t>((int64_t{r.top} + r.bottom) / 2)};
}

int NearestCentre(const Rect& r) {
  Point centre = Centre(r);
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < display_monitors.count; i++) {
    double distance = Centre(display_monitors.At(i).monitor).DistanceSquared(centre);
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

// Nothing in this program fills the list, yet a taskbar at the left or top edge moves the work
// area, and window placements are in its coordinates: the system's monitor of the rectangle
// then gives the offset.
Point SystemWorkAreaOffset(const Rect& r) {
  RECT rect = {r.left, r.top, r.right + 1, r.bottom + 1};
  MONITORINFO info = {};
  info.cbSize = sizeof info;
  HMONITOR monitor = MonitorFromRect(&rect, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) return Point();
  return Point{info.rcWork.left - info.rcMonitor.left, info.rcWork.top - info.rcMonitor.top};
}

}  // namespace

PtrVector<DisplayMonitor>& DisplayMonitors() { return display_monitors; }

DisplayMonitor* GetMonitor(int index) { return display_monitors.TryAt(index); }

int FindMonitorForRect(const Rect& r) {
  if (!r.IsNormalised()) return 0;
  int best = -1;
  int32_t bestArea = 0;
  for (int i = 0; i < display_monitors.count; i++) {
    int32_t area = r.IntersectArea(display_monitors.At(i).monitor);
    if (area > bestArea) {
      best = i;
      bestArea = area;
    }
  }
  return best >= 0 ? best : NearestCentre(r);
}

DisplayMonitor* MonitorForRect(const Rect& r) { return GetMonitor(FindMonitorForRect(r)); }

Point WorkAreaOffset(const Rect& r) {
  const DisplayMonitor* monitor = MonitorForRect(r);
  if (monitor != nullptr) {
    return Point{monitor->workArea.left - monitor->monitor.left, monitor->workArea.top - monitor->monitor.top};
  }
  return SystemWorkAreaOffset(r);
}

int LogicalDpiScale(double inches) { return RoundToInt(inches * kLogicalDpi); }
