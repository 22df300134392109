// FileStamp, one time stamp of a directory entry, and the conversions between FILETIME, SYSTEMTIME and DateTime.
#pragma once
#include <cstdint>

#include "core/date_time.h"
#include "core/platform.h"
#include "core/string_buffer.h"

struct FileStamp {
  int32_t year = 0;
  int32_t month = 0;  // 0: no date
  int32_t day = 0;
  int32_t hour = -1;  // negative: no time
  int32_t minute = 0;
  int32_t second = 0;

  bool HasDate() const { return month != 0; }
  bool HasTime() const { return hour >= 0; }
  // Without a date or without a time of day: such a stamp takes part in no date rule.
  static bool IsUnset(const FileStamp& stamp) { return !stamp.HasDate() || !stamp.HasTime(); }

  bool SetFromSystemTime(const SYSTEMTIME& st);
  // The FILETIME as it is.
  bool SetFromFileTime(const FILETIME& ft);
  // A UTC FILETIME, converted to local time first.
  bool SetFromFileTimeLocal(const FILETIME& ft);
  // Milliseconds and weekday 0; false for a stamp SYSTEMTIME cannot hold.
  bool ToSystemTime(SYSTEMTIME& st) const;
  bool ToFileTime(FILETIME& ft) const;
  // Unset unless both the date and the time are set.
  void ToDateTime(DateTime& out) const;
  // Dates first (a stamp without a date comes last), then times (without a time comes
  // last); times less than 2 seconds apart are equal.
  int Compare(const FileStamp& other) const;
  // "%d/%02d/%02d %02d:%02d:%02d".
  void Format(String& out) const;
};

// False for an invalid date or time.
bool DateTimeToFileTime(const DateTime& in, FILETIME& out);
bool FileTimeToDateTime(const FILETIME& in, DateTime& out);
bool DateTimeToSystemTime(const DateTime& in, SYSTEMTIME& out);
void SystemTimeToDateTime(const SYSTEMTIME& in, DateTime& out);
// With the zone's bias in force on that date (not today's), so a summer date keeps its
// summer offset in winter.
bool FileTimeUtcToLocal(const FILETIME& in, FILETIME& out);
bool FileTimeLocalToUtc(const FILETIME& in, FILETIME& out);
