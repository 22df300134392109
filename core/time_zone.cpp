// DateTime's time zones: the offset from UTC now and on a given date, and the conversions.
#include "core/date_time.h"

#include "core/entry_points.h"

namespace {

using TimeZoneForYearFunction = BOOL(WINAPI*)(USHORT, PDYNAMIC_TIME_ZONE_INFORMATION, LPTIME_ZONE_INFORMATION);

// Windows Vista and later; bound on first use.
void* time_zone_for_year = nullptr;
bool time_zone_for_year_looked_up = false;
const EntryPoint kTimeZoneEntryPoints[] = {{"GetTimeZoneInformationForYear", &time_zone_for_year, true}};

bool GetZoneRulesForYear(int year, TIME_ZONE_INFORMATION& zone) {
  if (!time_zone_for_year_looked_up) BindTimeZoneForYear();
  if (time_zone_for_year == nullptr) return false;
  auto function = reinterpret_cast<TimeZoneForYearFunction>(time_zone_for_year);
  return function(static_cast<USHORT>(year), nullptr, &zone) != FALSE;
}

bool IsWeekOfMonthRule(const SYSTEMTIME& rule) { return rule.wDay >= 1 && rule.wDay <= 5; }

// The weekday (0 = Sunday) of a date, through the system's own calendar; -1 on failure.
int SystemWeekday(int year, int month, int day) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  FILETIME ft;
  SYSTEMTIME back;
  if (!SystemTimeToFileTime(&st, &ft) || !FileTimeToSystemTime(&ft, &back)) return -1;
  return back.wDayOfWeek;
}

// The last day of a month: one day before the first of the next, through FILETIME.
bool LastDayOfMonth(int year, int month, int& day, int& weekday) {
  SYSTEMTIME next = {};
  next.wYear = static_cast<WORD>(month == 12 ? year + 1 : year);
  next.wMonth = static_cast<WORD>(month == 12 ? 1 : month + 1);
  next.wDay = 1;
  FILETIME ft;
  if (!SystemTimeToFileTime(&next, &ft)) return false;
  ULARGE_INTEGER ticks;
  ticks.LowPart = ft.dwLowDateTime;
  ticks.HighPart = ft.dwHighDateTime;
  ticks.QuadPart -= 864000000000ULL;
  ft.dwLowDateTime = ticks.LowPart;
  ft.dwHighDateTime = ticks.HighPart;
  SYSTEMTIME last;
  if (!FileTimeToSystemTime(&ft, &last)) return false;
  day = last.wDay;
  weekday = last.wDayOfWeek;
  return true;
}

// The day of the date's month on which the rule changes the clock; 0 on a system error.
int TransitionDay(const SYSTEMTIME& date, const SYSTEMTIME& rule) {
  if (rule.wDayOfWeek > 6) return rule.wDay;
  if (rule.wDay >= 5) {
    int last = 0;
    int lastWeekday = 0;
    if (!LastDayOfMonth(date.wYear, date.wMonth, last, lastWeekday)) return 0;
    return last - (lastWeekday - rule.wDayOfWeek + 7) % 7;
  }
  int firstWeekday = SystemWeekday(date.wYear, date.wMonth, 1);
  if (firstWeekday < 0) return 0;
  return 1 + (rule.wDayOfWeek - firstWeekday + 7) % 7 + (rule.wDay - 1) * 7;
}

int Sign(int difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

}  // namespace

void BindTimeZoneForYear() {
  BindEntryPoints(GetModuleHandleW(L"kernel32.dll"), kTimeZoneEntryPoints, 1);
  time_zone_for_year_looked_up = true;
}

void UnbindTimeZoneForYear() {
  time_zone_for_year = nullptr;
  time_zone_for_year_looked_up = true;
}

int CurrentUtcOffset() {
  TIME_ZONE_INFORMATION zone;
  DWORD id = GetTimeZoneInformation(&zone);
  if (id == TIME_ZONE_ID_INVALID) return 0;
  if (id == TIME_ZONE_ID_DAYLIGHT) return -(zone.Bias + zone.DaylightBias);
  if (zone.StandardDate.wMonth != 0) return -(zone.Bias + zone.StandardBias);
  return -zone.Bias;
}

int CompareWithZoneTransition(const SYSTEMTIME& date, const SYSTEMTIME& rule) {
  if (rule.wYear != 0 && date.wYear != rule.wYear) return Sign(date.wYear - rule.wYear);
  if (date.wMonth != rule.wMonth) return Sign(date.wMonth - rule.wMonth);
  int changeDay = TransitionDay(date, rule);
  if (changeDay == 0) return -2;
  return Sign(date.wDay - changeDay);
}

int GetUtcOffsetForDate(const SYSTEMTIME& date) {
  TIME_ZONE_INFORMATION zone;
  if (!GetZoneRulesForYear(date.wYear, zone)) return CurrentUtcOffset();
  int bias = zone.Bias;
  if (zone.DaylightDate.wMonth != 0) {
    if (zone.StandardDate.wMonth == 0) return -bias;
    if (IsWeekOfMonthRule(zone.StandardDate) && IsWeekOfMonthRule(zone.DaylightDate)) {
      bool beforeStandard = CompareWithZoneTransition(date, zone.StandardDate) == -1;
      int toDaylight = CompareWithZoneTransition(date, zone.DaylightDate);
      bool fromDaylight = toDaylight == 0 || toDaylight == 1;
      // South of the equator daylight time starts late in the year and runs over New
      // Year, so there it holds after the daylight change or before the standard change.
      bool southern = zone.DaylightDate.wMonth > zone.StandardDate.wMonth;
      bool daylight = southern ? (fromDaylight || beforeStandard) : (fromDaylight && beforeStandard);
      if (daylight) return -(bias + zone.DaylightBias);
    }
  }
  if (zone.StandardDate.wMonth != 0) bias += zone.StandardBias;
  return -bias;
}

int DateTime::UtcOffsetMinutes() const {
  DateTime at = *this;
  if (at.IsDateInvalid()) {
    at = NowLocal();
  } else if (at.time.IsInvalid()) {
    at.time = TimeOfDay{12, 0, 0};
  }
  SYSTEMTIME st;
  if (!at.ToSystemTime(st)) GetLocalTime(&st);
  return GetUtcOffsetForDate(st);
}

void DateTime::LocalToUtc() {
  if (!IsInvalid()) AddMinutes(-UtcOffsetMinutes());
}

void DateTime::UtcToLocal() {
  if (!IsInvalid()) AddMinutes(UtcOffsetMinutes());
}
