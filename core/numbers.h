// Numbers and their text: decimal parsers, hexadecimal and decimal formatting, byte counts, English number words, version texts.
#pragma once
#include <cstdint>

class String;

// The parse flag word. Every parser is locale-free: digits '0' to '9', the point '.',
// and ',' as the only grouping character. Blanks are space, tab, CR and LF.
constexpr int kParseSkipLeadingBlanks = 0x1;
constexpr int kParseSkipTrailingBlanks = 0x2;
// A leading '+' or '-' is not consumed, so it ends the number before it starts.
constexpr int kParseNoSign = 0x4;
// Failure gives the smallest value of the result type instead of 0.
constexpr int kParseFailMinimum = 0x8;
// (int and 64-bit) After the number one ',' is consumed, and with kParseSkipTrailingBlanks
// the blanks after it.
constexpr int kParseSkipComma = 0x10;
// A ',' anywhere in the digit run is skipped (thousands grouping).
constexpr int kParseGrouping = 0x20;
// (double) Spaces between the sign and the digits are skipped.
constexpr int kParseSpacesAfterSign = 0x40;

// The failure values under kParseFailMinimum.
constexpr int kParseIntMinimum = static_cast<int>(0x80000000u);
constexpr int64_t kParseInt64Minimum = static_cast<int64_t>(0x8000000000000000ull);
constexpr double kParseDoubleMinimum = -1.7e308;

// The cursor forms read from *cursor (a NUL-terminated text) and move it past what they
// consumed. A parse fails when no digit was read (a double: no digit and no '.'); it then
// gives 0 (or the minimum under kParseFailMinimum) and leaves the cursor where the sign
// and the leading blanks left it. A null cursor, or one holding null, fails untouched.
// Values wrap: modulo 2^32 for int, 2^64 for 64-bit; a double has no exponent.
int ParseIntA(const char** cursor, int flags);
int ParseIntW(const wchar_t** cursor, int flags);
int64_t ParseInt64A(const char** cursor, int flags);
int64_t ParseInt64W(const wchar_t** cursor, int flags);
double ParseDoubleA(const char** cursor, int flags);
double ParseDoubleW(const wchar_t** cursor, int flags);
// The same on a plain text (null reads as a failure).
int ParseIntA(const char* text, int flags);
int ParseIntW(const wchar_t* text, int flags);
int64_t ParseInt64A(const char* text, int flags);
int64_t ParseInt64W(const wchar_t* text, int flags);
double ParseDoubleA(const char* text, int flags);
double ParseDoubleW(const wchar_t* text, int flags);
// Optional '+' or '-', then decimal digits; 0 for a null text or no digit.
int64_t ParseInt64A(const char* text);
int64_t ParseInt64W(const wchar_t* text);
// Hexadecimal digits of either case from the start to the first other character, no sign,
// no prefix, wrapping modulo 2^32; 0 for a null text.
uint32_t ParseHexA(const char* text);

// Hexadecimal digits.
// The low n hexadecimal digits of value, upper case, most significant first, into n
// bytes without terminator; digits above the 16th are '0'. Nothing for a null buffer.
void WriteHexDigits(uint64_t value, char* buffer, int n);
// '0' to '9' and 'A' to 'F' for 0 to 15; only the low four bits of v count.
char HexDigitChar(int v);
// '0' to '9' give 0 to 9; any other character its ASCII upper-case code minus 55, so
// 'A' to 'F' and 'a' to 'f' give 10 to 15. No check.
int HexCharValue(int c);
// The byte of two hexadecimal digits of either case; -1 when either is not one.
int HexPairToByteA(char high, char low);
int HexPairToByteW(wchar_t high, wchar_t low);

// Blanks trimmed at both ends, false for an empty text and, without case, "0", "n", "no",
// "f" and "false"; true for any other text.
bool ParseBoolA(const String& text);
bool ParseBoolW(const String& text);

// Byte counts: below 1024 (or negative) "%d bytes" of the low 32 bits, else the count in
// KB, MB, GB or TB with at most two decimals and no trailing zeros ("1.5 KB"). The buffer
// holds at least 17 bytes: at most 16 characters and a zero are written.
constexpr int kByteCountBufferSize = 17;
void FormatByteCount(int64_t size, char* buffer);
// The same text as UTF-16.
String ByteCountText(int64_t size);

// Decimal text and its English suffix ("1st", "12th", "22nd"; negative numbers end in
// "th"). The buffer holds at least 16 bytes.
constexpr int kOrdinalBufferSize = 16;
void FormatOrdinal(int n, char* buffer);

// The styles of NumberWords.
constexpr int kWordsDecimalPoint = -1;  // "Two Point One Zero Five"
constexpr int kWordsPlain = 0;          // the integer part only
constexpr int kWordsCheque = 1;         // "Twelve and 50/100"
constexpr int kWordsEighths = 2;        // "Three and Three Eighths"
constexpr int kWordsYear = 3;           // "Nineteen Eighty Five"
// English words of x, in title case and without "and" ("One Hundred Five"); the largest
// unit is Million. A value that is not finite gives an empty String.
String NumberWords(double x, int style);
// English ordinal words ("Twenty First", "One Hundredth"). The buffer holds at least
// 256 bytes; the text always fits.
constexpr int kOrdinalWordsBufferSize = 256;
void OrdinalWords(int n, char* buffer);

// Compares two version texts: runs of digits are the numbers (saturating at INT_MAX, as
// atoi does, however long the run), the last ASCII letter the suffix; a '.' before any
// number stands for 0; anything else is skipped. The first differing number decides, then
// the longer list, then the suffixes. Negative, 0 or positive; null reads as empty.
int CompareVersionsA(const char* a, const char* b);
