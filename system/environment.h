// Environment variables and their expansion, the Windows and temporary folders, WOW64 file-system redirection.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// Replaces the UTF-16 text by ExpandEnvironmentStringsW's result (at most 31999 units);
// false, the text unchanged, when the call fails or the result is longer.
bool ExpandEnvironmentW(String& text);
// The variable's UTF-16 text; false, out emptied, when it is missing, empty, or 65536
// units or longer.
bool GetEnvironmentVariableW(const wchar_t* name, String& out);

// GetWindowsDirectoryW / A; empty when the call fails.
String GetWindowsDirectoryPathW();
String GetWindowsDirectoryPathA();

// The temporary folder in UTF-16, without a trailing '\': GetTempPathW's folder when it
// exists, else the Windows folder's "temp" when that exists, else empty with last error 3
// (ERROR_PATH_NOT_FOUND). Computed on the first call; each call gives a copy.
String GetTempDirectory();
// The same choice made anew on every call (what GetTempDirectory keeps).
String FindTempDirectory();
// The choice between GetTempPathW's folder and the Windows folder's "temp"; empty, last
// error 3, when neither exists.
String ChooseTempDirectory(const String& tempPath, const String& windowsFolder);

// Wow64DisableWow64FsRedirection / Wow64RevertWow64FsRedirection when kernel32 has them;
// false (last error 120, saved value null) otherwise.
bool DisableWow64Redirection(void** saved);
bool RevertWow64Redirection(void* saved);
