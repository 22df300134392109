// Character classes and case mapping of 8-bit characters and UTF-16 units.
#pragma once

#include "core/cstring.h"

// Every class takes an int: the 8-bit and ASCII forms look at byte values, the W forms
// at UTF-16 units. Blanks are space, tab, CR and LF; line breaks are CR and LF.
bool IsDigit(int c);
bool IsHexDigit(int c);
bool IsAsciiLetter(int c);
bool IsAsciiAlnum(int c);
// '_', ASCII letters and digits.
bool IsIdentChar(int c);
// '_', ASCII letters and digits; a negative value (a signed char) or 128 to 255 is a
// word character exactly when highIsLetter is true.
bool IsWordCharA(int c, bool highIsLetter);
// '_', '0' to '9', and the units for which IsAlphaW holds.
bool IsWordCharW(int unit);
// With user32 bound: what IsCharAlphaW / IsCharLowerW / IsCharUpperW accept, for units
// below 0x10000. Without it the Latin-1 rules: ASCII letters; 'a'-'z' and 0xE0-0xFF
// but 0xF7; 'A'-'Z', 0xC0-0xDE but 0xD7, and 0x178.
bool IsAlphaW(int unit);
bool IsLowerW(int unit);
bool IsUpperW(int unit);
// Space, tab, CR and LF only (no vertical tab, no form feed).
bool IsSpace(int c);
bool IsLineBreak(int c);
// The combining diacritical blocks: 0x300-0x36F, 0x1AB0-0x1AFF, 0x1DC0-0x1DFF,
// 0x20D0-0x20FF, 0xFE20-0xFE2F.
bool IsCombiningMark(int unit);

// 'A'-'Z' <-> 'a'-'z'; every other value comes back unchanged.
int ToLowerAscii(int c);
int ToUpperAscii(int c);
// With user32 bound: CharLowerW / CharUpperW of the one unit. Without it the Latin-1
// rules: 'A'-'Z' and 0xC0-0xDE but 0xD7 plus 0x20, 0x178 to 0xFF / 'a'-'z' and
// 0xE0-0xFE but 0xF7 minus 0x20, 0xFF to 0x178. Values that are not units
// (negative, 0x10000 and above) come back unchanged.
int ToLowerW(int unit);
int ToUpperW(int unit);

// Map the ASCII letters of n bytes in place (n = kMeasureLength measures the text);
// give the number of bytes changed. A null buffer or n <= 0 does nothing.
int LowerAsciiA(char* buffer, int n);
int UpperAsciiA(char* buffer, int n);
// Map in place, with ToLowerW / ToUpperW, every one of n units for which IsUpperW /
// IsLowerW holds (n = kMeasureLength measures); give the number mapped.
int LowerW(wchar_t* buffer, int n);
int UpperW(wchar_t* buffer, int n);

// Binds IsCharLowerW, IsCharUpperW, IsCharAlphaW, CharLowerW and CharUpperW from the
// already loaded user32.dll (none when it is not loaded); each is optional, and a missing
// one leaves its W class or mapping on the Latin-1 rules. Called by CoreLibraryInit.
void BindUser32CharFunctions();
// Empties the five slots, so that the W classes and mappings take the Latin-1 rules.
void UnbindUser32CharFunctions();
