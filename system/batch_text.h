// Batch text for the command interpreter: PAUSE lines, the code page of the file, the interpreter's path.
#pragma once
#include "core/string_buffer.h"
#include "system/os_version.h"

// The 8-bit batch text without the lines that, trimmed and less one leading '@', read
// PAUSE in any case ("pause >nul" stays). Every kept line is unchanged and ends in CR LF.
String RemovePauseLines(const String& text);

// Converts UTF-16 batch text in place to the bytes of its file, with a first line that
// sets the interpreter's code page: on Windows 7 or later text with a character outside
// ASCII becomes UTF-8 after "@chcp 65001 >nul\r\n"; all other text becomes code page
// 1252 after "@chcp 1252 >nul\r\n", "?" for every character 1252 lacks. False, the text
// emptied, when the conversion fails.
bool EncodeBatchText(String& text, const OsVersionInfo& windows);
bool EncodeBatchText(String& text);

// "%comspec%" expanded, when that works, is not blank and is not "%comspec%" itself;
// else the Windows folder's "command.com" on Windows 9x, the system folder's "cmd.exe"
// on any other Windows. The caller checks that the file exists.
String GetCommandInterpreterPath(const OsVersionInfo& windows);
String GetCommandInterpreterPath();
