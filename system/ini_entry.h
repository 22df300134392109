// One entry of an INI file, written or removed.
#pragma once

// Section, key and value in the ANSI code page; the file an 8-bit path (ANSI, or '|' and
// UTF-8). A null value removes the key from the section. WritePrivateProfileStringW's answer.
bool WriteIniEntryA(const char* section, const char* key, const char* value, const char* file);
