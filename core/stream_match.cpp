// Cursor parsers over streams: characters, keywords, numbers, identifiers and blanks, each undone when it fails.
#include "core/streng.h"

#include "core/char_classes.h"
#include "core/numbers.h"

namespace {

bool IsDigitOrComma(int c) { return IsDigit(c) || c == ','; }

}  // namespace

// Any stream.

bool InputStream::MatchByte(char c) {
  uint8_t byte;
  if (!ReadOrStay(&byte, 1)) return false;
  // The cast matters where char is signed: a byte of 0x80 or more would otherwise be compared with
  // a negative number.
  if (byte == static_cast<uint8_t>(c)) return true;
  SeekRelative(-1);
  return false;
}

bool InputStream::MatchWord16(uint16_t unit) {
  uint16_t read;
  if (!ReadOrStay(&read, 2)) return false;
  if (read == unit) return true;
  SeekRelative(-2);
  return false;
}

bool InputStream::MatchTextA(const char* text) {
  int32_t length = StrLenA(text);
  return length == 0 || MatchBytesExact(text, length);
}

bool InputStream::MatchBytesExact(const void* data, int32_t length) {
  if (length <= 0 || !data) return false;
  int32_t start = Tell();
  String read;
  // A short read has already gone back to its starting position, so only a mismatch needs the seek
  // below.
  if (!ReadIntoString(read, length)) return false;
  if (CompareBytes(read.Data(), data, length) == 0) return true;
  SeekAbsolute(start);
  return false;
}

bool InputStream::MatchWordA(const char* text) {
  int32_t start = Tell();
  uint8_t next;
  // SkipSpaceA comes first, so PeekByte runs only when no blank followed and then fails just at
  // the end. It is used instead of AtEnd because some streams cannot tell their end and answer
  // false there.
  if (MatchTextA(text) && (SkipSpaceA() > 0 || !PeekByte(&next))) return true;
  SeekAbsolute(start);
  return false;
}

char InputStream::ReadDigit() {
  uint8_t byte;
  if (!ReadOrStay(&byte, 1)) return 0;
  if (IsDigit(byte)) return static_cast<char>(byte);
  SeekRelative(-1);
  return 0;
}

// Looks at each byte before consuming it, so the first byte that does not belong stays unread. At
// the end ByteAtCursor gives 0, which is no letter, so an exhausted stream fails with out emptied.
bool InputStream::ReadIdentifierA(String& out) {
  out.Free();
  uint8_t c = ByteAtCursor();
  if (!IsAsciiLetter(c) && c != '_') return false;
  do {
    out.AppendCharA(static_cast<char>(c));
    SeekRelative(1);
    c = ByteAtCursor();
  } while (IsIdentChar(c));
  return true;
}

int32_t InputStream::SkipSpaceA() {
  int32_t count = 0;
  uint8_t byte;
  while (ReadOrStay(&byte, 1)) {
    if (!IsSpace(byte)) {
      SeekRelative(-1);
      break;
    }
    ++count;
  }
  return count;
}

int32_t InputStream::SkipSpaceToEndA() {
  int32_t count = SkipSpaceA();
  // Reports the end as one blank, so a caller testing for more than 0 accepts either a blank or
  // the end.
  return count < 1 && AtEnd() ? 1 : count;
}

// The memory stream.

bool Streng::Undo(int32_t start) {
  cursor_ = start;
  return false;
}

// The end test must come before the byte is looked at. A null out consumes the byte without
// storing it.
bool Streng::ConsumeIf(bool (*test)(int), String* out) {
  if (AtEnd() || !test(ByteAt(cursor_))) return false;
  if (out) out->AppendCharA(static_cast<char>(ByteAt(cursor_)));
  ++cursor_;
  return true;
}

bool Streng::MatchCharA(char c) {
  if (AtEnd() || ByteAt(cursor_) != static_cast<uint8_t>(c)) return false;
  ++cursor_;
  return true;
}

bool Streng::MatchCharAtEndA(char c) {
  int32_t start = cursor_;
  return (MatchCharA(c) && AtEnd()) || Undo(start);
}

// Moves the cursor only on a full match, so callers need no rewind when it fails. An empty keyword
// fails here, whereas MatchTextA accepts an empty text.
bool Streng::MatchPrefixA(const char* keyword, uint32_t flags, int32_t maxLength) {
  if (cursor_ < 0) return false;
  int32_t n = StrNLenA(keyword, maxLength);
  // Comparing with the bytes left keeps the comparison below from reading past the data.
  if (n <= 0 || data_.Length() - cursor_ < n) return false;
  const char* at = data_.Data() + cursor_;
  int difference = (flags & kMatchNoCase) ? CompareBytesNoCase(at, keyword, n) : CompareBytes(at, keyword, n);
  if (difference != 0) return false;
  cursor_ += n;
  return true;
}

bool Streng::MatchA(const char* keyword) { return MatchPrefixA(keyword, 0, kMeasureLength); }

bool Streng::MatchNoCaseA(const char* keyword) { return MatchPrefixA(keyword, kMatchNoCase, kMeasureLength); }

bool Streng::MatchAtEndA(const char* keyword) {
  int32_t start = cursor_;
  return (MatchA(keyword) && AtEnd()) || Undo(start);
}

// The blanks after the keyword are consumed too, unlike in MatchKeywordA, which only looks at the
// following byte.
bool Streng::MatchThenSpaceOrEndA(const char* keyword) {
  int32_t start = cursor_;
  return (MatchA(keyword) && (AtEnd() || SkipSpaceA() > 0)) || Undo(start);
}

bool Streng::MatchKeywordA(const char* keyword) {
  int32_t start = cursor_;
  // "if" matches before "(" and leaves it unread, but in "iffy" the next byte continues the
  // identifier and the cursor goes back.
  return (MatchA(keyword) && (AtEnd() || !IsIdentChar(ByteAt(cursor_)))) || Undo(start);
}

// The first match wins, so with a plain prefix matcher a longer keyword must precede its own
// prefix: "in" before "int" would consume only two bytes of "int". A matcher that fails leaves the
// cursor in place, so each keyword is tried at the same position.
bool Streng::MatchAny(bool (Streng::*match)(const char*), const char* first, va_list rest) {
  for (const char* keyword = first; keyword; keyword = va_arg(rest, const char*)) {
    if ((this->*match)(keyword)) return true;
  }
  return false;
}

// A variadic function cannot pass its "..." on, so each name gets a body that opens the list and
// hands it to MatchAny. The arguments must end with a null pointer, since that alone stops the
// loop when nothing matches.
#define VQ_STRENG_MATCH_ANY(name, match)                  \
  bool Streng::name(const char* first, ...) {             \
    va_list rest;                                         \
    va_start(rest, first);                                \
    bool matched = MatchAny(&Streng::match, first, rest); \
    va_end(rest);                                         \
    return matched;                                       \
  }

VQ_STRENG_MATCH_ANY(MatchAnyA, MatchA)
VQ_STRENG_MATCH_ANY(MatchAnyNoCaseA, MatchNoCaseA)
VQ_STRENG_MATCH_ANY(MatchAnyAtEndA, MatchAtEndA)
VQ_STRENG_MATCH_ANY(MatchAnyThenSpaceOrEndA, MatchThenSpaceOrEndA)
VQ_STRENG_MATCH_ANY(MatchAnyKeywordA, MatchKeywordA)

#undef VQ_STRENG_MATCH_ANY

bool Streng::ReadIntTextA(String& out, bool allowSign) {
  int32_t start = cursor_;
  int32_t oldLength = out.Length();
  // Whichever sign matched, it is the byte just before the cursor.
  if (allowSign && (MatchCharA('-') || MatchCharA('+'))) out.AppendCharA(static_cast<char>(ByteAt(cursor_ - 1)));
  bool digits = false;
  while (ConsumeIf(IsDigit, &out)) digits = true;
  if (digits) return true;
  // The text is appended to out, so failure removes just what was added here: for "-x" that is the
  // "-".
  out.RemoveLastA(out.Length() - oldLength);
  return Undo(start);
}

bool Streng::ReadNumberTextA(String& out, uint32_t flags) {
  int32_t start = cursor_;
  int32_t oldLength = out.Length();
  if (!(flags & kNumberNoSign) && (MatchCharA('-') || MatchCharA('+'))) {
    out.AppendCharA(static_cast<char>(ByteAt(cursor_ - 1)));
  }
  bool (*integerChar)(int) = (flags & kNumberCommas) ? IsDigitOrComma : IsDigit;
  bool taken = false;
  while (ConsumeIf(integerChar, &out)) {
    taken = true;
    if (AtEnd()) return true;
  }
  // Digits may stand on either side of the point: "5." and ".5" both succeed, while "." alone
  // leaves taken false and is undone.
  if (MatchCharA('.')) {
    out.AppendCharA('.');
    while (ConsumeIf(IsDigit, &out)) taken = true;
  }
  if (taken) return true;
  out.RemoveLastA(out.Length() - oldLength);
  return Undo(start);
}

bool Streng::ReadIntA(int32_t& out, bool allowSign) {
  String text;
  if (!ReadIntTextA(text, allowSign)) return false;
  out = ParseIntA(text.TextA(), 0);
  return true;
}

bool Streng::ReadIntAtEndA(int32_t& out, bool allowSign) {
  int32_t start = cursor_;
  int32_t value = 0;
  // The value goes into a local first, so "12x" rewinds to the start and leaves out as it was.
  if (!ReadIntA(value, allowSign) || !AtEnd()) return Undo(start);
  out = value;
  return true;
}

bool Streng::ReadNumberA(double& out, uint32_t flags) {
  String text;
  if (!ReadNumberTextA(text, flags)) return false;
  // The parser has to be told about grouping whenever the reader let commas into the text.
  out = ParseDoubleA(text.TextA(), (flags & kNumberCommas) ? kParseGrouping : 0);
  return true;
}

bool Streng::ReadHexRunA(String* out) {
  if (!ConsumeIf(IsHexDigit, out)) return false;
  // ConsumeIf does all the work by advancing the cursor, so the body stays empty.
  while (ConsumeIf(IsHexDigit, out)) {
  }
  return true;
}

bool Streng::ReadUntilCharA(char c, String* out, uint32_t findFlags) {
  if (AtEnd()) return false;
  // Only the two find flags: an end position in place of "not found" would read as a find.
  const int findOnly = static_cast<int>(findFlags & (String::kTextNoCase | String::kTextSkipQuoted));
  const int found = data_.FindCharA(c, cursor_, findOnly);
  if (found < 0) return false;
  // For "key=val" read from 0 up to "=", found is 3: out becomes "key", or "key=" with
  // kReadUntilKeepChar. The cursor goes to 4 either way, so the character is consumed even when it
  // is not stored.
  const int32_t end = (findFlags & kReadUntilKeepChar) ? found + 1 : found;
  if (out) out->AssignBytes(data_.Data() + cursor_, end - cursor_);
  cursor_ = found + 1;
  return true;
}
