// WaitSincePageChange over the page-change time of the status line.
#include "installer/page_wait.h"

#include "core/platform.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "ui/message_pump.h"

namespace {

// Keeps the current page in view by alternating message pumping with short sleeps until the tick
// clock shows that the wait is over.
constexpr DWORD kPassSleep = 50;

}  // namespace

void WaitSincePageChange(uint32_t milliseconds) {
  if (AutomaticMode) return;
  if (PageChangeTime == 0) {
    MarkPageTime();
    return;
  }
  for (uint32_t pass = 0; pass < milliseconds; ++pass) {
    if (PumpPendingMessages()) return;
    // The unsigned subtraction survives the tick counter's wrap: a mark of 0xFFFFFFF0 and a tick
    // of 0x10 give 32 ms.
    int32_t passed = static_cast<int32_t>(GetTickCount() - PageChangeTime);
    if (passed < 0 || static_cast<uint32_t>(passed) >= milliseconds) return;
    Sleep(kPassSleep);
  }
}
