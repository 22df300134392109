// FileStamp and the time conversions of file time stamps.
#include "system/file_stamp.h"

namespace {

// Converts directory time stamps between FILETIME, SYSTEMTIME, DateTime and the plain fields of
// FileStamp, and orders stamps. SYSTEMTIME is the middle step between FILETIME and the two field
// types. Shifts between UTC and local time are done on the 64-bit tick count, with the offset
// OffsetOn finds for the date at hand. A tick is 100 nanoseconds, so a minute has 60 * 10,000,000
// of them.
constexpr int64_t kTicksPerMinute = 600000000LL;

int64_t Ticks(const FILETIME& ft) { return (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime; }

FILETIME FromTicks(int64_t ticks) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks);
  // The unsigned cast makes the shift fill with zeros rather than copies of the sign bit.
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return ft;
}

// The UTC offset in minutes that applies to the date of the FILETIME.
bool OffsetOn(const FILETIME& ft, int& minutes) {
  // The value is read as it stands, UTC for one caller and local time for the other. On failure
  // minutes stays unset, so the result must be tested before it is used.
  DateTime date;
  if (!FileTimeToDateTime(ft, date)) return false;
  minutes = date.UtcOffsetMinutes();
  return true;
}

int Sign(int64_t value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

}  // namespace

bool FileStamp::SetFromSystemTime(const SYSTEMTIME& st) {
  year = st.wYear;
  month = st.wMonth;
  day = st.wDay;
  hour = st.wHour;
  minute = st.wMinute;
  second = st.wSecond;
  return true;
}

bool FileStamp::SetFromFileTime(const FILETIME& ft) {
  SYSTEMTIME st;
  // A FILETIME the system rejects leaves the stamp unchanged.
  if (!FileTimeToSystemTime(&ft, &st)) return false;
  return SetFromSystemTime(st);
}

bool FileStamp::SetFromFileTimeLocal(const FILETIME& ft) {
  FILETIME local;
  return FileTimeUtcToLocal(ft, local) && SetFromFileTime(local);
}

bool FileStamp::ToSystemTime(SYSTEMTIME& st) const {
  // An unset stamp fails here through month 0 or hour -1. Day 31 passes in any month; ToFileTime
  // relies on SystemTimeToFileTime to refuse a date such as 31 February.
  if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  st = SYSTEMTIME{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  return true;
}

bool FileStamp::ToFileTime(FILETIME& ft) const {
  SYSTEMTIME st;
  return ToSystemTime(st) && SystemTimeToFileTime(&st, &ft);
}

void FileStamp::ToDateTime(DateTime& out) const {
  out = DateTime();
  if (!HasDate() || !HasTime()) return;
  out.SetDateExact(year, month, day);
  out.time.hour = hour;
  out.time.minute = minute;
  out.time.second = second;
}

int FileStamp::Compare(const FileStamp& other) const {
  // -1 puts the stamp that has a date first.
  if (HasDate() != other.HasDate()) return HasDate() ? -1 : 1;
  if (HasDate()) {
    if (year != other.year) return Sign(int64_t{year} - other.year);
    if (month != other.month) return Sign(int64_t{month} - other.month);
    if (day != other.day) return Sign(int64_t{day} - other.day);
  }
  if (HasTime() != other.HasTime()) return HasTime() ? -1 : 1;
  if (!HasTime()) return 0;
  // Taken over the whole time of day, so 10:59:59 and 11:00:00 differ by -3600 + 3540 + 59 = -1
  // and count as equal. Across midnight the day has already decided.
  int64_t seconds = (int64_t{hour} - other.hour) * 3600 + (int64_t{minute} - other.minute) * 60 +
                    (int64_t{second} - other.second);
  return seconds > -2 && seconds < 2 ? 0 : Sign(seconds);
}

void FileStamp::Format(String& out) const {
  // Fields are printed unchecked: a default stamp gives "0/00/00 -1:00:00".
  out.FormatA("%d/%02d/%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

bool DateTimeToFileTime(const DateTime& in, FILETIME& out) {
  SYSTEMTIME st;
  return DateTimeToSystemTime(in, st) && SystemTimeToFileTime(&st, &out);
}

bool FileTimeToDateTime(const FILETIME& in, DateTime& out) {
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&in, &st)) return false;
  SystemTimeToDateTime(st, out);
  return true;
}

bool DateTimeToSystemTime(const DateTime& in, SYSTEMTIME& out) { return in.ToSystemTime(out); }

void SystemTimeToDateTime(const SYSTEMTIME& in, DateTime& out) {
  // Reset first, so that nothing of the earlier value survives in fields the conversion does not
  // set.
  out = DateTime();
  out.SetFromSystemTime(in);
}

bool FileTimeUtcToLocal(const FILETIME& in, FILETIME& out) {
  int minutes;
  if (!OffsetOn(in, minutes)) return false;
  // Local time is UTC plus the offset: with 120 minutes, 12:00 becomes 14:00. The input is read in
  // full before out is written, so both may be the same object.
  out = FromTicks(Ticks(in) + minutes * kTicksPerMinute);
  return true;
}

bool FileTimeLocalToUtc(const FILETIME& in, FILETIME& out) {
  int minutes;
  // The offset is looked up with the local time itself, then subtracted: with 120 minutes, 14:00
  // becomes 12:00.
  if (!OffsetOn(in, minutes)) return false;
  out = FromTicks(Ticks(in) - minutes * kTicksPerMinute);
  return true;
}
