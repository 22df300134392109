// Tests of the UTC offsets and conversions, under the time zones that the test's TZ sets,
// and of the locale's date texts.
#include "core/date_time.h"

#include <gtest/gtest.h>

#include <string>

#include "core/code_pages.h"

namespace {

std::string BytesOf(const String& s) { return std::string(s.TextA(), s.Length()); }
std::wstring UnitsOf(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// Gives noon of the day. The weekday field stays 0 whatever the date is, so an offset can be right
// here just when it is worked out from year, month and day.
SYSTEMTIME Day(int year, int month, int day) {
  SYSTEMTIME st = {};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = 12;
  return st;
}

// A complete local or UTC time with the seconds at 0, for the rows that compare whole DateTimes.
DateTime MakeDateTime(int year, int month, int day, int hour, int minute) {
  DateTime t;
  t.SetDateExact(year, month, day);
  t.time = TimeOfDay{hour, minute, 0};
  return t;
}

// The zone cases run only in the runs that set TZ (tests/core/CMakeLists.txt).
bool ZoneIs(const char* zone) {
  char value[64] = "";
  DWORD n = GetEnvironmentVariableA("TZ", value, sizeof(value));
  // GetEnvironmentVariableA gives 0 for an unset variable and the needed size when the buffer is
  // too small. The two limits reject both cases before the value is compared.
  return n > 0 && n < sizeof(value) && std::string(value) == zone;
}

// GTEST_SKIP returns from the function it stands in, so this must be used directly in a test body.
// The zone must be a string literal, because it is joined to the message.
#define REQUIRE_ZONE(zone) \
  if (!ZoneIs(zone)) GTEST_SKIP() << "runs with TZ=" zone

struct OffsetRow {
  int year, month, day;
  // Minutes to add to UTC to get local time: 120 is two hours ahead.
  int offset;
};

// Checks that four ways to the offset agree for each row: the function for a SYSTEMTIME, a
// DateTime that has a date but no time, the text from FormatUtcOffset, and the pattern "b".
void ExpectOffsets(const OffsetRow* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const OffsetRow& row = rows[i];
    EXPECT_EQ(row.offset, GetUtcOffsetForDate(Day(row.year, row.month, row.day))) << "row " << i;
    DateTime dateOnly;
    dateOnly.SetDateExact(row.year, row.month, row.day);
    EXPECT_EQ(row.offset, dateOnly.UtcOffsetMinutes()) << "row " << i;
    String text;
    FormatUtcOffset(text, row.offset);
    String fromDate;
    dateOnly.FormatUtcOffset(fromDate);
    EXPECT_EQ(BytesOf(text), BytesOf(fromDate)) << "row " << i;
    String pattern;
    dateOnly.FormatA(pattern, "b");
    EXPECT_EQ(BytesOf(text), BytesOf(pattern)) << "row " << i;
  }
}

TEST(TimeZoneBerlin, OffsetsFollowTheDaylightRules) {
  REQUIRE_ZONE("Europe/Berlin");
  // Summer time from the last Sunday of March to the last Sunday of October; the change
  // day counts whole (the time of the change is not considered).
  const OffsetRow rows[] = {
      {2026, 1, 15, 60},  {2026, 3, 28, 60},  {2026, 3, 29, 120}, {2026, 7, 15, 120},
      {2026, 10, 24, 120}, {2026, 10, 25, 60}, {2026, 12, 17, 60}, {2030, 3, 31, 120},
  };
  ExpectOffsets(rows, std::size(rows));
  int now = CurrentUtcOffset();
  // The value depends on the day of the run, so both offsets of the zone are allowed. The checks
  // below then tie it to today's date.
  EXPECT_TRUE(now == 60 || now == 120) << now;
  SYSTEMTIME today;
  GetLocalTime(&today);
  EXPECT_EQ(now, GetUtcOffsetForDate(today));
  EXPECT_EQ(now, DateTime().UtcOffsetMinutes()) << "no date: today";
}

TEST(TimeZoneBerlin, WithoutRulesForTheYearEveryDateTakesTheCurrentOffset) {
  REQUIRE_ZONE("Europe/Berlin");
  // The binding is state outside this test. The three offsets are read first and the rules bound
  // again before the checks, so that later tests find them in place.
  UnbindTimeZoneForYear();
  int now = CurrentUtcOffset();
  int january = GetUtcOffsetForDate(Day(2026, 1, 15));
  int july = GetUtcOffsetForDate(Day(2026, 7, 15));
  BindTimeZoneForYear();
  // January and July normally differ, 60 against 120. Both can equal the current offset just when
  // the rules of the year are not used.
  EXPECT_EQ(now, january);
  EXPECT_EQ(now, july);
  EXPECT_EQ(120, GetUtcOffsetForDate(Day(2026, 7, 15))) << "bound again";
}

TEST(TimeZoneBerlin, ConvertsBetweenLocalTimeAndUtc) {
  REQUIRE_ZONE("Europe/Berlin");
  struct Row {
    DateTime local, utc;
  };
  // Two rows cross a date boundary: 01:30 on July 15 less 120 minutes is 23:30 on the 14th, and
  // 00:30 on January 1 less 60 minutes falls in the year before.
  const Row rows[] = {
      {MakeDateTime(2026, 7, 15, 1, 30), MakeDateTime(2026, 7, 14, 23, 30)},
      {MakeDateTime(2026, 1, 1, 0, 30), MakeDateTime(2025, 12, 31, 23, 30)},
      {MakeDateTime(2026, 12, 17, 10, 0), MakeDateTime(2026, 12, 17, 9, 0)},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    DateTime t = rows[i].local;
    t.LocalToUtc();
    EXPECT_EQ(0, t.Compare(rows[i].utc)) << "row " << i;
    // Works on the UTC value from the step above, so the two conversions must cancel out, also
    // where the date had changed.
    t.UtcToLocal();
    EXPECT_EQ(0, t.Compare(rows[i].local)) << "row " << i;
  }
  // Has a date but no time. The hour -1 marks the unset time and must survive the conversion.
  DateTime invalid;
  invalid.SetDateExact(2026, 7, 15);
  invalid.LocalToUtc();
  EXPECT_EQ(-1, invalid.time.hour) << "an invalid DateTime is left alone";
}

TEST(TimeZoneBerlin, ParsedOffsetsConvertToLocalTime) {
  REQUIRE_ZONE("Europe/Berlin");
  struct Row {
    const char* text;
    DateTime expected;
  };
  // The offset in the text is taken off to get UTC, then the local offset of that date is added.
  // "10:30 -0500" is 15:30 UTC and 16:30 in December. "00:15 +0530" is 18:45 UTC on the day before
  // and 20:45 with summer time.
  const Row rows[] = {
      {"Dec 17, 2026 10:30 +0100", MakeDateTime(2026, 12, 17, 10, 30)},
      {"Dec 17, 2026 10:30 -0500", MakeDateTime(2026, 12, 17, 16, 30)},
      {"2026-12-17 23:30 -0500", MakeDateTime(2026, 12, 18, 5, 30)},
      {"2026-07-01 00:15 +0530", MakeDateTime(2026, 6, 30, 20, 45)},
      // An offset of 0 means "no offset": the time is taken as local.
      {"2026-07-01 10:00 +0000", MakeDateTime(2026, 7, 1, 10, 0)},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    DateTime t;
    EXPECT_TRUE(t.ParseA(rows[i].text, false)) << "row " << i;
    EXPECT_EQ(0, t.Compare(rows[i].expected)) << "row " << i << ": " << t.year << "-" << t.month << "-" << t.day
                                               << " " << t.time.hour << ":" << t.time.minute;
  }
}

// Daylight time starts later in the year than it ends, so it covers both ends of the calendar
// year. A plain test for "between start and end" would give January and December the wrong offset.
TEST(TimeZoneSydney, DaylightTimeRunsOverNewYear) {
  REQUIRE_ZONE("Australia/Sydney");
  // Daylight time from the first Sunday of October to the first Sunday of April.
  const OffsetRow rows[] = {
      {2026, 12, 17, 660}, {2026, 1, 15, 660}, {2026, 4, 4, 660},  {2026, 4, 5, 600},
      {2026, 6, 15, 600},  {2026, 10, 3, 600}, {2026, 10, 4, 660}, {2026, 11, 30, 660},
  };
  ExpectOffsets(rows, std::size(rows));
  DateTime summer = MakeDateTime(2026, 12, 17, 9, 0);
  summer.LocalToUtc();
  // 09:00 less 660 minutes is 22:00 on the day before.
  EXPECT_EQ(0, summer.Compare(MakeDateTime(2026, 12, 16, 22, 0)));
}

TEST(TimeZoneRules, TransitionDaysOfWeekRules) {
  struct Row {
    SYSTEMTIME date;
    // The week counts the weekday within the month, and 5 means the last one. For March 2026, week
    // 2 with weekday 0 is the 8th, and week 5 with weekday 5 is Friday the 27th.
    WORD ruleMonth, ruleWeek, ruleWeekday;
    // -1 for a date before the transition day, 0 on the day itself and 1 after it. Dates in
    // another month are decided by the month.
    int expected;
  };
  // Sundays (weekday 0) of March 2026: 1, 8, 15, 22, 29; the last Friday is the 27th.
  const Row rows[] = {
      {Day(2026, 3, 29), 3, 5, 0, 0},  {Day(2026, 3, 28), 3, 5, 0, -1}, {Day(2026, 3, 30), 3, 5, 0, 1},
      {Day(2026, 3, 8), 3, 2, 0, 0},   {Day(2026, 3, 1), 3, 1, 0, 0},   {Day(2026, 3, 27), 3, 5, 5, 0},
      {Day(2026, 2, 28), 3, 1, 0, -1}, {Day(2026, 4, 1), 3, 5, 0, 1},   {Day(2026, 12, 27), 12, 5, 0, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    SYSTEMTIME rule = {};
    rule.wMonth = rows[i].ruleMonth;
    rule.wDay = rows[i].ruleWeek;
    rule.wDayOfWeek = rows[i].ruleWeekday;
    EXPECT_EQ(rows[i].expected, CompareWithZoneTransition(rows[i].date, rule)) << "row " << i;
  }
  SYSTEMTIME absolute = {};
  absolute.wYear = 2027;
  absolute.wMonth = 1;
  absolute.wDay = 1;
  // 7 is no weekday, as 0 to 6 run from Sunday to Saturday. It stays set for both checks below,
  // where wDay is a day of the month and not a week number.
  absolute.wDayOfWeek = 7;
  // By month and day alone, December 31 would come after January 1. The year 2027 makes it
  // earlier.
  EXPECT_EQ(-1, CompareWithZoneTransition(Day(2026, 12, 31), absolute)) << "an absolute rule compares years first";
  // With the year 0 just month and day are compared, so December 31 matches in 2026.
  absolute.wYear = 0;
  absolute.wDay = 31;
  absolute.wMonth = 12;
  EXPECT_EQ(0, CompareWithZoneTransition(Day(2026, 12, 31), absolute));
}

struct LocaleRow {
  int year, month, day;
  // One of the format constants, kept as a number because the functions take it in place of a text
  // pointer. With 0 and no text the format pointer is null, and the flags choose the format.
  intptr_t format;  // 0: the text
  const char* text;
  int flags;
  const char* expected;
};

// The expected texts are in US English form. In the rows for May the dot right after the first
// month name is dropped: "d MMM. yyyy, MMM." gives "3 May 2026, May.". The dot in "MMM d." follows
// the day and stays. Month 13 gives an empty text.
const LocaleRow kLocaleRows[] = {
    {2026, 12, 17, kLocaleShortFormat, nullptr, 0, "12/17/2026"},
    {2026, 12, 17, 0, nullptr, kLocaleDateShort, "12/17/2026"},
    {2026, 12, 17, kLocaleLongFormat, nullptr, 0, "Thursday, December 17, 2026"},
    {2026, 12, 17, 0, nullptr, kLocaleDateLong | kLocaleDateSystemLocale, "Thursday, December 17, 2026"},
    {2026, 12, 17, kLocaleYearMonthFormat, nullptr, 0, "December 2026"},
    {2026, 12, 17, 0, nullptr, kLocaleDateYearMonth, "December 2026"},
    {2026, 12, 17, 0, nullptr, kLocaleDateLongWithWeekday, "Thursday, December 17, 2026"},
    {2026, 12, 17, 0, nullptr, kLocaleDateLongWithoutWeekday, "December 17, 2026"},
    {2026, 12, 17, 0, "d MMM. yyyy", 0, "17 Dec. 2026"},
    {2026, 5, 3, 0, "d MMM. yyyy, MMM.", 0, "3 May 2026, May."},
    {2026, 5, 3, 0, "d MMMM.", 0, "3 May"},
    {2026, 5, 3, 0, "MMM d.", 0, "May 3."},
    {2026, 13, 3, kLocaleShortFormat, nullptr, 0, ""},
};

TEST(LocaleDates, FormatsOfTheLocale) {
  for (size_t i = 0; i < std::size(kLocaleRows); ++i) {
    const LocaleRow& row = kLocaleRows[i];
    // The old content must be replaced, even by the empty result of the row with month 13.
    String narrow("old");
    // The constant travels inside the pointer itself, so it must be recognised by its value and
    // not read as text.
    const char* formatA = row.text ? row.text : reinterpret_cast<const char*>(row.format);
    FormatLocaleDateA(narrow, row.year, row.month, row.day, formatA, row.flags);
    EXPECT_EQ(row.expected, BytesOf(narrow)) << "row " << i;

    // Declared outside the condition because formatPointerW points into its buffer until the call
    // below is done.
    String formatW;
    if (row.text) MultiByteToUtf16(row.text, kMeasureLength, formatW, kAnsiCodePage);
    const wchar_t* formatPointerW = row.text ? formatW.TextW() : reinterpret_cast<const wchar_t*>(row.format);
    String wide("old");
    FormatLocaleDateW(wide, row.year, row.month, row.day, formatPointerW, row.flags);
    std::string e = row.expected;
    EXPECT_EQ(std::wstring(e.begin(), e.end()), UnitsOf(wide)) << "row " << i;
  }
  // Without a date the output is emptied and does not keep its old text.
  DateTime invalid;
  String out("old");
  invalid.FormatLocaleDate(out, reinterpret_cast<const char*>(kLocaleShortFormat), 0);
  EXPECT_EQ(0, out.Length());
  DateTime valid;
  valid.SetDateExact(2026, 12, 17);
  // With a null format the flag alone selects the short form, as in the table rows that have
  // neither format nor text.
  valid.FormatLocaleDate(out, nullptr, kLocaleDateShort);
  EXPECT_EQ("12/17/2026", BytesOf(out));
}

}  // namespace
