// Moves and deletions carried out at the next reboot: the system's pending operations, or wininit.ini.
#pragma once
#include "core/string_buffer.h"

// MoveFileExW with MOVEFILE_DELAY_UNTIL_REBOOT on NT; wininit.ini's "[rename]" section
// on Windows 9x, or on NT when that fails and wininit.exe is present. True with last
// error 170 once scheduled.
bool ScheduleMoveAtReboot(const String& source, const String& target);
// The same for a deletion (true without setting 170).
bool ScheduleDeleteAtReboot(const String& path);
// The short 8.3 form of the path in the ANSI code page, '?' for what it lacks; the long
// form when the file has no short one yet.
String ShortAnsiPath(const String& path);
