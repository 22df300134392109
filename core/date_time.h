// DateTime: calendar date and wall-clock time, with its pattern formatter, its English
// parser, time-zone conversion and the locale's date texts.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"

// Default patterns of the formatter; a null or empty pattern means the date-and-time one.
extern const char* DatePatternDefault;      // "m/d/y"
extern const char* DateTimePatternDefault;  // "m/d/y h:ii:ssap"
extern const char* TimePatternDefault;      // "h:ii:ssap"

// Hour, minute, second; -1 in all three means no time.
struct TimeOfDay {
  int32_t hour = -1;
  int32_t minute = -1;
  int32_t second = -1;

  // Any field out of range, compared unsigned (so any negative field, as in no time).
  bool IsInvalid() const;
  void Clear();
  // -1, 0, 1; an invalid time compares equal to 00:00:00.
  int Compare(const TimeOfDay& other) const;
  // "h:mm[:ss][ ]a|p[.][m][.]" after blanks; moves the cursor past what it read. A text
  // without a digit and a ":" after the hour clears the time. True when the time is valid.
  bool ParseA(const char*& cursor);
};

// Days as the Julian day number minus one (1 January 2000 is 2451544); the Julian
// calendar before 15 October 1582, the Gregorian from then on. No year 0: the year
// before 1 is -1; INT_MIN marks an unset year. Weekday 1 (Sunday) to 7.
struct DateTime {
  int32_t julian = 0;  // 0: no date
  int32_t month = 0;
  int32_t day = 0;
  int32_t year = 0;
  int32_t weekday = 0;
  TimeOfDay time;

  DateTime() = default;
  // No date and no time, then ParseA (month first).
  explicit DateTime(const char* text);

  static DateTime NowLocal();
  static DateTime NowUtc();
  void SetNowLocal();
  void SetNowUtc();
  // Date and time of a SYSTEMTIME (no milliseconds).
  void SetFromSystemTime(const SYSTEMTIME& st);
  // False, st untouched, when the date or time is invalid or outside what a FILETIME holds.
  bool ToSystemTime(SYSTEMTIME& st) const;

  // Stores the fields, expands a two-digit year, recomputes julian and weekday.
  void SetDate(int year, int month, int day);
  void SetDateExact(int year, int month, int day);
  // julian and weekday from the fields, when month > 0.
  void UpdateJulianDay();
  // month, day, year and weekday from julian (julian 0: month, day and year 0).
  void SetFromJulianDay();
  // The first five fields to zero.
  void ClearDate();
  // 0 to 100 become the year of that form nearest to currentYear, a tie going to the
  // later one; other years stay.
  static int ExpandTwoDigitYear(int year, int currentYear);
  // The same with the current local year.
  void ExpandTwoDigitYear();

  bool IsDateInvalid() const;
  bool IsInvalid() const;

  // A DateTime without a date (julian 0) keeps having none.
  void AddDays(int n);
  void AddHours(int n);
  void AddMinutes(int n);

  // julian x 86400 for a valid date, plus the seconds of a valid time.
  int64_t ToSeconds() const;
  int64_t SecondsSince(const DateTime& other) const;
  int64_t MinutesSince(const DateTime& other) const;
  int64_t MinutesBeforeNow() const;
  int64_t SecondsBeforeUtcNow() const;

  // -1, 0, 1: invalid dates are equal, and less than a valid one.
  int CompareDate(const DateTime& other) const;
  // Date first, then time.
  int Compare(const DateTime& other) const;

  void FormatA(String& out, const char* pattern) const;
  // FormatA converted from the ANSI code page.
  void FormatW(String& out, const char* pattern) const;
  // Empty for an invalid date, else FormatLocaleDateA of the date.
  void FormatLocaleDate(String& out, const char* format, int flags) const;
  // The UTC offset that applies on this date, as FormatUtcOffset.
  void FormatUtcOffset(String& out) const;

  // A date and/or a time; a trailing "+hhmm"/"-hhmm" converts to local time. True when a
  // valid time was read; a failed date leaves the date part cleared.
  bool ParseA(const char* text, bool dayFirst);
  // The date part; the position after it, or null with the date part cleared.
  const char* ParseDatePartA(const char* text, bool dayFirst);

  // The UTC offset in minutes for this date: an invalid date takes today's local date, a
  // date without a valid time is taken at noon.
  int UtcOffsetMinutes() const;
  void LocalToUtc();
  void UtcToLocal();
};
static_assert(sizeof(DateTime) == 32, "DateTime is eight 32-bit fields");

bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInMonth(int month, int year);
// English names; the empty text outside 1..12 / 1..7.
const char* MonthName(int month);
const char* WeekdayName(int weekday);
int JulianDayFromDate(int year, int month, int day);
// 1 (Sunday) to 7; 0 for julian 0.
int WeekdayFromJulianDay(int julian);
int CompareDateTimes(const DateTime& a, const DateTime& b, bool withTime);

void FormatNowA(String& out, const char* pattern);
// Flag of FormatDuration: leave out a zero second part.
constexpr int kDurationDropZero = 1;
// "59 seconds", "2 minutes, 5 seconds", "1 hour, 0 minutes", "1 day, 1 hour".
void FormatDuration(String& out, int64_t seconds, int flags);
// "+hhmm" / "-hhmm".
void FormatUtcOffset(String& out, int minutes);

// GetTimeZoneInformationForYear (Windows Vista on) is bound on first use; without it every
// date takes the current offset. Unbind empties the slot, Bind looks it up again.
void BindTimeZoneForYear();
void UnbindTimeZoneForYear();
// Minutes to add to UTC for local time, now / on a date.
int CurrentUtcOffset();
int GetUtcOffsetForDate(const SYSTEMTIME& date);
// -1, 0, 1 as the date's day lies before, on or after the rule's change day (time of day
// not considered); -2 on a system error.
int CompareWithZoneTransition(const SYSTEMTIME& date, const SYSTEMTIME& rule);

// Flags of FormatLocaleDateA/W.
constexpr int kLocaleDateSystemLocale = 1;
constexpr int kLocaleDateShort = 2;
constexpr int kLocaleDateLong = 4;
constexpr int kLocaleDateYearMonth = 8;
constexpr int kLocaleDateWide = 0x400;
constexpr int kLocaleDateLongWithWeekday = 0x800;
constexpr int kLocaleDateLongWithoutWeekday = 0x1000;
// Format pointers that choose the locale's formats: -1 short, -2 long, -3 year and month.
constexpr intptr_t kLocaleShortFormat = -1;
constexpr intptr_t kLocaleLongFormat = -2;
constexpr intptr_t kLocaleYearMonthFormat = -3;
// GetDateFormat of the date in the thread locale (or the system's, flag 1); the empty
// text on failure. The W form takes a UTF-16 format and gives UTF-16 text.
void FormatLocaleDateA(String& out, int year, int month, int day, const char* format, int flags);
void FormatLocaleDateW(String& out, int year, int month, int day, const wchar_t* format, int flags);
