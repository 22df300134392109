// Small encoders, decoders and tests for text that crosses the system's borders.
#include "core/text_codecs.h"

#include "core/char_classes.h"
#include "core/code_pages.h"

namespace {

// Escapes bytes for URLs and other text forms, decodes URL text, and tests what kind of text a
// buffer holds. The escaping functions meet in EscapeBytes, which asks a predicate whether each
// byte may stay and lets a ByteEscaper write the others. Results are built in a separate String
// and then handed to the output, so input and output may be the same String.
const char kUrlUnsafeChars[] = "/%?&\"#<>()[];:@=+\\|~^'*!";
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// The caller must have checked the digit with IsHexDigit. 'F' is lowered first: 'f' - 'a' + 10 is
// 15.
int HexDigitValue(char c) { return IsDigit(c) ? c - '0' : (ToLowerAscii(c) - 'a' + 10); }

}  // namespace

bool IsBase64Char(int c) { return IsAsciiAlnum(c) || c == '+' || c == '/'; }

bool IsBase64Text(const char* text, int length) {
  if (text == nullptr) return false;
  if (length == kMeasureLength) length = StrLenA(text);
  if (length < 1) return false;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (IsBase64Char(c) || IsLineBreak(c)) continue;
    if (c != '=') return false;
    // After the first '=' nothing but '=' may follow, not even a line break. The inner loop shares
    // i, so reaching the end finishes the outer loop too.
    for (; i < length; ++i) {
      if (text[i] != '=') return false;
    }
  }
  return true;
}

bool IsUrlSafeChar(int c) {
  // As signed values, bytes from 0x80 up are negative and fail the test above 32, so they get
  // escaped like blanks and control characters.
  signed char byte = static_cast<signed char>(c);
  return byte > 32 && !StrHasCharA(kUrlUnsafeChars, byte);
}

bool IsUrlSafeCharKeepSlash(int c) { return static_cast<signed char>(c) == '/' || IsUrlSafeChar(c); }

bool IsPrintableAscii(int c) { return c >= 33 && c <= 126; }

bool IsRtfText(const char* text) {
  if (text == nullptr) return false;
  if (StrStartsWithA(text, kUtf8ByteOrderMark)) text += 3;
  return StrStartsWithA(text, "{\\rtf");
}


void ByteEscaper::Escape(String& out, uint8_t byte) const {
  if (style == 1) {
    // The decimal form is signed: byte 0xE9 is written as -23 after the prefix.
    out.AppendFormatA("%c%d", prefix, static_cast<int>(static_cast<int8_t>(byte)));
  } else {
    out.AppendFormatA(style == 2 ? "%c%04X" : "%c%02X", prefix, byte);
  }
}

void EscapeBytes(String& out, const char* data, int length, bool (*keep)(int), const ByteEscaper& escaper) {
  if (length == kMeasureLength) length = StrLenA(data);
  String result;
  if (data != nullptr && length > 0) {
    result.Reserve(static_cast<int>(length + int64_t{length} / 2));
    for (int i = 0; i < length; ++i) {
      signed char byte = static_cast<signed char>(data[i]);
      if (keep(byte)) {
        result.AppendCharA(byte);
      } else {
        escaper.Escape(result, static_cast<uint8_t>(byte));
      }
    }
  }
  // Taken last, because data may point into out; null or empty input leaves out empty.
  out.Take(result);
}

void EscapeNonPrintable(String& text) {
  EscapeBytes(text, text.Data(), text.Length(), IsPrintableAscii, kPercentEscaper);
}

void UrlEncodeA(String& out, const char* data, int length, uint32_t flags) {
  EscapeBytes(out, data, length, (flags & kUrlKeepSlash) ? IsUrlSafeCharKeepSlash : IsUrlSafeChar, kPercentEscaper);
}

void UrlEncodeString(String& out, const String& in, uint32_t flags) { UrlEncodeA(out, in.Data(), in.Length(), flags); }

void Utf16ToUrlEncodedUtf8(const String& in, String& out) {
  String utf8;
  Utf16ToUtf8Replacing(in.TextW(), in.LengthW(), utf8);
  // Trimming comes before escaping, since an outer blank would otherwise turn into %20 and stay.
  utf8.TrimSpaceA();
  EscapeNonPrintable(utf8);
  out.Take(utf8);
}

void Utf16ToUrlEncodedUtf8InPlace(String& text) { Utf16ToUrlEncodedUtf8(text, text); }

bool UrlDecode(String& text) {
  if (text.Length() == 0) return true;
  const char* p = text.TextA();
  // Decoding ends at the first zero byte, even when the String is longer.
  int n = StrNLenA(p, text.Length());
  String result;
  result.Reserve(n);
  for (int i = 0; i < n; ++i) {
    char c = p[i];
    // Both digits must lie inside the text; otherwise the '%' is copied as it is. "%41" gives 4 *
    // 16 + 1 = 65, the letter A.
    if (c == '%' && i + 2 < n && IsHexDigit(p[i + 1]) && IsHexDigit(p[i + 2])) {
      result.AppendCharA(static_cast<char>(HexDigitValue(p[i + 1]) * 16 + HexDigitValue(p[i + 2])));
      i += 2;
    } else {
      result.AppendCharA(c == '+' ? ' ' : c);
    }
  }
  result.Compact();
  text.Take(result);
  return true;
}
