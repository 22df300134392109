// Reading Content-Type header values.
#include "net/mime_types.h"

#include "core/ptr_vector.h"
#include "net/charsets.h"

namespace {

// Takes a Content-Type value apart and writes the pieces to whichever outputs the caller passed.
// Emptying and storing both accept a null output, so the parsing code need not test for one. The
// part before the first ';' becomes type and subtype, and the rest are matched by attribute name.
// CodePageFromContentType runs the same parse for the charset alone and looks the result up.
void Empty(String* out) {
  if (out != nullptr) out->Free();
}

void Store(String* out, const String& value, bool lowerCase) {
  if (out == nullptr) return;
  *out = value;
  if (lowerCase) out->MakeLowerA();
}

void ReadMediaType(const String& part, String* type, String* subtype) {
  // The whole first part is compared, so "unknown/x" is split like any other type.
  if (part.EqualsNoCaseA("unknown")) {
    Store(type, "application", false);
    Store(subtype, "octet-stream", false);
    return;
  }
  String major;
  String minor;
  // Without a '/' the split fails and the whole part is the type: "text" gives type "text" and an
  // empty subtype.
  if (!part.SplitAtIndexA(part.FindCharA('/', 0, 0), major, minor)) major = part;
  // The outer ends were trimmed by the split into parts; these two calls remove the spaces around
  // the slash, as in "text / html".
  major.TrimEndSpaceA();
  minor.TrimStartSpaceA();
  Store(type, major, true);
  Store(subtype, minor, true);
}

}  // namespace

bool ParseContentType(const String& value, String* errors, String* type, String* subtype, String* charset,
                      String* name, String* boundary, String* reportType) {
  for (String* out : {errors, type, subtype, charset, name, boundary, reportType}) Empty(out);
  PtrVector<String> parts;
  const int count =
      value.SplitA(parts, ";", String::kSplitKeepEmpty | String::kSplitTrim | String::kSplitQuotesProtect);
  if (count == 0) return true;
  ReadMediaType(parts.At(0), type, subtype);

  bool wellFormed = true;
  for (int i = 1; i < count; ++i) {
    const String& part = parts.At(i);
    String attribute;
    String text;
    if (!part.SplitAtIndexA(part.FindCharA('=', 0, 0), attribute, text)) {
      wellFormed = false;
      if (errors != nullptr) {
        errors->AppendManyA("Attribute for Content-Type header has no '=' sign: ", part.TextA(), "\r\n", nullptr);
      }
      continue;
    }
    attribute.TrimSpaceA();
    text.TrimSpaceA();
    // Trimming has to come first so that the quotes stand at the ends: charset = "UTF-8" loses its
    // blanks, then its quotes, and is stored as utf-8.
    text.StripEnclosingCharA('"');
    // Storing overwrites, so when an attribute occurs twice the later one wins.
    if (attribute.EqualsNoCaseA("boundary")) {
      Store(boundary, text, false);
    } else if (attribute.EqualsNoCaseA("charset")) {
      Store(charset, text, true);
    } else if (attribute.EqualsNoCaseA("name")) {
      Store(name, text, false);
    } else if (attribute.EqualsNoCaseA("report-type")) {
      Store(reportType, text, true);
    }
  }
  return wellFormed;
}

bool CodePageFromContentType(const String& value, int* codePage) {
  String charset;
  // The result is ignored on purpose: a malformed parameter elsewhere in the value does not spoil
  // a readable charset.
  ParseContentType(value, nullptr, nullptr, nullptr, &charset, nullptr, nullptr, nullptr);
  if (charset.Length() == 0) return false;
  const int found = CodePageFromCharset(charset);
  if (found < 0) return false;
  if (codePage != nullptr) *codePage = found;
  return true;
}
