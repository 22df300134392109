// The host-name check of URLs and e-mail domains.
#include "net/url.h"

#include "core/char_classes.h"
#include "core/ptr_vector.h"
#include "net/ip_address.h"

namespace {

bool IsAsciiLetterLabel(const String& label) {
  return label.Length() >= 2 && label.Length() <= 32 &&
         label.AllBytesSatisfyA(IsAsciiLetter, 0, kMeasureLength);
}

bool IsPunycodeChar(int c) { return IsAsciiAlnum(c) || c == '-'; }

// An ASCII-compatible international label: "xn--" and its encoding.
bool IsPunycodeLabel(const String& label) {
  return label.Length() >= 5 && label.Length() <= 64 &&
         label.AllBytesSatisfyA(IsPunycodeChar, 0, kMeasureLength);
}

bool IsInnerLabel(const String& label, bool allowUnderscore) {
  for (int i = 0; i < label.Length(); ++i) {
    const int c = static_cast<unsigned char>(label.CharAtA(i));
    if (IsAsciiAlnum(c) || c == '-' || c == '.' || c >= 128) continue;
    if (c == '_' && allowUnderscore) continue;
    return false;
  }
  return true;
}

}  // namespace

bool IsValidHostName(const String& text, int options) {
  String host(text);
  if ((options & kHostDropTrailingDot) != 0) host.RemoveTrailingCharA('.');
  const int minLength = (options & kHostShortNames) != 0 ? 2 : 4;
  if (host.Length() < minLength || host.Length() > 255) return false;

  PtrVector<String> labels;
  const int count = host.SplitA(labels, ".", String::kSplitKeepEmpty);
  if (count < ((options & kHostShortNames) != 0 ? 1 : 2)) {
    return (options & kHostRefuseLocalhost) == 0 && host.EqualsNoCaseA("localhost");
  }
  IP_Address address;
  if ((options & kHostNoDottedAddress) == 0 && count == 4 && address.Parse(host.TextA(), false)) return true;

  for (int i = 0; i < count; ++i) {
    const String& label = labels.At(i);
    if (label.Length() == 0 || label.StartsWithCharA('-') || label.EndsWithCharA('-')) return false;
    if (i == count - 1) return label.StartsWithA("xn--") ? IsPunycodeLabel(label) : IsAsciiLetterLabel(label);
    // '_' stands in inner names only, never in the registered domain.
    if (!IsInnerLabel(label, i < count - 2)) return false;
  }
  return false;
}
