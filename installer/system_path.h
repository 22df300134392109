// The installation's folder in the machine's PATH: added by the install run, taken out by the uninstaller.
#pragma once
#include "core/string_buffer.h"

// Adds the folder to the PATH text, or removes it, without regard to case; true when the
// text changed. Entries match whole: "C:\App" is not found inside "D:\C:\App" or "C:\App2".
bool EditPathText(String& path, const String& folder, bool add);

// The machine's "Path" under the Session Manager's Environment key, edited as EditPathText
// does and written back as an expandable text when it changed. An empty folder is
// InstallDir, a relative one is joined to it; a missing key or an empty PATH changes
// nothing; a folder to add that does not exist is logged and not added.
void EditSystemPath(bool add, const String& folder);
