// Date texts in the user's locale through GetDateFormat and the locale's long date formats.
#include "core/date_time.h"

#include "core/list.h"

namespace {

// Capacity in characters. The wide path uses it as it is, while the 8-bit path doubles it, because
// a double-byte code page may need two bytes for one character.
constexpr int kLocaleDateBufferUnits = 512;

// The enumeration callbacks take no context argument: they append to this list, which
// one caller at a time points at its own.
List<String>* date_format_sink = nullptr;

// Returning TRUE keeps the enumeration going; FALSE would end it after this format.
BOOL CALLBACK CollectDateFormatA(LPSTR format) {
  date_format_sink->Add(String(format));
  return TRUE;
}

BOOL CALLBACK CollectDateFormatW(LPWSTR format) {
  date_format_sink->Add(String(format));
  return TRUE;
}

// The locale's long date formats, in the locale's order.
void CollectLongDateFormats(LCID locale, bool wide, List<String>& formats) {
  date_format_sink = &formats;
  if (wide) {
    EnumDateFormatsW(CollectDateFormatW, locale, DATE_LONGDATE);
  } else {
    EnumDateFormatsA(CollectDateFormatA, locale, DATE_LONGDATE);
  }
  // The list belongs to the caller and may be a local, so the pointer must not outlast the
  // enumeration, which has finished by the time the Enum call returns.
  date_format_sink = nullptr;
}

// In Windows date formats "dddd" is the full weekday name. "dddd, d MMMM yyyy" therefore has the
// part and "d MMMM yyyy" has not; an abbreviated "ddd" does not count.
bool HasWeekdayPart(const String& format, bool wide) {
  return wide ? StrContainsW(format.TextW(), L"dddd") : StrContainsA(format.TextA(), "dddd");
}

// The first long format with (or without) the weekday, else the first; false when the
// locale has none.
bool ChooseLongDateFormat(LCID locale, bool wide, bool withWeekday, String& chosen) {
  List<String> formats;
  CollectLongDateFormats(locale, wide, formats);
  if (formats.First() == nullptr) return false;
  Iterator it;
  for (String* f = formats.Begin(it); f != nullptr; f = formats.Next(it)) {
    // Comparing for equality serves both wishes: with withWeekday false, the first format lacking
    // the weekday wins.
    if (HasWeekdayPart(*f, wide) == withWeekday) {
      chosen = *f;
      return true;
    }
  }
  chosen = *formats.First();
  return true;
}

// "May." of an abbreviating format ("MMM.") loses its point: May has no abbreviation.
void DropPointAfterMay(String& text, const void* format, bool wide) {
  // With a predefined style there is no format text to look into, so the result stays as Windows
  // wrote it.
  if (format == nullptr) return;
  if (wide) {
    if (!StrContainsW(static_cast<const wchar_t*>(format), L"MMM.")) return;
    const wchar_t* may = StrFindW(text.TextW(), L"May.");
    // The point is the fourth character of the match: in "5 May. 2024" the match starts at 2 and
    // the character at 5 goes.
    if (may != nullptr) text.DeleteW(static_cast<int>(may - text.TextW()) + 3, 1);
  } else {
    if (!StrContainsA(static_cast<const char*>(format), "MMM.")) return;
    const char* may = StrFindA(text.TextA(), "May.", true);
    if (may != nullptr) text.Splice(static_cast<int>(may - text.TextA()) + 3, 1, nullptr, 0);
  }
}

// Shared body of both widths. The weekday flags win over everything else, then the short, long and
// year-month styles in that order; only when none applies is format used as a format text of the
// width given by kLocaleDateWide.
void FormatLocaleDate(String& out, int year, int month, int day, const void* format, int flags) {
  bool wide = (flags & kLocaleDateWide) != 0;
  LCID locale = (flags & kLocaleDateSystemLocale) ? LOCALE_SYSTEM_DEFAULT : GetThreadLocale();
  // The format argument may carry a style constant instead of an address, so it is compared as a
  // number before anything reads it as text.
  intptr_t choice = reinterpret_cast<intptr_t>(format);
  DWORD dateFlags = 0;
  String chosen;
  if (flags & (kLocaleDateLongWithWeekday | kLocaleDateLongWithoutWeekday)) {
    if (!ChooseLongDateFormat(locale, wide, (flags & kLocaleDateLongWithWeekday) != 0, chosen)) {
      out.SetEmpty();
      return;
    }
    // From here format points into chosen, which must stay alive and unchanged until
    // DropPointAfterMay has run.
    format = chosen.Data();
  } else if (choice == kLocaleShortFormat || (flags & kLocaleDateShort)) {
    dateFlags = DATE_SHORTDATE;
  } else if (choice == kLocaleLongFormat || (flags & kLocaleDateLong)) {
    dateFlags = DATE_LONGDATE;
  } else if (choice == kLocaleYearMonthFormat || (flags & kLocaleDateYearMonth)) {
    dateFlags = DATE_YEARMONTH;
  }
  // GetDateFormat takes either a style flag or a format text, not both. Clearing the pointer also
  // keeps a style constant from being read as text further down.
  if (dateFlags != 0) format = nullptr;

  SYSTEMTIME date = {};
  date.wYear = static_cast<WORD>(year);
  date.wMonth = static_cast<WORD>(month);
  date.wDay = static_cast<WORD>(day);
  // SYSTEMTIME counts weekdays from 0 for Sunday, hence the - 1.
  date.wDayOfWeek = static_cast<WORD>(WeekdayFromJulianDay(JulianDayFromDate(year, month, day)) - 1);
  String text;
  int written = 0;
  if (wide) {
    wchar_t* buffer = text.SetLengthExactW(kLocaleDateBufferUnits);
    written = GetDateFormatW(locale, dateFlags, &date, static_cast<const wchar_t*>(format), buffer,
                             kLocaleDateBufferUnits);
    if (written > 0) text.FixLengthExactW();
  } else {
    char* buffer = text.SetLengthExact(kLocaleDateBufferUnits * 2);
    written = GetDateFormatA(locale, dateFlags, &date, static_cast<const char*>(format), buffer,
                             kLocaleDateBufferUnits * 2);
    if (written > 0) text.FixLengthA();
  }
  // GetDateFormat returns 0 on failure, for example for a date it does not accept; the buffer's
  // contents are then dropped.
  if (written <= 0) text.Free();
  DropPointAfterMay(text, format, wide);
  out.Take(text);
}

}  // namespace

void FormatLocaleDateA(String& out, int year, int month, int day, const char* format, int flags) {
  FormatLocaleDate(out, year, month, day, format, flags);
}

// The added flag tells the shared body that format, passed on as an untyped pointer, is UTF-16.
void FormatLocaleDateW(String& out, int year, int month, int day, const wchar_t* format, int flags) {
  FormatLocaleDate(out, year, month, day, format, flags | kLocaleDateWide);
}

void DateTime::FormatLocaleDate(String& out, const char* format, int flags) const {
  if (IsDateInvalid()) {
    out.SetEmpty();
    return;
  }
  FormatLocaleDateA(out, year, month, day, format, flags);
}
