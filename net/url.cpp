// Url: parsing a URL into its parts, and the target of a redirect.
#include "net/url.h"

#include "core/char_classes.h"
#include "core/text_codecs.h"

namespace {

// A read position over the text. ReadUpTo takes the bytes before the first byte of the
// set (or the rest), then that byte, which becomes taken (0 at the end).
class UrlReader {
public:
  explicit UrlReader(const String& text) : text_(text) {}

  String ReadUpTo(const char* set) {
    int stop = text_.FindAnyOfA(set, pos_);
    if (stop < 0) stop = text_.Length();
    String read = text_.SubstrA(pos_, stop - pos_);
    taken = stop < text_.Length() ? text_.CharAtA(stop) : 0;
    pos_ = stop < text_.Length() ? stop + 1 : stop;
    return read;
  }
  String ReadRest() { return ReadUpTo(""); }
  // The rest of the text, the position left where it is.
  String Rest() const { return text_.SubstrA(pos_, kMeasureLength); }
  char Peek() const { return text_.CharAtA(pos_); }
  void Skip(int n) { pos_ += n; }
  void SkipRun(char byte) { text_.CountRunA(pos_, byte); }
  bool AtEnd() const { return pos_ >= text_.Length(); }
  String& Text() { return text_; }

  char taken = 0;

private:
  String text_;
  int pos_ = 0;
};

// Decimal digits only, at least one, at most 65535: bounded while read.
bool ParsePort(const String& text, int32_t& port) {
  if (text.Length() == 0) return false;
  int32_t value = 0;
  for (int i = 0; i < text.Length(); ++i) {
    const char c = text.CharAtA(i);
    if (!IsDigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
    if (value > 65535) return false;
  }
  port = value;
  return true;
}

// The pairs of a query: name up to '=' or '&', value up to '&'; a repeated name keeps
// its last value. Only values are decoded.
void ReadQueryParameters(UrlReader& reader, HashTable<String, String>& parameters) {
  while (!reader.AtEnd()) {
    String name = reader.ReadUpTo("=&");
    String value;
    if (reader.taken == '=') value = reader.ReadUpTo("&");
    UrlDecode(value);
    name.MakeLowerA();
    parameters.SizeIfNoBuckets(15);
    parameters.Set(name, value);
  }
}

// Cuts the text at its first '#' into the fragment, the '#' dropped.
void CutFragment(String& text, String& fragment) {
  const int mark = text.FindCharA('#', 0, 0);
  if (mark < 0) return;
  fragment = text.SubstrA(mark + 1, kMeasureLength);
  text.KeepRangeA(0, mark);
}

// After "scheme:": user, password, host and a port, or the path of a file link. False
// for a bad port.
bool ReadAfterScheme(UrlReader& reader, Url& url) {
  if (url.scheme.EqualsA("mailto") && reader.Peek() == '<') {
    reader.Skip(1);
    reader.Text().RemoveTrailingCharA('>');
  } else if (url.scheme.EqualsNoCaseA("file")) {
    reader.SkipRun('/');
    url.path = reader.ReadRest();
    return true;
  } else if (reader.Peek() == '/') {
    reader.Skip(1);
    if (reader.Peek() == '/') reader.Skip(1);
  }
  url.user = reader.ReadUpTo(":?@/");
  if (reader.taken == '@') return true;
  if (reader.taken != ':') {
    url.host.Take(url.user);
    return true;
  }
  url.password = reader.ReadUpTo("?@/");
  if (reader.taken == '@') return true;
  // "host:port" without a user.
  url.host.Take(url.user);
  String portText;
  portText.Take(url.password);
  return ParsePort(portText, url.port);
}

bool HasAuthorityBreak(const String& part) {
  for (int i = 0; i < part.Length(); ++i) {
    const int c = static_cast<unsigned char>(part.CharAtA(i));
    if (c < ' ' || c == 0x7F || c == '#' || c == '\\' || c == '/' || c == ':') return true;
  }
  return false;
}

String Decoded(const String& part, bool decoded) {
  String copy(part);
  if (!decoded) UrlDecode(copy);
  return copy;
}

// Whether user, password and host read one way only. Browsers end the authority at '#'
// and '\', so "a#@b" and "a\@b" name the host a there and b here; a part that decodes to
// '/' or ':' reads otherwise once the URL is written out again, and a decoded NUL ends the
// host for the resolver.
bool IsUnambiguousAuthority(const Url& url, bool decoded) {
  return !HasAuthorityBreak(Decoded(url.user, decoded)) && !HasAuthorityBreak(Decoded(url.password, decoded)) &&
         !HasForbiddenHostByte(Decoded(url.host, decoded));
}

}  // namespace

void Url::Clear() {
  scheme.Free();
  user.Free();
  password.Free();
  host.Free();
  path.Free();
  fragment.Free();
  rawQuery.Free();
  port = 0;
  parameters.Clear();
}

bool Url::Parse(const String& text, int flags) {
  Clear();
  String trimmed(text);
  trimmed.TrimSpaceA();
  if (trimmed.Length() == 0) return false;
  UrlReader reader(trimmed);

  String first = reader.ReadUpTo(":?@/");
  first.TrimEndSpaceA();
  switch (reader.taken) {
    case '/':
      if (first.ContainsCharA('.')) {
        host = first;
      } else {
        // A relative path keeps its first part.
        path = first;
        path.AppendCharA('/');
        path.Append(reader.ReadUpTo("?"));
      }
      break;
    case 0:
    case '?':
      host = first;
      break;
    case '@':
      user = first;
      break;
    case ':':
      scheme = first;
      if (!ReadAfterScheme(reader, *this)) return false;
      break;
  }

  if (host.Length() == 0 && reader.taken != '?') host = reader.ReadUpTo(":?/");
  if (reader.taken == ':' && !ParsePort(reader.ReadUpTo("?/"), port)) return false;
  if (reader.taken == '/') path = reader.ReadUpTo("?");

  if (reader.taken == '?') {
    if ((flags & kUrlKeepRawQuery) != 0) rawQuery = reader.Rest();
    ReadQueryParameters(reader, parameters);
  }

  if (path.Length() > 0) {
    CutFragment(path, fragment);
  } else {
    CutFragment(host, fragment);
  }
  if ((flags & kUrlKeepSchemeCase) == 0) scheme.MakeLowerA();
  if ((flags & kUrlNoDecode) == 0) {
    UrlDecode(user);
    UrlDecode(password);
    UrlDecode(host);
    UrlDecode(path);
  }
  if (!IsUnambiguousAuthority(*this, (flags & kUrlNoDecode) == 0)) return false;
  return (flags & kUrlCheckHost) == 0 || IsValidHostName(host, 0);
}

String Url::GetPathAndQuery() const {
  if (rawQuery.Length() == 0) return path;
  return String::FromManyA(path.TextA(), "?", rawQuery.TextA(), nullptr);
}

String ResolveRedirectLocation(const String& current, const String& location) {
  if (location.StartsWithCharA('/')) {
    String target = current.SubstrA(0, current.FindCharA('/', 0, String::kTextLengthWhenAbsent));
    target.Append(location);
    return target;
  }
  if (location.ContainsCharA('/')) return location;
  // The folder of the current path: through its last '/', the host alone counting as "host/".
  String target(current);
  target.TruncateAtCharA('?');
  if (!target.ContainsCharA('/')) target.AppendCharA('/');
  target.CutAfterLastCharA('/');
  target.Append(location);
  return target;
}
