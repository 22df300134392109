// The process-wide cache of host names for which the system resolver had no data.
#pragma once
#include "core/string_buffer.h"

// Failed names are believed for 60 minutes.
constexpr int kFailedHostMinutes = 60;

// True when the name (lower-cased by the caller) failed less than 60 minutes ago; an
// older entry is removed.
bool IsRecentFailedHost(const String& key);
// Enters the name with the local time, after purging the entries 60 minutes old or older.
void RecordFailedHost(const String& key);
// Forgets every failed name.
void ClearFailedHosts();
