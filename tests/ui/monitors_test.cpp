// The monitor of a rectangle, work-area offsets, the logical resolution, and the fatal boxes the GUI module installs.
#include "ui/monitors.h"

#include "core/fatal.h"
#include "tests/support/child_process.h"
#include "ui/gui_module.h"

#include <gtest/gtest.h>

namespace {

Rect MakeRect(int l, int t, int r, int b) {
  Rect rect;
  rect.Set(l, t, r, b);
  return rect;
}

// Two monitors side by side, the right one with a work area that starts below a bar.
class MonitorList : public ::testing::Test {
protected:
  void SetUp() override {
    DisplayMonitor* left = new DisplayMonitor();
    left->monitor = MakeRect(0, 0, 1023, 767);
    left->workArea = MakeRect(0, 0, 1023, 727);
    DisplayMonitors().AddOwned(left);
    DisplayMonitor* right = new DisplayMonitor();
    right->monitor = MakeRect(1024, 0, 2943, 1079);
    right->workArea = MakeRect(1064, 30, 2943, 1079);
    right->deviceName = String("\\\\.\\DISPLAY2");
    DisplayMonitors().AddOwned(right);
  }
  void TearDown() override { DisplayMonitors().Clear(); }
};

TEST_F(MonitorList, TheLargestSharedAreaOrTheNearestCentre) {
  struct Row {
    Rect rect;
    int index;
  } rows[] = {
      // More of the second one on the right monitor; the fourth and fifth on neither, so the
      // nearer centre; the last two not normalised.
      {MakeRect(100, 100, 200, 200), 0},     {MakeRect(1000, 100, 1200, 200), 1}, {MakeRect(900, 100, 1050, 200), 0},
      {MakeRect(3000, 2000, 3100, 2100), 1}, {MakeRect(-500, -500, -400, -400), 0},
      {MakeRect(200, 100, 100, 200), 0},     {MakeRect(1500, 100, 1600, 50), 0},
  };
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    EXPECT_EQ(FindMonitorForRect(rows[i].rect), rows[i].index) << i;
    EXPECT_EQ(MonitorForRect(rows[i].rect), GetMonitor(rows[i].index)) << i;
  }
  Point offset = WorkAreaOffset(MakeRect(1500, 100, 1600, 200));
  EXPECT_EQ(offset.x, 40);
  EXPECT_EQ(offset.y, 30);
  EXPECT_EQ(GetMonitor(2), nullptr);
  EXPECT_EQ(GetMonitor(-1), nullptr);
  DisplayMonitor copy = *GetMonitor(1);
  EXPECT_STREQ(copy.deviceName.TextA(), "\\\\.\\DISPLAY2");
  EXPECT_EQ(copy.workArea.left, 1064);
}

TEST(Monitors, WithoutMonitorsNothingIsFound) {
  ASSERT_EQ(DisplayMonitors().count, 0);
  EXPECT_EQ(FindMonitorForRect(MakeRect(0, 0, 10, 10)), -1);
  EXPECT_EQ(MonitorForRect(MakeRect(0, 0, 10, 10)), nullptr);
  Point offset = WorkAreaOffset(MakeRect(0, 0, 10, 10));
  EXPECT_EQ(offset.x, 0);
  EXPECT_EQ(offset.y, 0);
}

TEST(LogicalDpiScale, RoundsHalvesAwayFromZero) {
  struct Row {
    double inches;
    int dots;
  } rows[] = {{1.0, 120}, {0.5, 60}, {1.0 / 240, 1}, {-1.0 / 240, -1}, {0.2, 24}, {0.0, 0}, {2.5, 300}};
  for (size_t i = 0; i < sizeof rows / sizeof rows[0]; i++)
    EXPECT_EQ(LogicalDpiScale(rows[i].inches), rows[i].dots) << i;
}

void NarrowBox(const char* text) { RecordFatalText(text); }
void WideBox(const wchar_t* text) { RecordFatalTextW(text); }

TEST(GuiModule, FatalBoxesGivenAfterStartUpAreInstalledAtOnce) {
  if (InChildCase()) {
    SetFatalMessageBoxes(NarrowBox, WideBox);
    FatalErrorW(L"wide fatal text");
  }
  ChildOutcome outcome = RunCaseInChild(ChildHandler::None);
  ASSERT_TRUE(outcome.started);
  EXPECT_EQ(outcome.exitCode, kFatalExitCode);
  EXPECT_EQ(outcome.handlerKind, 'W');
  EXPECT_EQ(outcome.fatalTextW, L"wide fatal text");
  EXPECT_EQ(outcome.handlerCalls, 1);
}

}  // namespace
