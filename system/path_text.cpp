// 8-bit path text: UTF-16 paths to '|'-marked 8-bit text and back.
#include "system/paths.h"

#include "core/code_pages.h"

namespace {

// The code pages' own name for 0, the ANSI code page.
int ConversionCodePage(int codePage) { return codePage == 0 ? kAnsiCodePage : codePage; }

// The text in the code page when it comes back from it unchanged.
bool ConvertsBackUnchanged(const String& wide, String& narrow, int codePage) {
  String back;
  return Utf16StringToMultiByte(wide, narrow, codePage, "?", 0) && MultiByteStringToUtf16(narrow, back, codePage) &&
         back == wide;
}

}  // namespace

// Bytes after the bar that are no UTF-8 would become replacement characters and name
// another file than the one meant, so such a path is refused rather than converted.
bool IsStrictUtf8(const char* text, int n) {
  return n <= 0 || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, n, nullptr, 0) > 0;
}

bool NarrowPathToWide(const String& narrow, String& out, int codePage) {
  const char* text = narrow.TextA();
  int n = narrow.Length();
  if (n > 0 && text[0] == '|') {
    if (!IsStrictUtf8(text + 1, n - 1)) {
      out.SetEmpty();
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return false;
    }
    return MultiByteToUtf16(text + 1, n - 1, out, kCodePageUtf8);
  }
  return MultiByteToUtf16(text, n, out, ConversionCodePage(codePage));
}

bool NarrowPathToWideInPlace(String& text, int codePage) { return NarrowPathToWide(text, text, codePage); }

bool ToNarrowPath(const String& wide, String& out, int codePage) {
  String narrow;
  if (wide.IsAsciiW()) {
    narrow.SetNarrowedW(wide);
  } else if (codePage == kNarrowPathAsciiOnly || !ConvertsBackUnchanged(wide, narrow, ConversionCodePage(codePage))) {
    if (!Utf16StringToMultiByte(wide, narrow, kCodePageUtf8, nullptr, 0)) {
      out.Free();
      return false;
    }
    narrow.PrependA("|");
  }
  out.Take(narrow);
  return true;
}

bool ToNarrowPathInPlace(String& text, int codePage) { return ToNarrowPath(text, text, codePage); }
