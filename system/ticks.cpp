// Tick counts, durations as text, pauses and the tick share of the random seed.
#include "system/ticks.h"

#include "core/platform.h"
#include "core/random.h"

namespace {

// Measures and words spans of milliseconds, using the largest fitting unit and the whole remainder
// in the next one down.
constexpr int64_t kSecond = 1000;
constexpr int64_t kMinute = 60 * kSecond;
constexpr int64_t kHour = 60 * kMinute;
constexpr int64_t kDay = 24 * kHour;

// Zero takes the plural, as in "0 milliseconds".
const char* PluralS(int64_t n) { return n == 1 ? "" : "s"; }

}  // namespace

uint32_t TickDistance(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

uint32_t TicksSince(uint32_t tick) { return TickDistance(tick, GetTickCount()); }

String FormatDurationMs(int64_t ms) {
  if (ms < kSecond) return String::FromFormatA("%I64d millisecond%s", ms, PluralS(ms));
  // Fractions of a second are shown up to 100 seconds: 90,000 gives "90.0 seconds", while 100,000
  // gives "1 minute, 40 seconds".
  if (ms < 100 * kSecond) return String::FromFormatA("%.1f seconds", static_cast<double>(ms) / kSecond);
  if (ms < kHour) {
    int64_t minutes = ms / kMinute;
    // Both numbers are cut, not rounded: 125,999 is 2 minutes with 5,999 left over, which gives 5
    // seconds.
    return String::FromFormatA("%I64d minute%s, %I64d seconds", minutes, PluralS(minutes), ms % kMinute / kSecond);
  }
  if (ms < kDay) {
    int64_t hours = ms / kHour;
    return String::FromFormatA("%I64d hour%s, %I64d minutes", hours, PluralS(hours), ms % kHour / kMinute);
  }
  int64_t days = ms / kDay;
  return String::FromFormatA("%I64d day%s, %I64d hours", days, PluralS(days), ms % kDay / kHour);
}

void SleepMs(uint32_t milliseconds) { Sleep(milliseconds); }

void MixTicksIntoRandomSeed() { SetRandomSeed(GetRandomState() + GetTickCount()); }
