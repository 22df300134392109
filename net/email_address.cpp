// E-mail address lines: the address, its parts, the display name and its names, comment and parameters.
#include "net/email_address.h"

#include "core/cstring.h"
#include "core/text_codecs.h"
#include "net/url.h"

namespace {

// The bytes that end an address within a line.
bool EndsAddress(char c) { return StrHasCharA(" \t\r\n<>?\xA0", c); }

bool IsValidLocalPart(const String& local) {
  if (local.Length() == 0 || local.Length() > 64 || local.StartsWithCharA('.') || local.ContainsA("..")) {
    return false;
  }
  for (int i = 0; i < local.Length(); ++i) {
    const int c = static_cast<unsigned char>(local.CharAtA(i));
    if (c <= 32 || StrHasCharA("<>@[](),;:\\\"", static_cast<char>(c))) return false;
  }
  return true;
}

// Sets local part and domain only when both are valid.
bool SplitAddress(const String& text, String& localPart, String& domain) {
  String address(text);
  address.TrimSpaceA();
  String local;
  String host;
  if (!address.SplitAtIndexA(address.FindCharA('@', 0, 0), local, host)) return false;
  local.RemoveFirstA(local.FindLastOfA("< \t\r\n", kMeasureLength) + 1);
  host.TruncateAtAnyOfA("> \t\r\n;");
  if (!IsValidLocalPart(local) || !IsValidHostName(host, 0)) return false;
  localPart.Take(local);
  domain.Take(host);
  return true;
}

// "name=value" pairs ended by '&' or '?'; a pair without a name is skipped.
void ReadMailtoParameters(const String& text, HashTable<String, String>& parameters) {
  parameters.SetBuckets(11);
  int pos = 0;
  while (pos < text.Length()) {
    int end = text.FindAnyOfA("&?", pos);
    if (end < 0) end = text.Length();
    String pair = text.SubstrA(pos, end - pos);
    pos = end + 1;
    String name;
    String value;
    if (!pair.SplitAtIndexA(pair.FindCharA('=', 0, 0), name, value)) name.Take(pair);
    if (name.Length() == 0) continue;
    name.MakeLowerA();
    UrlDecode(value);
    parameters.Set(name, value);
  }
}

// The text inside the first pair of double quotes (to the end without a closing one).
String FirstQuotedPart(const String& text) {
  const int open = text.FindCharA('"', 0, 0);
  if (open < 0) return String();
  int close = text.FindCharA('"', open + 1, String::kTextLengthWhenAbsent);
  return text.SubstrA(open + 1, close - open - 1);
}

// A "Last, First" display name names the last name first.
void SplitPersonalNames(const String& displayName, String& firstName, String& lastName) {
  String name(displayName);
  for (const char* title : {"dr. ", "mr. ", "ms. ", "mrs. ", "sir "}) name.RemovePrefixNoCaseA(title);
  for (const char* suffix : {", jr.", ", sr.", ", phd.", ", cpa"}) name.RemoveSuffixNoCaseA(suffix);
  const int firstBlank = name.FindCharA(' ', 0, 0);
  if (firstBlank < 1) return;
  firstName = name.SubstrA(0, firstBlank);
  const int lastBlank = name.FindCharBackA(' ', kMeasureLength, 0);
  if (lastBlank >= 1) lastName = name.SubstrA(lastBlank + 1, kMeasureLength);
  if (firstName.RemoveTrailingCharA(',')) String::Swap(firstName, lastName);
}

// Cuts the address around the '@' at the position out of the text; gives where it stood.
int CutAddressAround(String& text, int at, String& address) {
  int start = at;
  while (start > 0 && !EndsAddress(text.CharAtA(start - 1))) --start;
  int end = at + 1;
  while (end < text.Length() && !EndsAddress(text.CharAtA(end))) ++end;
  address = text.CutRangeA(start, end - start);
  address.StripEnclosingCharA('\'');
  return start;
}

// What is left of the line once the address and its parameters are cut out: the comment
// in parentheses after the address's place, then the display name and the names in it.
bool ReadNamesAndComment(EmailAddress& email, String& text, int addressPos) {
  const int open = text.FindCharBackA('(', kMeasureLength, 0);
  if (open >= 0 && open >= addressPos) {
    email.comment = text.CutRangeA(open, kMeasureLength);
    email.comment.RemoveFirstA(1);
    email.comment.TrimEndSpaceA();
    const int close = email.comment.FindCharBackA(')', kMeasureLength, 0);
    if (close >= 0) {
      text.Append(email.comment.SubstrA(close + 1, kMeasureLength));
      email.comment.KeepRangeA(0, close);
    }
    email.comment.TrimSpaceA();
  }
  if (text.ContainsCharA('@') && !text.ContainsA(email.address.TextA())) return false;

  String name(text);
  name.TrimSpaceA();
  String quoted = FirstQuotedPart(name);
  quoted.RemoveCharA('\\', 0, kMeasureLength);
  if (quoted.Length() > 0) name.Take(quoted);
  name.TrimSpaceA();
  name.StripEnclosingCharA('\'');
  name.TruncateAtCharA('(');
  name.TrimSpaceA();
  if (name == email.address) name.Free();
  email.displayName.Take(name);
  SplitPersonalNames(email.displayName, email.firstName, email.lastName);
  return true;
}

}  // namespace

void EmailAddress::Clear() {
  displayName.Free();
  firstName.Free();
  lastName.Free();
  address.Free();
  localPart.Free();
  domain.Free();
  comment.Free();
  parameters.Clear();
}

bool EmailAddress::Parse(const String& line) {
  Clear();
  String text(line);
  text.TrimStartSpaceA();
  text.TruncateAtAnyOfA("\r\n");
  text.TrimEndSpaceA();
  text.RemovePrefixNoCaseA("mailto:");

  bool parsed = false;
  const int at = text.FindCharA('@', 0, String::kTextSkipQuoted);
  if (at > 0) {
    int start = CutAddressAround(text, at, address);
    if (text.CharAtA(start) == '?') {
      int stop = text.FindAnyOfA("> \t\r\n", start + 1);
      if (stop < 0) stop = text.Length();
      ReadMailtoParameters(text.SubstrA(start + 1, stop - start - 1), parameters);
      text.CutRangeA(start, stop - start);
    }
    // The address's place in the text once the angle brackets are gone.
    start -= text.SubstrA(0, start).RemoveCharsA("<>", 0, 0);
    text.RemoveCharsA("<>", 0, 0);
    parsed = ReadNamesAndComment(*this, text, start);
  }

  address.RemovePrefixNoCaseA("mailto:");
  address.TrimSpaceA();
  return SplitAddress(address, localPart, domain) && parsed;
}

bool IsValidEmailAddress(const String& text) {
  EmailAddress email;
  return email.Parse(text) && email.address == text;
}
