// The minimum time a page or status text stays in view before the run moves on.
#pragma once
#include <cstdint>

// Nothing in automatic mode. Without a page-change time yet, marks it now. Otherwise pumps
// the thread's messages and sleeps 50 ms at a time until the milliseconds have passed since
// the page-change time (or the clock went back), a WM_QUIT or WM_DESTROY was dispatched, or
// as many passes as the wait has milliseconds were made.
void WaitSincePageChange(uint32_t milliseconds);
