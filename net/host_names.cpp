// The host-name check of URLs and e-mail domains.
#include "net/url.h"

#include "core/char_classes.h"
#include "core/cstring.h"
#include "core/ptr_vector.h"
#include "net/ip_address.h"

namespace {

// Judges host names by their bytes and labels, without any lookup. The full check splits the name
// at its dots and holds the last label to stricter rules than those before it. Two separate checks
// scan the unsplit text, one for bytes no host may hold and one for a last label that reads as a
// number.
bool IsAsciiLetterLabel(const String& label) {
  return label.Length() >= 2 && label.Length() <= 32 &&
         label.AllBytesSatisfyA(IsAsciiLetter, 0, kMeasureLength);
}

bool IsPunycodeChar(int c) { return IsAsciiAlnum(c) || c == '-'; }

// An ASCII-compatible international label: "xn--" and its encoding.
bool IsPunycodeLabel(const String& label) {
  // The caller has already seen "xn--", so five characters mean at least one after the prefix.
  return label.Length() >= 5 && label.Length() <= 64 &&
         label.AllBytesSatisfyA(IsPunycodeChar, 0, kMeasureLength);
}

// Bytes from 128 up pass, so names not yet converted to ASCII are accepted. An empty label would
// pass too; the caller refuses it first.
bool IsInnerLabel(const String& label, bool allowUnderscore) {
  for (int i = 0; i < label.Length(); ++i) {
    const int c = static_cast<unsigned char>(label.CharAtA(i));
    if (IsAsciiAlnum(c) || c == '-' || c == '.' || c >= 128) continue;
    if (c == '_' && allowUnderscore) continue;
    return false;
  }
  return true;
}

// Setting bit 0x20 makes 'X' equal to 'x'. A bare "0x" counts as a number, as the loop then has
// nothing to refuse.
bool IsHexNumberLabel(const char* label, int length) {
  if (length < 2 || label[0] != '0' || (label[1] | 0x20) != 'x') return false;
  for (int i = 2; i < length; ++i) {
    if (!IsHexDigit(static_cast<unsigned char>(label[i]))) return false;
  }
  return true;
}

bool IsDecimalLabel(const char* label, int length) {
  if (length == 0) return false;
  for (int i = 0; i < length; ++i) {
    if (!IsDigit(static_cast<unsigned char>(label[i]))) return false;
  }
  return true;
}

}  // namespace

bool HasForbiddenHostByte(const String& host) {
  for (int i = 0; i < host.Length(); ++i) {
    const int c = static_cast<unsigned char>(host.CharAtA(i));
    // The first test also catches a zero byte, which a search of the list could match at its
    // terminator.
    if (c <= ' ' || c == 0x7F || (c < 0x80 && StrChrA("#%/:<>?@[\\]^|", static_cast<char>(c)) != nullptr)) return true;
  }
  return false;
}

// Looks at the last label alone, after dropping one closing dot: "1.2.0x10." is numeric through
// "0x10", while "1.2.3.com" is not.
bool LooksLikeNumericHost(const String& host) {
  int end = host.Length();
  if (end > 1 && host.CharAtA(end - 1) == '.') --end;
  int start = end;
  while (start > 0 && host.CharAtA(start - 1) != '.') --start;
  const char* label = host.TextA() + start;
  return IsDecimalLabel(label, end - start) || IsHexNumberLabel(label, end - start);
}

bool IsValidHostName(const String& text, int options) {
  String host(text);
  if ((options & kHostDropTrailingDot) != 0) host.RemoveTrailingCharA('.');
  const int minLength = (options & kHostShortNames) != 0 ? 2 : 4;
  if (host.Length() < minLength || host.Length() > 255) return false;

  PtrVector<String> labels;
  // Empty parts are kept so that "a..b" shows its empty label and is refused below.
  const int count = host.SplitA(labels, ".", String::kSplitKeepEmpty);
  if (count < ((options & kHostShortNames) != 0 ? 1 : 2)) {
    return (options & kHostRefuseLocalhost) == 0 && host.EqualsNoCaseA("localhost");
  }
  IP_Address address;
  if ((options & kHostNoDottedAddress) == 0 && count == 4 && address.Parse(host.TextA(), false)) return true;

  // In "my_app.example.com" the limit is 3 - 2 = 1, so label 0 may hold '_'; in "my_app.com" it is
  // 0 and none may.
  for (int i = 0; i < count; ++i) {
    const String& label = labels.At(i);
    if (label.Length() == 0 || label.StartsWithCharA('-') || label.EndsWithCharA('-')) return false;
    if (i == count - 1) return label.StartsWithA("xn--") ? IsPunycodeLabel(label) : IsAsciiLetterLabel(label);
    // '_' stands in inner names only, never in the registered domain.
    if (!IsInnerLabel(label, i < count - 2)) return false;
  }
  return false;
}
