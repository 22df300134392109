// Small encoders, decoders and tests for text that crosses the system's borders.
#include "core/text_codecs.h"

#include "core/char_classes.h"
#include "core/code_pages.h"

namespace {

const char kUrlUnsafeChars[] = "/%?&\"#<>()[];:@=+\\|~^'*!";
const char kUtf8ByteOrderMark[] = "\xEF\xBB\xBF";

// The text of a String as units of the record's width.
template <class C> const C* UnitsOf(const String& s) { return reinterpret_cast<const C*>(s.TextA()); }
template <class C> int UnitCountOf(const String& s) { return s.Length() / static_cast<int>(sizeof(C)); }
template <class C> void AppendUnits(String& s, const C* units, int n) { s.AppendBytes(units, n * static_cast<int>(sizeof(C))); }
template <class C> void AppendUnit(String& s, C unit) { AppendUnits(s, &unit, 1); }

bool StrHasCharT(const char* set, char c) { return StrHasCharA(set, c); }
bool StrHasCharT(const wchar_t* set, wchar_t c) { return StrHasCharW(set, c); }

int HexDigitValue(char c) { return IsDigit(c) ? c - '0' : (ToLowerAscii(c) - 'a' + 10); }

bool IsTrimmedBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Narrows [*start, *end) past the blanks at both ends.
template <class C> void SkipEdgeBlanks(const C* p, int* start, int* end) {
  while (*start < *end && IsTrimmedBlank(p[*start])) ++*start;
  while (*end > *start && IsTrimmedBlank(p[*end - 1])) --*end;
}

template <class C> bool UnquoteField(String& field, uint32_t flags) {
  const C* p = UnitsOf<C>(field);
  int start = 0;
  int end = UnitCountOf<C>(field);
  if (!(flags & kDelimitedKeepBlanks)) SkipEdgeBlanks(p, &start, &end);
  if (end - start >= 2 && p[start] == '"' && p[end - 1] == '"') {
    ++start;
    --end;
  }
  String result;
  result.Reserve((end - start) * static_cast<int>(sizeof(C)));
  for (int i = start; i < end; ++i) {
    C c = p[i];
    if ((flags & kDelimitedBackslashes) && c == '\\' && i + 1 < end) {
      C next = p[++i];
      AppendUnit<C>(result, next == 'n' ? C('\n') : next == 'r' ? C('\r') : next);
      continue;
    }
    if (c == '"' && i + 1 < end && p[i + 1] == '"') ++i;
    AppendUnit<C>(result, c);
  }
  field.Take(result);
  return true;
}

// The end of the field that starts at pos: past a quoted part, up to the next delimiter.
template <class C> int FieldEnd(const C* p, int pos, int n, const C* delimiters, uint32_t flags) {
  bool backslashes = (flags & kDelimitedBackslashes) != 0;
  if (pos < n && p[pos] == '"') {
    for (++pos; pos < n; ++pos) {
      if (backslashes && p[pos] == '\\') {
        ++pos;
      } else if (p[pos] == '"') {
        if (pos + 1 < n && p[pos + 1] == '"') {
          ++pos;
        } else {
          ++pos;
          break;
        }
      }
    }
  }
  for (; pos < n; ++pos) {
    if (backslashes && p[pos] == '\\') {
      ++pos;
    } else if (StrHasCharT(delimiters, p[pos])) {
      break;
    }
  }
  return pos < n ? pos : n;
}

template <class C> void AddField(Collection<String>& fields, const C* p, int start, int end, int encoding,
                                 uint32_t flags) {
  String field;
  AppendUnits(field, p + start, end - start);
  UnquoteField<C>(field, flags);
  if (encoding == kRecordUtf8) ConvertToUtf16InPlace(field, kCodePageUtf8);
  fields.Add(field);
}

template <class C> void SplitFields(const String& line, Collection<String>& fields, const C* delimiters, int encoding,
                                    uint32_t flags) {
  const C* p = UnitsOf<C>(line);
  int n = UnitCountOf<C>(line);
  if (n == 0) return;
  bool skipSpaces = !(flags & kDelimitedKeepBlanks) && delimiters[0] != ' ';
  int pos = 0;
  for (;;) {
    if (skipSpaces) {
      while (pos < n && p[pos] == ' ') ++pos;
    }
    int end = FieldEnd(p, pos, n, delimiters, flags);
    AddField(fields, p, pos, end, encoding, flags);
    if (end >= n) return;
    pos = end + 1;
    if (pos == n) {
      AddField(fields, p, pos, pos, encoding, flags);
      return;
    }
  }
}

}  // namespace

bool IsUtf16RecordEncoding(int encoding) { return encoding == kRecordUtf16LE || encoding == kRecordUtf16BE; }

bool IsBase64Char(int c) { return IsAsciiAlnum(c) || c == '+' || c == '/'; }

bool IsBase64Text(const char* text, int length) {
  if (text == nullptr) return false;
  if (length == kMeasureLength) length = StrLenA(text);
  if (length < 1) return false;
  for (int i = 0; i < length; ++i) {
    char c = text[i];
    if (IsBase64Char(c) || IsLineBreak(c)) continue;
    if (c != '=') return false;
    for (; i < length; ++i) {
      if (text[i] != '=') return false;
    }
  }
  return true;
}

bool IsUrlSafeChar(int c) {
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

void SplitDelimitedLine(const String& line, Collection<String>& fields, const char* delimiters, int encoding,
                        uint32_t flags) {
  if (StrIsEmptyA(delimiters)) delimiters = ",";
  if (!IsUtf16RecordEncoding(encoding)) {
    SplitFields<char>(line, fields, delimiters, encoding, flags);
    return;
  }
  String wideDelimiters;
  MultiByteToUtf16(delimiters, kMeasureLength, wideDelimiters, kAnsiCodePage);
  if (wideDelimiters.Length() == 0) wideDelimiters.AssignW(L",");
  SplitFields<wchar_t>(line, fields, wideDelimiters.TextW(), encoding, flags);
}

bool UnquoteDelimitedFieldA(String& field, uint32_t flags) { return UnquoteField<char>(field, flags); }

bool UnquoteDelimitedFieldW(String& field, uint32_t flags) { return UnquoteField<wchar_t>(field, flags); }

void ByteEscaper::Escape(String& out, uint8_t byte) const {
  if (style == 1) {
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
  out.Take(result);
}

void EscapeNonPrintable(String& text) { EscapeBytes(text, text.Data(), text.Length(), IsPrintableAscii, kPercentEscaper); }

void UrlEncodeA(String& out, const char* data, int length, uint32_t flags) {
  EscapeBytes(out, data, length, (flags & kUrlKeepSlash) ? IsUrlSafeCharKeepSlash : IsUrlSafeChar, kPercentEscaper);
}

void UrlEncodeString(String& out, const String& in, uint32_t flags) { UrlEncodeA(out, in.Data(), in.Length(), flags); }

void Utf16ToUrlEncodedUtf8(const String& in, String& out) {
  String utf8;
  Utf16ToUtf8Replacing(in.TextW(), in.LengthW(), utf8);
  int start = 0;
  int end = utf8.Length();
  SkipEdgeBlanks(utf8.TextA(), &start, &end);
  String trimmed(utf8.TextA() + start, end - start);
  EscapeNonPrintable(trimmed);
  out.Take(trimmed);
}

void Utf16ToUrlEncodedUtf8InPlace(String& text) { Utf16ToUrlEncodedUtf8(text, text); }

bool UrlDecode(String& text) {
  if (text.Length() == 0) return true;
  const char* p = text.TextA();
  int n = StrNLenA(p, text.Length());
  String result;
  result.Reserve(n);
  for (int i = 0; i < n; ++i) {
    char c = p[i];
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
