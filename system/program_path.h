// The running program's own path, folder, file name and drive.
#pragma once
#include "core/string_buffer.h"

// GetModuleFileNameW of the program with room for 1024 characters; false, out emptied,
// when the call fails or the path fills the whole room.
bool GetProgramPathW(String& out);
// The same as 8-bit path text (ToNarrowPath in the ANSI code page).
bool GetProgramPathA(String& out);
// The folder of the program's path (GetDirectoryW), its file name (GetFileNameW).
String GetProgramFolderW();
String GetProgramFileNameW();
// GetFileNameA of GetProgramPathA: '|'-marked when the path is.
String GetProgramFileNameA();
// The upper-case drive letter of the program's path; 0 for a network path.
char GetProgramDriveLetter();
// The letter and ':', empty when there is none.
String GetProgramDriveA();
String GetProgramDriveW();
// MakeAbsolutePathW against the program's folder.
bool MakeAbsoluteToProgramFolderW(String& path);
