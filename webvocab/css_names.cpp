// CSS name characters, identifiers, escapes, hash ids and quoted strings.
#include "webvocab/css_values.h"

#include "core/char_classes.h"
#include "webvocab/css_reading.h"

using namespace css;

namespace {

// A null out means the caller only wants to know whether the text matches, so the readers can pass
// it on without testing it.
void Emit(OutputStream* out, int byte) {
  if (out == nullptr) return;
  char c = static_cast<char>(byte);
  out->Write(&c, 1);
}

// '\' and the byte after it, both copied; a '\' that ends the value is no escape.
bool TakeEscape(Streng& v, OutputStream* out) {
  if (!CssIsEscape(v)) return false;
  Emit(out, v.ByteAtCursor());
  v.SeekRelative(1);
  Emit(out, v.ByteAtCursor());
  v.SeekRelative(1);
  return true;
}

// The sign is tested first because Peek gives a negative number at the end of the value, which is
// no byte for test to judge. Nothing is taken or written on failure.
bool TakeIf(Streng& v, bool (*test)(int), OutputStream* out) {
  int c = Peek(v);
  if (c < 0 || !test(c)) return false;
  Emit(out, c);
  v.SeekRelative(1);
  return true;
}

bool IsIdentifierStart(int c) { return IsAsciiLetter(c) || c == '_' || c == '-'; }
// Narrower than IsCssNameChar in that bytes from 128 up are refused, and wider in that '.' is
// accepted.
bool IsIdentifierByte(int c) { return IsAsciiLetter(c) || IsDigit(c) || c == '-' || c == '.' || c == '_'; }
bool IsPropertyNameByte(int c) { return IsAsciiLetter(c) || IsDigit(c) || c == '-'; }
bool IsHyphen(int c) { return c == '-'; }

}  // namespace

// Expects the byte as 0 to 255. A negative char would miss the last test, which is there to let
// through the bytes of multi-byte UTF-8 characters one at a time.
bool IsCssNameChar(int byte) { return IsAsciiLetter(byte) || IsDigit(byte) || byte == '_' || byte == '-' || byte >= 128; }

bool IsCssNameStartChar(int byte) { return IsAsciiLetter(byte) || byte == '_' || byte >= 128; }

// Only looks: the cursor is put back whatever the answer, and TakeEscape does the taking. A '\'
// before a line break or at the end of the value is no escape.
bool CssIsEscape(Streng& v) {
  int32_t start = At(v);
  bool escape = v.MatchCharA('\\') && !v.AtEnd() && !IsLineBreak(v.ByteAtCursor());
  v.SeekAbsolute(start);
  return escape;
}

// An escape may continue the name but not begin it. Escapes are copied undecoded: in "a\41" the
// '\' and "4" are taken as a pair, and "1" follows as an ordinary byte. No rewind is needed, as a
// failed first byte takes nothing.
bool CssIdentifier(Streng& v, OutputStream* out) {
  if (!TakeIf(v, IsIdentifierStart, out)) return false;
  while (TakeIf(v, IsIdentifierByte, out) || TakeEscape(v, out)) {
  }
  return true;
}

bool CssIdentifierToEnd(Streng& v) { return CssIdentifier(v) && v.AtEnd(); }

bool CssCustomIdentifier(Streng& v, OutputStream* out) {
  int32_t start = At(v);
  bool started = false;
  if (TakeIf(v, IsHyphen, out)) {
    // After one '-' the next piece must be an escape, a second '-' or a name start. So "-a" and
    // "--" are accepted, while "-1" is refused.
    started = TakeEscape(v, out) || TakeIf(v, IsHyphen, out) || TakeIf(v, IsCssNameStartChar, out);
  } else {
    started = TakeIf(v, IsCssNameStartChar, out) || TakeEscape(v, out);
  }
  // Only v is rewound. A leading '-' may already have been written to out, so a caller must not
  // use out after a false result.
  if (!started) return Back(v, start);
  while (TakeIf(v, IsCssNameChar, out) || TakeEscape(v, out)) {
  }
  return true;
}

bool CssPropertyName(Streng& v, OutputStream* out) {
  if (!TakeIf(v, IsAsciiLetter, out)) return false;
  while (TakeIf(v, IsPropertyNameByte, out)) {
  }
  return true;
}

bool CssHashId(Streng& v) {
  int32_t start = At(v);
  return (v.MatchCharA('#') && CssIdentifier(v)) || Back(v, start);
}

// The content is given without its quotes but with its backslashes: "a\"b" yields the four bytes
// a, \, " and b. The other kind of quote is ordinary text inside.
bool CssString(Streng& v, String* content) {
  int32_t start = At(v);
  int quote = Peek(v);
  if (quote != '"' && quote != '\'') return false;
  v.SeekRelative(1);
  String taken;
  for (;;) {
    int c = Peek(v);
    if (c < 0) return Back(v, start);
    v.SeekRelative(1);
    if (c == quote) break;
    taken.AppendCharA(static_cast<char>(c));
    if (c == '\\') {
      // A '\' as the last byte escapes nothing: the string is unclosed.
      if (v.AtEnd()) return Back(v, start);
      taken.AppendCharA(static_cast<char>(v.ByteAtCursor()));
      v.SeekRelative(1);
    }
  }
  // The caller's string is touched only here, after the closing quote has been found, so a refused
  // value leaves it as it was.
  if (content) content->Take(taken);
  return true;
}
