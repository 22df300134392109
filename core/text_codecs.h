// Small encoders, decoders and tests for text that crosses the system's borders:
// percent-encoding, a byte escaper, Base64, URL-safe and RTF tests.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// Flag of the URL encoders: "/" stays as it is.
constexpr uint32_t kUrlKeepSlash = 0x40;

// Base64 alphabet with CR and LF anywhere and only "=" after the first "="; false for
// length < 1. Neither the padding count nor the length is checked.
bool IsBase64Text(const char* text, int length);
bool IsBase64Char(int c);
// Not one of / % ? & " # < > ( ) [ ] ; : @ = + \ | ~ ^ ' * ! and above 32 as a signed
// byte (so 128 to 255 are unsafe); the KeepSlash form allows "/".
bool IsUrlSafeChar(int c);
bool IsUrlSafeCharKeepSlash(int c);
// 33 to 126.
bool IsPrintableAscii(int c);
// Begins with "{\rtf", directly or after the UTF-8 byte-order mark.
bool IsRtfText(const char* text);

// The escape text of a byte: prefix, then style 0 "%02X", style 1 the signed decimal
// value, style 2 "%04X".
struct ByteEscaper {
  int32_t style;
  char prefix;
  void Escape(String& out, uint8_t byte) const;
};
constexpr ByteEscaper kPercentEscaper = {0, '%'};

// Copies every byte the predicate (given the byte as a signed value) keeps and replaces
// the others by their escape text; out receives the result. Length kMeasureLength measures.
void EscapeBytes(String& out, const char* data, int length, bool (*keep)(int), const ByteEscaper& escaper);
// In place: bytes outside 33..126 become %XX.
void EscapeNonPrintable(String& text);
// URL-unsafe bytes become %XX; kUrlKeepSlash keeps "/".
void UrlEncodeA(String& out, const char* data, int length, uint32_t flags);
void UrlEncodeString(String& out, const String& in, uint32_t flags);
// UTF-16 to UTF-8 ("?" for what has no UTF-8 form), blanks trimmed at both ends, then
// EscapeNonPrintable.
void Utf16ToUrlEncodedUtf8(const String& in, String& out);
void Utf16ToUrlEncodedUtf8InPlace(String& text);
// In place, up to the first NUL: %XX (either case) becomes its byte, "+" a space; a "%"
// without two hex digits stays. Always true.
bool UrlDecode(String& text);
