// The uninstall record's protection where every user may write the install folder.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// With H 0x40000 the install folder grants Everyone full access, which the uninstaller and
// Uninstall.DAT would inherit: administrators start the one and it obeys the other. The file
// gets a protected DACL made of the install folder's entries less Everyone's. 0 when done or
// not wanted; else the code of the DACL read or write (1319 without the Everyone SID).
DWORD ProtectRecordFile(const String& pathW);
