// DateTime: the calendar, arithmetic, comparison, the pattern formatter and the parser.
#include "core/date_time.h"

#include <climits>
#include <cstdlib>

#include "core/char_classes.h"
#include "core/code_pages.h"
#include "core/numbers.h"

// Keeps each date twice, as calendar fields and as a running day number, and builds arithmetic,
// comparison, formatting and parsing on that pair. The setters end in UpdateJulianDay, which
// derives julian and weekday from the fields; arithmetic changes julian and returns through
// SetFromJulianDay. Code that writes the fields directly, as ParseDatePartA does, needs
// UpdateJulianDay before the date is compared, moved or tested. Added minutes carry into hours and
// hours into days, so month and year ends are handled in one place. Parsing takes the date first,
// then the time, then a zone offset applied as minutes.
const char* DatePatternDefault = "m/d/y";
const char* DateTimePatternDefault = "m/d/y h:ii:ssap";
const char* TimePatternDefault = "h:ii:ssap";

namespace {

// Shared by the formatter and the parser. MatchName accepts the first three letters, so these must
// differ from one another and from those of the weekday names, which ParseDatePartA tries first.
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

const char* const kOrdinalSuffixes[4] = {"th", "st", "nd", "rd"};

constexpr int kFirstGregorianDay = 2299161;  // z of 15 October 1582

int Truncate(double value) { return static_cast<int>(value); }

int CurrentLocalYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

// The hour on the 12-hour clock: 0 gives 12, 13 to 23 give 1 to 11.
int TwelveHour(int hour) {
  if (hour == 0) return 12;
  return hour >= 13 && hour <= 23 ? hour - 12 : hour;
}

void SkipBlanks(const char*& p) { StrSkipSpaceA(&p); }

// A decimal number at p, blanks before it skipped, with an optional sign; false, p
// unmoved, when no digit. A failed parse stops before its first digit, a good one after
// its last.
bool ReadNumber(const char*& p, int& value) {
  const char* end = p;
  int number = ParseIntA(&end, kParseSkipLeadingBlanks);
  // The order of the tests matters: with nothing consumed, end[-1] would be the character before
  // p.
  if (end == p || !IsDigit(end[-1])) return false;
  value = number;
  p = end;
  return true;
}

// A positive decimal number; false for none or 0 and less.
bool ReadPositive(const char*& p, int& value) { return ReadNumber(p, value) && value > 0; }

// The index + 1 of the name at p, full or its first three letters, without case; p moves
// past the match. 0 when none matches.
int MatchName(const char*& p, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    int full = StrLenA(names[i]);
    // The full name goes before the short form, otherwise March would match as Mar and leave "ch"
    // in front of the day. Sept matches as Sep and leaves its "t" to the caller.
    if (CompareBytesNoCase(p, names[i], full) == 0) {
      p += full;
      return i + 1;
    }
    if (CompareBytesNoCase(p, names[i], 3) == 0) {
      p += 3;
      return i + 1;
    }
  }
  return 0;
}

// The zero test keeps the terminator from counting as a separator, since callers step over a
// separator and would run past the end of the text.
bool IsDateSeparator(char c) { return c != 0 && StrHasCharA("/.-", c); }

void SkipOne(const char*& p, char c) {
  if (*p == c) ++p;
}

// "h" of a pattern item, "hh" doubled: the count of the same letter, at most 2.
int ItemLength(const char* p) { return p[1] == p[0] ? 2 : 1; }

// "YY": the year as it is said (Nineteen Ninety Nine); "Y": its last two digits in words,
// "Oh " before a single digit (Oh Five).
void AppendYearWords(String& out, int year, bool fullYear) {
  if (fullYear) {
    out.Append(NumberWords(year, kWordsYear));
    return;
  }
  int lastTwo = year % 100;
  if (lastTwo < 10) out.AppendBytes("Oh ", 3);
  out.Append(NumberWords(lastTwo, kWordsPlain));
}

void AppendName(String& out, const char* name, bool abbreviated) {
  out.AppendBytes(name, abbreviated ? StrNLenA(name, 3) : StrLenA(name));
}

void AppendNumber(String& out, int value, bool twoDigits) { out.AppendFormatA(twoDigits ? "%02d" : "%d", value); }

// "2 hours, 1 minute": the plural "s" unless the count is exactly 1; with dropZero a
// zero second part is left out.
void FormatTwoUnits(String& out, int64_t big, const char* bigName, int64_t small, const char* smallName,
                    bool dropZero) {
  const char* bigPlural = big == 1 ? "" : "s";
  if (small == 0 && dropZero) {
    out.FormatA("%I64d %s%s", big, bigName, bigPlural);
  } else {
    out.FormatA("%I64d %s%s, %I64d %s%s", big, bigName, bigPlural, small, smallName, small == 1 ? "" : "s");
  }
}

// Adds n to a field that counts up to unit - 1 and gives what carries into the next larger
// unit; the remainder keeps the sign of n, so only one wrap can be due.
int CarryInto(int32_t& field, int n, int unit) {
  // Example: 15 minutes plus -90 gives carry -1 and field 15 - 30 = -15, which wraps to 45 with
  // carry -2, so 10:15 becomes 8:45. A single wrap is enough only if the field was in range
  // before.
  int carry = n / unit;
  field += n % unit;
  if (n <= 0 && field < 0) {
    field += unit;
    carry -= 1;
  } else if (n > 0 && field > unit - 1) {
    field -= unit;
    carry += 1;
  }
  return carry;
}

}  // namespace

bool IsLeapYear(int year) {
  // Before 1582 every fourth year is a leap year, so 1500 is one, while 1900 is not.
  if (year < 1582) return year % 4 == 0;
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int year) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

const char* MonthName(int month) { return month >= 1 && month <= 12 ? kMonthNames[month - 1] : ""; }

const char* WeekdayName(int weekday) { return weekday >= 1 && weekday <= 7 ? kWeekdayNames[weekday - 1] : ""; }

int JulianDayFromDate(int year, int month, int day) {
  // With no year 0, negative years move up by one to make the count continuous: -1 becomes 0.
  int y = year < 0 ? year + 1 : year;
  int m = month;
  if (month <= 2) {
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    m = month + 12;
    y -= 1;
  }
  int b = 0;
  // The Gregorian correction starts on 15 October 1582, where b goes from 0 to -10, so that day
  // directly follows 4 October. The 64-bit product keeps large years from overflowing.
  if ((int64_t{y} * 100 + m) * 100 + day >= 15821015) b = (y / 100) / 4 - y / 100 + 2;
  return Truncate(365.25 * y) + Truncate(30.6001 * (m + 1)) + b + day + 1720994;
}

// Example: (2451544 + 2) % 7 is 6, which gives 7, Saturday, for 1 January 2000.
int WeekdayFromJulianDay(int julian) { return julian == 0 ? 0 : (julian + 2) % 7 + 1; }

DateTime::DateTime(const char* text) { ParseA(text, false); }

DateTime DateTime::NowLocal() {
  DateTime now;
  now.SetNowLocal();
  return now;
}

DateTime DateTime::NowUtc() {
  DateTime now;
  now.SetNowUtc();
  return now;
}

void DateTime::SetNowLocal() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  SetFromSystemTime(st);
}

void DateTime::SetNowUtc() {
  SYSTEMTIME st;
  GetSystemTime(&st);
  SetFromSystemTime(st);
}

void DateTime::SetFromSystemTime(const SYSTEMTIME& st) {
  SetDateExact(st.wYear, st.wMonth, st.wDay);
  time.hour = st.wHour;
  time.minute = st.wMinute;
  time.second = st.wSecond;
}

bool DateTime::ToSystemTime(SYSTEMTIME& st) const {
  // The range test comes before the casts to WORD, which would silently cut a larger or negative
  // year.
  if (IsInvalid() || year < 1601 || year > 30827) return false;
  SYSTEMTIME converted = {};
  converted.wYear = static_cast<WORD>(year);
  converted.wMonth = static_cast<WORD>(month);
  converted.wDay = static_cast<WORD>(day);
  // SYSTEMTIME counts weekdays from 0 for Sunday, this type from 1.
  converted.wDayOfWeek = static_cast<WORD>(weekday - 1);
  converted.wHour = static_cast<WORD>(time.hour);
  converted.wMinute = static_cast<WORD>(time.minute);
  converted.wSecond = static_cast<WORD>(time.second);
  FILETIME check;
  if (!SystemTimeToFileTime(&converted, &check)) return false;
  st = converted;
  return true;
}

// Fields are stored without a range check. 31 April gets the julian of 1 May but keeps its fields,
// and IsDateInvalid then reports it.
void DateTime::SetDate(int newYear, int newMonth, int newDay) {
  year = ExpandTwoDigitYear(newYear, CurrentLocalYear());
  month = newMonth;
  day = newDay;
  UpdateJulianDay();
}

void DateTime::SetDateExact(int newYear, int newMonth, int newDay) {
  year = newYear;
  month = newMonth;
  day = newDay;
  UpdateJulianDay();
}

void DateTime::UpdateJulianDay() {
  // Without a month, julian and weekday keep their old values. After ClearDate they are therefore
  // still 0, which means no date.
  if (month <= 0) return;
  julian = JulianDayFromDate(year, month, day);
  weekday = WeekdayFromJulianDay(julian);
}

void DateTime::SetFromJulianDay() {
  if (julian == 0) {
    month = day = year = 0;
    return;
  }
  // True divisions: the reciprocal products of the textbook form lose the last ulp, which
  // turns 1 March 6700 into 29 February.
  int z = julian + 1;
  int a = z;
  // Adds back the leap days that the Gregorian calendar leaves out in century years, so that the
  // steps below can count in plain four-year cycles. For julian 2451544, z is 2451545, alpha is 15
  // and a is 2451558.
  if (z >= kFirstGregorianDay) {
    int alpha = Truncate((z - 1867216.25) / 36524.25);
    a = z + 1 + alpha - alpha / 4;
  }
  // Before 1 January of year 1 the offset is 366 days smaller. This lowers the resulting year by
  // one, so the year before 1 comes out as -1 and not as 0.
  int b = a > 1721423 ? a + 1524 : a + 1158;
  // Continuing the example, b is 2453082, c is 6715, d is 2452653 and e is 14. That leaves day 429
  // - 428 = 1, month 14 - 13 = 1 and year 6715 - 4715 = 2000.
  int c = Truncate((b - 122.1) / 365.25);
  int d = Truncate(365.25 * c);
  int e = Truncate((b - d) / 30.6001);
  day = b - d - Truncate(30.6001 * e);
  month = e <= 13 ? e - 1 : e - 13;
  year = month >= 3 ? c - 4716 : c - 4715;
  weekday = WeekdayFromJulianDay(julian);
}

void DateTime::ClearDate() { julian = month = day = year = weekday = 0; }

int DateTime::ExpandTwoDigitYear(int year, int currentYear) {
  if (year > 100 || year < 0) return year;
  int r = currentYear % 100;
  int base = currentYear - r;
  // The distances to the current year from the candidates in the previous, current and next
  // century. With 2024 as the current year, 80 has c = 44 and d = 56 and becomes 1980; 60 has c =
  // 64 and d = 36 and becomes 2060.
  int c = std::abs(year - r - 100);
  int d = std::abs(year - r);
  int e = std::abs(year - r + 100);
  if (c < d) return c < e ? year + base - 100 : year + base + 100;
  return d < e ? year + base : year + base + 100;
}

void DateTime::ExpandTwoDigitYear() { year = ExpandTwoDigitYear(year, CurrentLocalYear()); }

bool DateTime::IsDateInvalid() const {
  // The weekday test also rejects a date whose fields were filled in without UpdateJulianDay,
  // because weekday is then still 0.
  return year == INT_MIN || month < 1 || month > 12 || weekday < 1 || weekday > 7 || day < 1 ||
         day > DaysInMonth(month, year);
}

bool DateTime::IsInvalid() const { return IsDateInvalid() || time.IsInvalid(); }

void DateTime::AddDays(int n) {
  // Without a date there is no day to move: carrying an hour into day 0 would invent a
  // date in 4713 BC.
  if (julian == 0) return;
  julian += n;
  SetFromJulianDay();
}

// The hour is wrapped before AddDays runs, so a value without a date still moves round the clock
// and only loses the carried day.
void DateTime::AddHours(int n) { AddDays(CarryInto(time.hour, n, 24)); }

void DateTime::AddMinutes(int n) { AddHours(CarryInto(time.minute, n, 60)); }

int64_t DateTime::ToSeconds() const {
  // The count starts at julian 0, not at a system epoch, so it is meant for differences. An
  // invalid date counts as 0, and the difference to a valid one is then the whole day count.
  int64_t seconds = IsDateInvalid() ? 0 : int64_t{julian} * 86400;
  if (!time.IsInvalid()) seconds += time.hour * 3600 + time.minute * 60 + time.second;
  return seconds;
}

int64_t DateTime::SecondsSince(const DateTime& other) const { return ToSeconds() - other.ToSeconds(); }

// The division drops the fraction toward zero: -90 seconds are -1 minute.
int64_t DateTime::MinutesSince(const DateTime& other) const { return SecondsSince(other) / 60; }

int64_t DateTime::MinutesBeforeNow() const { return NowLocal().MinutesSince(*this); }

int64_t DateTime::SecondsBeforeUtcNow() const { return NowUtc().SecondsSince(*this); }

int DateTime::CompareDate(const DateTime& other) const {
  bool invalid = IsDateInvalid();
  bool otherInvalid = other.IsDateInvalid();
  if (invalid || otherInvalid) return invalid == otherInvalid ? 0 : (invalid ? -1 : 1);
  return julian < other.julian ? -1 : (julian > other.julian ? 1 : 0);
}

int DateTime::Compare(const DateTime& other) const {
  int byDate = CompareDate(other);
  return byDate != 0 ? byDate : time.Compare(other.time);
}

int CompareDateTimes(const DateTime& a, const DateTime& b, bool withTime) {
  return withTime ? a.Compare(b) : a.CompareDate(b);
}

bool TimeOfDay::IsInvalid() const {
  return static_cast<uint32_t>(hour) > 23 || static_cast<uint32_t>(minute) > 59 || static_cast<uint32_t>(second) > 59;
}

void TimeOfDay::Clear() { hour = minute = second = -1; }

int TimeOfDay::Compare(const TimeOfDay& other) const {
  TimeOfDay midnight{0, 0, 0};
  const TimeOfDay& a = IsInvalid() ? midnight : *this;
  const TimeOfDay& b = other.IsInvalid() ? midnight : other;
  int da = (a.hour * 60 + a.minute) * 60 + a.second;
  int db = (b.hour * 60 + b.minute) * 60 + b.second;
  return da < db ? -1 : (da > db ? 1 : 0);
}

void DateTime::FormatA(String& out, const char* pattern) const {
  out.SetEmpty();
  if (StrIsEmptyA(pattern)) pattern = DateTimePatternDefault;
  // The default is itself a pointer that can be reassigned, so it may be empty too; the output
  // then stays empty.
  if (StrIsEmptyA(pattern)) return;
  for (const char* p = pattern; *p != 0;) {
    char c = *p;
    // Tested before the single letters, since "ap" is the one item made of two different letters.
    // An "a" without its "p" is copied as text. For 14:07:09 on 5 March 2024, "m/d/y h:ii:ssap"
    // gives "3/5/24 2:07:09p".
    if ((c == 'a' && p[1] == 'p') || (c == 'A' && p[1] == 'P')) {
      bool beforeNoon = time.hour < 12;
      out.AppendBytes(c == 'a' ? (beforeNoon ? "a" : "p") : (beforeNoon ? "a.m." : "p.m."), c == 'a' ? 1 : 4);
      p += 2;
      continue;
    }
    // A letter pairs with one neighbour at most, so "yyyy" is two items and prints the year twice.
    int n = StrHasCharA("yYmMdDwWHhisb", c) ? ItemLength(p) : 1;
    bool twice = n == 2;
    switch (c) {
      case 'y': twice ? out.AppendFormatA("%04d", year) : out.AppendFormatA("%02d", year % 100); break;
      case 'm': AppendNumber(out, month, twice); break;
      case 'M': AppendName(out, MonthName(month), !twice); break;
      case 'd': AppendNumber(out, day, twice); break;
      case 'w': AppendNumber(out, weekday, twice); break;
      case 'W':
        // The full validity test is needed because a date such as 31 April has a weekday in range.
        if (!IsDateInvalid()) AppendName(out, WeekdayName(weekday), !twice);
        break;
      case 'H': AppendNumber(out, time.hour, twice); break;
      case 'h': AppendNumber(out, TwelveHour(time.hour), twice); break;
      case 'i': AppendNumber(out, time.minute, twice); break;
      case 's': AppendNumber(out, time.second, twice); break;
      case 'b': {
        String offset;
        FormatUtcOffset(offset);
        out.Append(offset);
        // "bb" is two offsets: only the letter pairs of the table are single items.
        n = 1;
        break;
      }
      case 'Y': AppendYearWords(out, year, twice); break;
      case 'D': out.Append(twice ? String::OrdinalWordsA(day) : String::OrdinalA(day)); break;
      default: out.AppendCharA(c); break;
    }
    p += n;
  }
}

void DateTime::FormatW(String& out, const char* pattern) const {
  FormatA(out, pattern);
  ConvertToUtf16InPlace(out, kAnsiCodePage);
}

void FormatNowA(String& out, const char* pattern) { DateTime::NowLocal().FormatA(out, pattern); }

void FormatDuration(String& out, int64_t seconds, int flags) {
  bool dropZero = (flags & kDurationDropZero) != 0;
  // Up to 99 seconds stay in seconds, and so does any negative value; 100 gives "1 minute, 40
  // seconds". Smaller units than the two shown are cut off, not rounded.
  if (seconds < 100) {
    out.FormatA("%I64d seconds", seconds);
  } else if (seconds < 3600) {
    FormatTwoUnits(out, seconds / 60, "minute", seconds % 60, "second", dropZero);
  } else if (seconds / 60 < 1440) {
    FormatTwoUnits(out, seconds / 3600, "hour", seconds / 60 % 60, "minute", dropZero);
  } else {
    FormatTwoUnits(out, seconds / 86400, "day", seconds / 3600 % 24, "hour", dropZero);
  }
}

void FormatUtcOffset(String& out, int minutes) {
  // Splitting the magnitude keeps the sign out of both parts: -330 gives "-0530".
  int magnitude = std::abs(minutes);
  out.FormatA("%c%02d%02d", minutes >= 0 ? '+' : '-', magnitude / 60, magnitude % 60);
}

void DateTime::FormatUtcOffset(String& out) const { ::FormatUtcOffset(out, UtcOffsetMinutes()); }

bool TimeOfDay::ParseA(const char*& cursor) {
  const char* p = cursor;
  SkipBlanks(p);
  int h = 0;
  int m = 0;
  int s = 0;
  // The digit test rejects a sign, which ReadNumber would accept. The colon is required so that a
  // bare number is not taken for an hour.
  if (!IsDigit(*p) || !ReadNumber(p, h) || *p != ':') {
    Clear();
    cursor = p;
    return false;
  }
  ++p;
  ReadNumber(p, m);
  SkipBlanks(p);
  if (*p == ':') {
    ++p;
    ReadNumber(p, s);
    SkipBlanks(p);
  }
  char half = static_cast<char>(ToLowerAscii(*p));
  if (half == 'a' || half == 'p') {
    ++p;
    // 12 a.m. is hour 0 and 12 p.m. stays 12, while 3 p.m. becomes 15. An hour already above 12 is
    // left alone.
    if (half == 'a' && h == 12) h = 0;
    if (half == 'p' && h < 12) h += 12;
    SkipOne(p, '.');
    if (*p == 'm' || *p == 'M') ++p;
    SkipOne(p, '.');
  }
  // Values out of range are stored as read; only the result tells the caller that the time is
  // invalid.
  hour = h;
  minute = m;
  second = s;
  cursor = p;
  return !IsInvalid();
}

const char* DateTime::ParseDatePartA(const char* text, bool dayFirst) {
  const char* p = text ? text : "";
  SkipBlanks(p);
  int first = 0;
  int second = 0;
  int third = 0;
  if (*p == 0) {
    ClearDate();
    return nullptr;
  }
  // A leading weekday is skipped without being checked against the date; UpdateJulianDay computes
  // the real one later.
  if (IsAsciiLetter(*p) && MatchName(p, kWeekdayNames, 7) != 0) {
    SkipOne(p, ',');
    SkipBlanks(p);
  }
  if (IsAsciiLetter(*p)) {
    int monthNumber = MatchName(p, kMonthNames, 12);
    SkipBlanks(p);
    if (monthNumber == 0 || !ReadPositive(p, first)) {
      ClearDate();
      return nullptr;
    }
    for (const char* suffix : kOrdinalSuffixes) {
      if (p[0] == suffix[0] && p[1] == suffix[1]) {
        p += 2;
        break;
      }
    }
    SkipOne(p, ',');
    SkipBlanks(p);
    const char* beforeYear = p;
    // "March 2024 10:30" reads 2024 as first and 10 as second, then meets the colon. Returning
    // beforeYear hands the 10 back to the time parser.
    if (!ReadPositive(p, second) || *p == ':') {
      // No year after the number, or an hour: the number was the year.
      year = first;
      month = monthNumber;
      day = 1;
      return beforeYear;
    }
    year = second;
    month = monthNumber;
    day = first;
    return p;
  }
  if (!ReadPositive(p, first)) {
    ClearDate();
    return nullptr;
  }
  SkipBlanks(p);
  bool separated = IsDateSeparator(*p);
  // The separator is consumed before the next number is read; otherwise the "-" in 2024-03-05
  // would be taken as a minus sign.
  if (separated) ++p;
  if (IsAsciiLetter(*p)) {
    int monthNumber = MatchName(p, kMonthNames, 12);
    if (monthNumber == 0) {
      ClearDate();
      return nullptr;
    }
    if (IsDateSeparator(*p)) {
      ++p;
    } else {
      SkipBlanks(p);
    }
    ReadNumber(p, third);
    day = first;
    month = monthNumber;
    year = third;
    return p;
  }
  if (!separated || !ReadPositive(p, second)) {
    ClearDate();
    return nullptr;
  }
  // Two numbers are month and year: 3/2024 is 1 March 2024.
  if (!IsDateSeparator(*p)) {
    month = first;
    day = 1;
    year = second;
    return p;
  }
  ++p;
  ReadNumber(p, third);
  // A first number above 1000 can only be a year, so 2024-03-05 is read year first whatever
  // dayFirst says.
  if (first > 1000 && third < 32) {
    year = first;
    month = second;
    day = third;
  } else if (dayFirst) {
    day = first;
    month = second;
    year = third;
  } else {
    month = first;
    day = second;
    year = third;
  }
  return p;
}

bool DateTime::ParseA(const char* text, bool dayFirst) {
  if (text == nullptr) text = "";
  const char* afterDate = ParseDatePartA(text, dayFirst);
  // The year must be final before julian is computed, and julian must be set before an offset
  // below can move the date.
  ExpandTwoDigitYear();
  UpdateJulianDay();
  // When no date was found, the time is read from the start of the text, so "14:30" alone is
  // accepted.
  const char* p = text;
  if (afterDate != nullptr) {
    p = afterDate;
    if (*p == ',' || *p == ':' || *p == 'T') ++p;
  }
  if (!time.ParseA(p)) return false;
  SkipBlanks(p);
  if (*p == '+' || *p == '-') {
    int offset = 0;
    if (ReadNumber(p, offset) && offset != 0) {
      // Both division and remainder keep the sign, so -0330 becomes -180 - 30 = -210 minutes. The
      // text's offset is taken off and the local one added: 12:00 +0530 with a local offset of 60
      // moves by 60 - 330 = -270 minutes to 7:30.
      AddMinutes(UtcOffsetMinutes() - (offset / 100 * 60 + offset % 100));
    }
  }
  return true;
}
