// Tests of DateTime: the calendar, arithmetic, comparison, formatting and parsing.
#include "core/date_time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {

// The explicit length carries embedded null characters into the comparison, where building from
// the pointer alone would stop at the first one.
std::string BytesOf(const String& s) { return std::string(s.TextA(), s.Length()); }
std::wstring UnitsOf(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// Goes through SetDateExact so that a year such as 26 or 1 stays as given. The default of -1 for
// hour, minute and second is the unset time, which differs from midnight.
DateTime MakeDateTime(int year, int month, int day, int hour = -1, int minute = -1, int second = -1) {
  DateTime t;
  t.SetDateExact(year, month, day);
  t.time = TimeOfDay{hour, minute, second};
  return t;
}

int ClockYear() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return now.wYear;
}

// The year ending in the two digits that lies nearest to the current one, the later on a tie.
int NearestYearEndingIn(int twoDigits) {
  int current = ClockYear();
  int best = 0;
  // Tries the candidates one century down, in the current century and one century up, in ascending
  // order, so that the <= below lets the later one win a tie. With 2026 and 76 they are 1876, 1976
  // and 2076; the last two are both 50 years away, and 2076 replaces 1976. A best of 0 means no
  // candidate has been taken yet.
  for (int century = current / 100 * 100 - 100; century <= current / 100 * 100 + 100; century += 100) {
    int candidate = century + twoDigits;
    if (best == 0 || std::abs(candidate - current) <= std::abs(best - current)) best = candidate;
  }
  return best;
}

// Walks the calendar one day at a time, carrying the last day number and weekday across months and
// years. FAIL returns from the test, so the first broken date ends the run instead of flooding the
// log with millions of follow-up failures.
TEST(Calendar, EveryDateFromMinus4000To9999FollowsTheLastAndComesBack) {
  int previous = 0;
  int previousWeekday = 0;
  for (int year = -4000; year <= 9999; ++year) {
    // There is no year 0: 31 December -1 is followed directly by 1 January 1.
    if (year == 0) continue;
    for (int month = 1; month <= 12; ++month) {
      // This is the number of the last day, not a count of days. October 1582 must still give 31,
      // or the loop would stop early and 1 November would show up as a gap.
      int days = DaysInMonth(month, year);
      for (int day = 1; day <= days; ++day) {
        // The Gregorian reform skipped 5 to 14 October 1582.
        if (year == 1582 && month == 10 && day > 4 && day < 15) continue;
        DateTime t;
        t.SetDateExact(year, month, day);
        // Weekdays run from 1 to 7, so the remainder wraps 7 to 1 and moves the others up by one.
        // The previous value of 0 exempts the very first date, which has no predecessor.
        if (previous != 0 && (t.julian != previous + 1 || t.weekday != previousWeekday % 7 + 1)) {
          FAIL() << "gap before " << year << "-" << month << "-" << day << ": " << t.julian << " after " << previous;
        }
        if (t.IsDateInvalid()) FAIL() << year << "-" << month << "-" << day << " reads as invalid";
        // Starts from the day number alone, so year, month, day and weekday must come out of the
        // conversion.
        DateTime back;
        back.julian = t.julian;
        back.SetFromJulianDay();
        if (back.year != year || back.month != month || back.day != day || back.weekday != t.weekday) {
          FAIL() << year << "-" << month << "-" << day << " comes back as " << back.year << "-" << back.month << "-"
                 << back.day;
        }
        previous = t.julian;
        previousWeekday = t.weekday;
      }
    }
    // SetDateExact has to keep an impossible day as it is. If it rolled 29 February 2026 over to 1
    // March, the date would read as valid.
    DateTime pastEnd;
    pastEnd.SetDateExact(year, 2, DaysInMonth(2, year) + 1);
    if (!pastEnd.IsDateInvalid()) FAIL() << "a day past February " << year << " reads as valid";
  }
}

TEST(Calendar, JulianDayEdges) {
  struct Row {
    int year, month, day, julian, weekday;
  };
  // Day numbers are one below the customary Julian day number, which is 2451545 for 1 January
  // 2000. Neighbouring pairs pin the joins: 2299159 and 2299160 across the reform, 1721422 and
  // 1721423 across the missing year 0, and 4168242 and 4168243 because 6700 is not a leap year.
  // Weekday 1 is Sunday and 7 is Saturday.
  const Row rows[] = {
      {2000, 1, 1, 2451544, 7},    {1970, 1, 1, 2440587, 5},   {1582, 10, 4, 2299159, 5},
      {1582, 10, 15, 2299160, 6},  {1, 1, 1, 1721423, 7},      {-1, 12, 31, 1721422, 6},
      {6700, 3, 1, 4168243, 5},    {6700, 2, 28, 4168242, 4},  {2026, 12, 17, 2461391, 5},
      {9999, 12, 31, 5373483, 6},  {-4000, 1, 1, 260423, 5},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    EXPECT_EQ(row.julian, JulianDayFromDate(row.year, row.month, row.day)) << "row " << i;
    DateTime t;
    t.julian = row.julian;
    t.SetFromJulianDay();
    EXPECT_EQ(row.year, t.year) << "row " << i;
    EXPECT_EQ(row.month, t.month) << "row " << i;
    EXPECT_EQ(row.day, t.day) << "row " << i;
    EXPECT_EQ(row.weekday, t.weekday) << "row " << i;
  }
  // Day number 0 stands for no date. Converting it gives a zero year, month and day but does not
  // touch the weekday, whereas WeekdayFromJulianDay returns 0 for it.
  DateTime none;
  none.weekday = 3;
  none.SetFromJulianDay();
  EXPECT_EQ(0, none.month + none.day + none.year);
  EXPECT_EQ(3, none.weekday) << "day 0 leaves the weekday";
  EXPECT_EQ(0, WeekdayFromJulianDay(0));
}

TEST(Calendar, LeapYearsAndValidity) {
  struct Row {
    int year, month, day;
    bool invalid;
  };
  // Before the reform a year divisible by 4 is a leap year, so 1500 has a 29 February while 1900
  // does not. Negative years are tested by their own number, without a shift for the missing year
  // 0: -4 is a leap year and -1 is not.
  const Row rows[] = {
      {1900, 2, 29, true}, {1500, 2, 29, false}, {2000, 2, 29, false}, {2026, 2, 29, true},
      {-4, 2, 29, false},  {-1, 2, 29, true},    {2026, 13, 1, true},  {2026, 4, 31, true},
      {2026, 1, 0, true},  {INT_MIN, 1, 1, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    DateTime t;
    t.SetDateExact(rows[i].year, rows[i].month, rows[i].day);
    // Puts the extreme value into the field directly, so the validity check meets it whatever
    // SetDateExact stored.
    if (rows[i].year == INT_MIN) t.year = INT_MIN;
    EXPECT_EQ(rows[i].invalid, t.IsDateInvalid()) << "row " << i;
  }
  // Out-of-range months and weekdays give 0 or an empty string, so callers can pass unchecked
  // numbers to these lookups.
  EXPECT_EQ(0, DaysInMonth(0, 2026));
  EXPECT_EQ(0, DaysInMonth(13, 2026));
  EXPECT_STREQ("", MonthName(0));
  EXPECT_STREQ("December", MonthName(12));
  EXPECT_STREQ("", WeekdayName(8));
  EXPECT_STREQ("Sunday", WeekdayName(1));

  DateTime fresh;
  EXPECT_TRUE(fresh.IsDateInvalid());
  EXPECT_TRUE(fresh.time.IsInvalid());
  EXPECT_EQ(-1, fresh.time.hour);
  // The date is good here, so hour 24 alone makes the whole value invalid. 23:59:59 is the last
  // time accepted.
  DateTime t = MakeDateTime(2026, 12, 17, 24, 0, 0);
  EXPECT_TRUE(t.IsInvalid());
  t.time = TimeOfDay{23, 59, 59};
  EXPECT_FALSE(t.IsInvalid());
  t.ClearDate();
  EXPECT_EQ(0, t.julian + t.month + t.day + t.year + t.weekday);
  EXPECT_EQ(23, t.time.hour) << "clearing the date keeps the time";
}

TEST(Calendar, TwoDigitYearsGoToTheNearestCentury) {
  struct Row {
    int year, currentYear, expected;
  };
  // Years from 0 to 100 are expanded, while 101 and negative years pass through. For 2026, 76 is
  // 50 years from both 1976 and 2076 and goes to the later, but 77 is 49 years from 1977 and 51
  // from 2077. The result may lie in the next century, as with 0 in 2099.
  const Row rows[] = {
      {76, 2026, 2076}, {77, 2026, 1977}, {0, 2026, 2000},   {100, 2026, 2000}, {26, 2026, 2026},
      {99, 2026, 1999}, {0, 2050, 2100},  {50, 2000, 2050},  {0, 2099, 2100},   {101, 2026, 101},
      {1999, 2026, 1999}, {-5, 2026, -5},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].expected, DateTime::ExpandTwoDigitYear(rows[i].year, rows[i].currentYear)) << "row " << i;
  }
  // SetDate and ParseA take no current year, so the expected value has to be worked out from the
  // clock rather than written down.
  for (int twoDigits : {0, 26, 49, 50, 51, 76, 77, 99}) {
    DateTime set;
    set.SetDate(twoDigits, 3, 1);
    EXPECT_EQ(NearestYearEndingIn(twoDigits), set.year) << twoDigits;
    DateTime parsed;
    std::string text = "3/1/" + std::to_string(twoDigits);
    parsed.ParseA(text.c_str(), false);
    EXPECT_EQ(NearestYearEndingIn(twoDigits), parsed.year) << text;
    // The day number must be computed from the expanded year, not from the two digits in the text.
    EXPECT_EQ(JulianDayFromDate(parsed.year, 3, 1), parsed.julian) << text;
  }
  DateTime exact;
  exact.SetDateExact(26, 3, 1);
  EXPECT_EQ(26, exact.year);
}

TEST(Arithmetic, CarriesIntoLargerUnits) {
  struct Row {
    DateTime start;
    char unit;  // 'd', 'h' or 'm'
    int n;
    DateTime expected;
  };
  // Negative steps need a carry that rounds down. 10:00 less 34 hours is hour -24, which is
  // exactly one day back at hour 0, not hour 24 and not two days back. 10:00 less 10 hours lands
  // on hour 0 of the same day. The rows without a time check that AddDays leaves the -1 fields
  // alone.
  const Row rows[] = {
      {MakeDateTime(2026, 12, 31, 23, 30, 5), 'm', 45, MakeDateTime(2027, 1, 1, 0, 15, 5)},
      {MakeDateTime(2026, 1, 1, 0, 10, 0), 'm', -45, MakeDateTime(2025, 12, 31, 23, 25, 0)},
      {MakeDateTime(2026, 3, 1, 0, 0, 0), 'm', -1, MakeDateTime(2026, 2, 28, 23, 59, 0)},
      {MakeDateTime(2026, 3, 1, 10, 0, 0), 'm', 1500, MakeDateTime(2026, 3, 2, 11, 0, 0)},
      {MakeDateTime(2026, 3, 1, 10, 0, 0), 'h', -34, MakeDateTime(2026, 2, 28, 0, 0, 0)},
      {MakeDateTime(2026, 3, 1, 10, 0, 0), 'h', 14, MakeDateTime(2026, 3, 2, 0, 0, 0)},
      {MakeDateTime(2026, 3, 1, 10, 0, 0), 'h', -10, MakeDateTime(2026, 3, 1, 0, 0, 0)},
      {MakeDateTime(1582, 10, 4, 12, 0, 0), 'd', 1, MakeDateTime(1582, 10, 15, 12, 0, 0)},
      {MakeDateTime(1, 1, 1), 'd', -1, MakeDateTime(-1, 12, 31)},
      {MakeDateTime(2024, 2, 28), 'd', 366, MakeDateTime(2025, 2, 28)},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    DateTime t = rows[i].start;
    if (rows[i].unit == 'd') t.AddDays(rows[i].n);
    if (rows[i].unit == 'h') t.AddHours(rows[i].n);
    if (rows[i].unit == 'm') t.AddMinutes(rows[i].n);
    const DateTime& e = rows[i].expected;
    EXPECT_EQ(e.julian, t.julian) << "row " << i;
    // Packs the date into one number so that a single check covers three fields. Month and day
    // stay below 10000 together, so they cannot spill into the year.
    EXPECT_EQ(e.year * 10000 + e.month * 100 + e.day, t.year * 10000 + t.month * 100 + t.day) << "row " << i;
    EXPECT_EQ(e.weekday, t.weekday) << "row " << i;
    EXPECT_EQ(e.time.hour, t.time.hour) << "row " << i;
    EXPECT_EQ(e.time.minute, t.time.minute) << "row " << i;
    EXPECT_EQ(e.time.second, t.time.second) << "row " << i;
  }
}

// 23:30 plus 90 minutes is 25:00, which wraps to 1:00. The carried day is dropped because day
// number 0 means no date, and adding to it would turn it into a real date in the distant past.
TEST(Arithmetic, ATimeWithoutDateNeverGainsOne) {
  DateTime t;
  t.time = TimeOfDay{23, 30, 0};
  t.AddMinutes(90);
  EXPECT_EQ(1, t.time.hour);
  EXPECT_EQ(0, t.time.minute);
  EXPECT_EQ(0, t.julian);
  EXPECT_EQ(0, t.year);
  EXPECT_TRUE(t.IsDateInvalid());
  t.AddDays(5);
  EXPECT_EQ(0, t.julian);
}

TEST(Arithmetic, SecondsAndComparisons) {
  DateTime a = MakeDateTime(2026, 12, 17, 10, 30, 15);
  DateTime b = MakeDateTime(2026, 12, 16, 10, 29, 0);
  // The product is about 2.1e11, too large for a 32-bit int, hence the 64-bit operand.
  EXPECT_EQ(int64_t{2461391} * 86400 + 10 * 3600 + 30 * 60 + 15, a.ToSeconds());
  // The values are one day and 75 seconds apart, or 86475 seconds. That is 1441.25 minutes; the
  // reverse difference gives -1441, where rounding down would give -1442.
  EXPECT_EQ(86400 + 75, a.SecondsSince(b));
  EXPECT_EQ(1441, a.MinutesSince(b));
  EXPECT_EQ(-1441, b.MinutesSince(a)) << "truncating toward zero";
  // Unset time fields count as zero seconds. Adding them as -1 each would put the value 3661
  // seconds before midnight.
  DateTime dateOnly = MakeDateTime(2026, 12, 17);
  EXPECT_EQ(int64_t{2461391} * 86400, dateOnly.ToSeconds());
  DateTime timeOnly;
  timeOnly.time = TimeOfDay{1, 2, 3};
  EXPECT_EQ(3723, timeOnly.ToSeconds());

  DateTime noDate;
  struct Row {
    DateTime x, y;
    int date, full;
  };
  // A missing date sorts before a real one and equals another missing date. A missing time ranks
  // as midnight, so the last row compares equal even with the time included.
  const Row rows[] = {
      {a, b, 1, 1},
      {b, a, -1, -1},
      {a, dateOnly, 0, 1},
      {noDate, noDate, 0, 0},
      {noDate, a, -1, -1},
      {a, noDate, 1, 1},
      {MakeDateTime(2026, 1, 1, 0, 0, 0), MakeDateTime(2026, 1, 1), 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(rows[i].date, rows[i].x.CompareDate(rows[i].y)) << "row " << i;
    EXPECT_EQ(rows[i].full, rows[i].x.Compare(rows[i].y)) << "row " << i;
    EXPECT_EQ(rows[i].date, CompareDateTimes(rows[i].x, rows[i].y, false)) << "row " << i;
    EXPECT_EQ(rows[i].full, CompareDateTimes(rows[i].x, rows[i].y, true)) << "row " << i;
  }
  TimeOfDay unset;
  EXPECT_EQ(0, unset.Compare(TimeOfDay{0, 0, 0}));
  EXPECT_EQ(-1, unset.Compare(TimeOfDay{0, 0, 1}));
  EXPECT_EQ(1, (TimeOfDay{0, 1, 0}).Compare(unset));
}

TEST(Arithmetic, NowIsTheSystemClock) {
  DateTime local = DateTime::NowLocal();
  DateTime utc = DateTime::NowUtc();
  EXPECT_FALSE(local.IsInvalid());
  EXPECT_FALSE(utc.IsInvalid());
  // The clock is read again inside the call, so a minute may have passed since the value was
  // taken; hence a tolerance instead of zero.
  EXPECT_LE(std::llabs(local.MinutesBeforeNow()), 1);
  EXPECT_LE(std::llabs(utc.SecondsBeforeUtcNow()), 60);
  EXPECT_EQ(ClockYear(), local.year);
  String now;
  FormatNowA(now, "yy");
  EXPECT_EQ(std::to_string(ClockYear()), BytesOf(now));
}

TEST(Formatting, PatternItems) {
  struct Row {
    DateTime t;
    const char* pattern;
    const char* expected;
  };
  const DateTime thursday = MakeDateTime(2026, 12, 17, 15, 4, 9);
  // A null or empty pattern falls back to the default layout. Letters are matched in runs of at
  // most two, so yyyy is yy twice and YYY is YY followed by Y. Lone letters with no meaning, such
  // as a or x, are copied through. The padding of yy counts the minus sign, so -44 becomes -044.
  // Unset times print their -1, and a missing date gives empty weekday names.
  const Row rows[] = {
      {thursday, nullptr, "12/17/26 3:04:09p"},
      {thursday, "", "12/17/26 3:04:09p"},
      {thursday, "m/d/y h:ii:ssap", "12/17/26 3:04:09p"},
      {thursday, "yy-mm-dd HH:ii:ss", "2026-12-17 15:04:09"},
      {thursday, "yyyy", "20262026"},
      {thursday, "MM M WW W ww w", "December Dec Thursday Thu 05 5"},
      {thursday, "hh h AP H", "03 3 p.m. 15"},
      {thursday, "a A x z", "a A x z"},
      {MakeDateTime(2026, 5, 3, 0, 7, 0), "h:i ap AP mm dd", "12:7 a a.m. 05 03"},
      {MakeDateTime(2026, 5, 3, 12, 0, 0), "h ap", "12 p"},
      {MakeDateTime(-44, 3, 15, 11, 0, 0), "yy y", "-044 -44"},
      {MakeDateTime(2026, 5, 3), "H:i:s", "-1:-1:-1"},
      {DateTime(), "W|WW|m/d/y", "||0/0/00"},
      {thursday, "YY|Y|DD|D", "Twenty Twenty Six|Twenty Six|Seventeenth|17th"},
      {MakeDateTime(2005, 3, 22), "YY, Y, DD, D", "Two Thousand Five, Oh Five, Twenty Second, 22nd"},
      {MakeDateTime(1999, 1, 1), "YY Y DD D", "Nineteen Ninety Nine Ninety Nine First 1st"},
      {MakeDateTime(2000, 7, 3), "YYY|DDD", "Two ThousandOh Zero|Third3rd"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The old content shows whether the formatter replaces the string or appends to it.
    String out("old");
    rows[i].t.FormatA(out, rows[i].pattern);
    EXPECT_EQ(rows[i].expected, BytesOf(out)) << "row " << i;
    String wide("old");
    rows[i].t.FormatW(wide, rows[i].pattern);
    // Widening character by character is enough because the expected texts are plain ASCII.
    std::string e = rows[i].expected;
    EXPECT_EQ(std::wstring(e.begin(), e.end()), UnitsOf(wide)) << "row " << i;
  }
}

TEST(Formatting, Durations) {
  struct Row {
    int64_t seconds;
    int flags;
    const char* expected;
  };
  // At most two neighbouring units are shown and the rest is cut off: 7322 seconds is 2 hours, 2
  // minutes and 2 seconds, and the last part is lost. A zero second unit stays unless
  // kDurationDropZero is set. The seconds-only form has a fixed plural and also takes negative
  // values. The last row exceeds 32 bits.
  const Row rows[] = {
      {59, 0, "59 seconds"},
      // Up to 99 seconds stay seconds.
      {61, 0, "61 seconds"},
      {99, 0, "99 seconds"},
      {1, 0, "1 seconds"},
      {-5, 0, "-5 seconds"},
      {100, 0, "1 minute, 40 seconds"},
      {121, 0, "2 minutes, 1 second"},
      {120, 0, "2 minutes, 0 seconds"},
      {120, kDurationDropZero, "2 minutes"},
      {3600, 0, "1 hour, 0 minutes"},
      {3600, kDurationDropZero, "1 hour"},
      {7322, 0, "2 hours, 2 minutes"},
      {90061, 0, "1 day, 1 hour"},
      {172800, kDurationDropZero, "2 days"},
      {int64_t{86400} * 100000 + 3600 * 5, 0, "100000 days, 5 hours"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String out("old");
    FormatDuration(out, rows[i].seconds, rows[i].flags);
    EXPECT_EQ(rows[i].expected, BytesOf(out)) << "row " << i;
  }
}

TEST(Formatting, UtcOffsets) {
  struct Row {
    int minutes;
    const char* expected;
  };
  // The sign is written once and the digits come from the magnitude: -90 is 1 hour 30 minutes, so
  // -0130.
  const Row rows[] = {{330, "+0530"}, {0, "+0000"}, {-300, "-0500"}, {-90, "-0130"}, {840, "+1400"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    String out("old");
    FormatUtcOffset(out, rows[i].minutes);
    EXPECT_EQ(rows[i].expected, BytesOf(out)) << "row " << i;
  }
}

// The result field is what ParseA returns, and it reports a valid time of day, not a valid date: a
// text with just a date gives false although its date is filled in. Hour -1 means that no time was
// found.
struct ParseRow {
  const char* text;
  bool dayFirst;
  bool result;
  int year, month, day;  // month 0: no valid date expected
  int hour, minute, second;
};

// Missing parts get defaults: the day becomes 1 in "12/2026", and seconds become 0 once hour and
// minute are read. 12 am is hour 0 and 12 pm stays 12. "24:00" returns false yet leaves 24 in the
// hour, so callers must check the result before using the time. Two numbers without a colon are
// not a time.
const ParseRow kParseRows[] = {
    {"2026-12-17 10:30", false, true, 2026, 12, 17, 10, 30, 0},
    {"2026-12-17T08:09:10", false, true, 2026, 12, 17, 8, 9, 10},
    {"17/12/2026", true, false, 2026, 12, 17, -1, -1, -1},
    {"12/17/2026", false, false, 2026, 12, 17, -1, -1, -1},
    {"17.12.2026 1:02", true, true, 2026, 12, 17, 1, 2, 0},
    {"10:30pm", false, true, 0, 0, 0, 22, 30, 0},
    {"12:15 am", false, true, 0, 0, 0, 0, 15, 0},
    {"12:00 p.m.", false, true, 0, 0, 0, 12, 0, 0},
    {"  7:05:09 PM", false, true, 0, 0, 0, 19, 5, 9},
    {"January 5, 2026", false, false, 2026, 1, 5, -1, -1, -1},
    {"Jan 5th 2026", false, false, 2026, 1, 5, -1, -1, -1},
    {"Thursday, December 17, 2026", false, false, 2026, 12, 17, -1, -1, -1},
    {"thu, dec 17, 2026 9:05:07 AM", false, true, 2026, 12, 17, 9, 5, 7},
    {"January 2026", false, false, 2026, 1, 1, -1, -1, -1},
    {"17 December 2026", false, false, 2026, 12, 17, -1, -1, -1},
    {"17-Dec-2026 23:59:59", false, true, 2026, 12, 17, 23, 59, 59},
    {"12/2026", false, false, 2026, 12, 1, -1, -1, -1},
    {"2026/12/17, 6:00", false, true, 2026, 12, 17, 6, 0, 0},
    {"24:00", false, false, 0, 0, 0, 24, 0, 0},
    {"garbage", false, false, 0, 0, 0, -1, -1, -1},
    {"", false, false, 0, 0, 0, -1, -1, -1},
    {"Smarch 5, 2026", false, false, 0, 0, 0, -1, -1, -1},
    {"0/5/2026", false, false, 0, 0, 0, -1, -1, -1},
    {"10 30", false, false, 0, 0, 0, -1, -1, -1},
    // Blanks before a number are skipped wherever one is read.
    {"12/ 17/ 2026 10:\t30pm", false, true, 2026, 12, 17, 22, 30, 0},
    {"10: 30: 15", false, true, 0, 0, 0, 10, 30, 15},
};

TEST(Parsing, DatesAndTimes) {
  for (size_t i = 0; i < std::size(kParseRows); ++i) {
    const ParseRow& row = kParseRows[i];
    // Begins with a complete, valid value, so that a field ParseA fails to reset shows up as a
    // leftover 9 or 1999.
    DateTime t = MakeDateTime(1999, 9, 9, 9, 9, 9);
    EXPECT_EQ(row.result, t.ParseA(row.text, row.dayFirst)) << "row " << i;
    if (row.month != 0) {
      EXPECT_FALSE(t.IsDateInvalid()) << "row " << i;
      EXPECT_EQ(row.year, t.year) << "row " << i;
      EXPECT_EQ(row.month, t.month) << "row " << i;
      EXPECT_EQ(row.day, t.day) << "row " << i;
      EXPECT_EQ(JulianDayFromDate(row.year, row.month, row.day), t.julian) << "row " << i;
    } else {
      // Year and day are not compared here, since the table gives them no meaning when month is 0.
      EXPECT_TRUE(t.IsDateInvalid()) << "row " << i;
      EXPECT_EQ(0, t.julian) << "row " << i;
    }
    EXPECT_EQ(row.hour, t.time.hour) << "row " << i;
    EXPECT_EQ(row.minute, t.time.minute) << "row " << i;
    EXPECT_EQ(row.second, t.time.second) << "row " << i;
  }
}

TEST(Parsing, DayFirstOnlyWhereTheOrderIsOpen) {
  DateTime monthFirst;
  // An impossible month is not rescued by swapping it with the day; the flag alone decides the
  // order.
  monthFirst.ParseA("17/12/2026", false);
  EXPECT_TRUE(monthFirst.IsDateInvalid()) << "month 17";
  // The constructor takes no order flag and reads the month first.
  DateTime text("5/6/2026 1:00");
  EXPECT_EQ(5, text.month);
  EXPECT_EQ(6, text.day);
  EXPECT_EQ(1, text.time.hour);
  DateTime yearFirst;
  yearFirst.ParseA("2026-06-05", true);
  EXPECT_EQ(6, yearFirst.month) << "a leading year fixes the order";
  EXPECT_EQ(5, yearFirst.day);
}

TEST(Parsing, MonthNameWithoutYearTakesTheNumberAsYear) {
  DateTime t;
  EXPECT_TRUE(t.ParseA("Jan 5 10:30", false));
  // The 5 ends up as the year, 2005 when the clock says 2026, and the day falls back to 1 as it
  // does for "January 2026".
  EXPECT_EQ(NearestYearEndingIn(5), t.year);
  EXPECT_EQ(1, t.month);
  EXPECT_EQ(1, t.day);
  EXPECT_EQ(10, t.time.hour) << "the would-be year was the hour";
  EXPECT_EQ(30, t.time.minute);
}

TEST(Parsing, TimeWithOffsetAndNoDateKeepsNoDate) {
  // Asked of an empty DateTime because the parsed value has no date either, so both use the offset
  // that applies without one.
  int offset = DateTime().UtcOffsetMinutes();
  DateTime t;
  EXPECT_TRUE(t.ParseA("10:30 +0500", false));
  EXPECT_EQ(0, t.julian);
  EXPECT_TRUE(t.IsDateInvalid());
  // 10:30 at +0500 is 5:30 UTC, and adding the local offset gives local time. With an offset of
  // -480 the sum is -150; since % keeps the sign, 1440 is added and the remainder taken again,
  // giving 1290, or 21:30.
  int expected = ((10 * 60 + 30 + offset - 300) % 1440 + 1440) % 1440;
  EXPECT_EQ(expected / 60, t.time.hour);
  EXPECT_EQ(expected % 60, t.time.minute);
}

TEST(Parsing, TimeOfDayCursor) {
  const char* text = " 9:41am rest";
  TimeOfDay t;
  // ParseA moves the caller's pointer past what it consumed, including the am suffix, so that
  // parsing can go on from there.
  EXPECT_TRUE(t.ParseA(text));
  EXPECT_STREQ(" rest", text);
  EXPECT_EQ(9, t.hour);
  const char* noColon = "941";
  // Reuses the object holding 9:41 to show that a failed parse resets the fields to -1 instead of
  // keeping the earlier time.
  EXPECT_FALSE(t.ParseA(noColon));
  EXPECT_EQ(-1, t.hour);
  EXPECT_EQ(-1, t.second);
}

}  // namespace
