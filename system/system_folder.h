// The Windows system folder and the system's own programs by their full paths.
#pragma once
#include "core/string_buffer.h"

// GetSystemDirectoryW (260 units); when that gives nothing, the Windows folder +
// "System32" on Windows NT, + "System" otherwise.
String GetSystemDirectoryPath();
// The full path of a program that comes with Windows (regsvr32.exe, regedit.exe, cmd.exe,
// notepad.exe): the system folder's file when it exists, else the Windows folder's file
// when that exists, else the system folder's path (so that starting it fails with
// "not found"). Never the bare name: CreateProcessW would look in the program's own
// folder first, which for an installer is often a downloads folder.
String GetSystemProgramPathW(const wchar_t* name);
