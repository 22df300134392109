// Conversions between 8-bit code pages, UTF-8 and UTF-16, and the locale texts of the thread.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// Code page -1 means the ANSI code page throughout; a length of kMeasureLength measures
// the NUL-ended text. Every conversion gives false with the output emptied when Windows
// refuses the text; an empty input gives an empty output and true.
constexpr int kAnsiCodePage = -1;
constexpr int kCodePageUtf16LE = 1200;
constexpr int kCodePageUtf16BE = 1201;
constexpr int kCodePageUsAscii = 20127;
constexpr int kCodePageUtf7 = 65000;
constexpr int kCodePageUtf8 = 65001;
// Utf16ToMultiByte flag: no best-fit mapping (a character without an exact form becomes
// the default character instead of a look-alike).
constexpr uint32_t kNoBestFitChars = 1;

int GetAnsiCodePage();
// The language (low 16 bits) of the thread locale: the language of Windows' error texts.
int GetThreadLanguageId();

// GetLocaleInfoA/W into a 1024-unit buffer; a failure gives the empty text.
String GetLocaleInfoTextA(uint32_t lctype, uint32_t locale);
String GetLocaleInfoTextW(uint32_t lctype, uint32_t locale);
// The thread locale's language name (8-bit) / its native name (UTF-16).
String GetLocaleLanguageName();
String GetLocaleNativeLanguageName();

// 8-bit text to UTF-16. 1200 copies the bytes, 1201 copies and swaps each byte pair;
// 20127 converts as 1252. The source may be out's own text.
bool MultiByteToUtf16(const char* text, int length, String& out, int codePage);
bool MultiByteStringToUtf16(const String& in, String& out, int codePage);
bool ConvertToUtf16InPlace(String& text, int codePage);
// Text in the ANSI code page as a new UTF-16 String; empty when it cannot be converted.
String AnsiToUtf16(const String& text);

// UTF-16 to 8-bit text. defaultChar (may be null) replaces what the code page lacks;
// UTF-7 and UTF-8 take neither flags nor default character, so a lone surrogate becomes
// EF BF BD there (see Utf16ToUtf8Replacing). The source may be out's own text.
bool Utf16ToMultiByte(const wchar_t* text, int units, String& out, int codePage, const char* defaultChar,
                      uint32_t flags);
bool Utf16StringToMultiByte(const String& in, String& out, int codePage, const char* defaultChar, uint32_t flags);
bool ConvertFromUtf16InPlace(String& text, int codePage, const char* defaultChar, uint32_t flags);
// UTF-16 to UTF-8 with "?" for every unit that has no UTF-8 form (a lone surrogate), as
// the texts that promise a "?" for such characters need.
bool Utf16ToUtf8Replacing(const wchar_t* text, int units, String& out);

// Byte-order-mark aware: FF FE gives the UTF-16LE bytes after it, FE FF the UTF-16BE units
// after it swapped, EF BB BF switches to UTF-8; anything else goes through MultiByteToUtf16.
bool TextBytesToUtf16(const void* bytes, int length, String& out, int codePage);
bool TextStringToUtf16(const String& in, String& out, int codePage);

// 8-bit text in a code page to UTF-8 through UTF-16; false with out untouched when the
// first step fails.
bool CodePageStringToUtf8(const String& in, String& out, int codePage);
bool CodePageTextToUtf8(const char* text, int length, String& out, int codePage);
