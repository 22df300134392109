// Display monitors: the monitor list, the monitor of a rectangle, work-area offsets and the fixed logical resolution.
#pragma once
#include <cstdint>

#include "core/geometry.h"
#include "core/platform.h"
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

struct DisplayMonitor {
  HMONITOR handle = nullptr;
  Rect monitor;
  Rect workArea;
  uint32_t flags = 0;
  String deviceName;
  int32_t extra[6] = {0, 0, 0, 0, 0, 0};
};

VQ_ELEMENT_TYPE_NAME(DisplayMonitor, "struct DisplayMonitor")

// The process's monitors. This program never fills the list, so every lookup in it finds none.
PtrVector<DisplayMonitor>& DisplayMonitors();

// The list's entry, or null.
DisplayMonitor* GetMonitor(int index);
// 0 for a rectangle that is not normalised; otherwise the index of the monitor that shares
// the largest area with it, or when none does, of the one whose centre is nearest to its
// centre; -1 with no monitors.
int FindMonitorForRect(const Rect& r);
DisplayMonitor* MonitorForRect(const Rect& r);
// Where the work area of the rectangle's monitor begins within the monitor: of the list's
// monitor, else of the system's monitor that holds the rectangle; 0, 0 without either.
// Window placements are in work-area coordinates by this offset.
Point WorkAreaOffset(const Rect& r);

// Dots per inch of the logical resolution, never changed.
constexpr int kLogicalDpi = 120;
// Inches x 120, halves rounded away from zero.
int LogicalDpiScale(double inches);
