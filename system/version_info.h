// The version resource of a file: reading it, its translations and strings, and the file version as text.
#pragma once
#include "core/string_buffer.h"

// The whole version resource of the file into block; false, block emptied, when the file
// has none (or cannot be read).
bool ReadVersionInfoW(const wchar_t* path, String& block);
// The same for an 8-bit path (ANSI, or '|' and UTF-8).
bool ReadVersionInfoA(const char* path, String& block);
// VerQueryValueA of the sub-block: the value's bytes (the length the resource gives,
// bounded by the block); false, out emptied, when there is no such value.
bool QueryVersionValue(const String& block, const char* subBlock, String& out);
// "\VarFileInfo\Translation": pairs of 16-bit language and code page. Without one, out
// holds the single pair 0x0409, 0x04E4 (US English, 1252) and the answer is false.
bool GetTranslation(const String& block, String& out);
// "%04X%04X" of the language and code page of the pair at index; empty when the pair lies
// outside the translations.
void FormatTranslation(const String& translations, int index, String& out);
// The file's first translation as text ("040904E4"); false, out emptied, without version data.
bool GetVersionTranslationOfFile(const wchar_t* path, String& out);
// "\StringFileInfo\<translation>\<name>", its terminating zero dropped; 8-bit text.
bool QueryVersionString(const String& block, const char* name, const String& translation, String& out);
// The named string of the file under its first translation; false, out emptied, without.
bool GetFileVersionString(const wchar_t* path, const char* name, String& out);
// The file's "FileVersion" with ',' turned into '.' and blanks, CR, LF and tabs removed; empty
// without one. With zeroPad, letters in upper case and every part between dots left-padded
// with '0' to ten characters, so that two texts compare in version order as plain text (a
// longer part keeps all its characters).
void GetFileVersionText(String& out, const wchar_t* path, bool zeroPad);
