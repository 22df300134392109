// Tick counts, durations as text, pauses and the tick share of the random seed.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// The absolute difference of two 32-bit tick counts.
uint32_t TickDistance(uint32_t a, uint32_t b);
// TickDistance (tick, GetTickCount ()).
uint32_t TicksSince(uint32_t tick);
// "1 millisecond", "250 milliseconds", "90.0 seconds", "2 minutes, 5 seconds",
// "1 hour, 0 minutes", "3 days, 4 hours".
String FormatDurationMs(int64_t milliseconds);
void SleepMs(uint32_t milliseconds);
// Adds GetTickCount to the random generator's state (a 64-bit sum) and seeds it with that.
void MixTicksIntoRandomSeed();
