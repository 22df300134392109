// Conversions between 8-bit code pages, UTF-8 and UTF-16, and the locale texts of the thread.
#include "core/code_pages.h"

#include "core/platform.h"

namespace {

// Converts text with UTF-16 as the hub: MultiByteToUtf16 and Utf16ToMultiByte do the work through
// Windows, and the other conversions prepare input for them or chain them. Both measure first,
// convert into a separate String and hand it to out last, which is what lets the in-place forms
// pass one String as source and destination. Empty input succeeds with an empty out, so false
// means that non-empty text produced nothing. The locale functions share one buffer routine and
// take no part in the conversions.
constexpr int kLocaleBufferUnits = 1024;

UINT WindowsCodePage(int codePage) { return codePage == kAnsiCodePage ? CP_ACP : static_cast<UINT>(codePage); }

// Text labelled US-ASCII in the wild is Windows-1252 more often than not, and Windows'
// own 20127 loses every byte above 127 (Wine turns 0x80 into U+0000).
UINT DecodingCodePage(int codePage) { return codePage == kCodePageUsAscii ? 1252 : WindowsCodePage(codePage); }

// Copies bytes that already are UTF-16, swapping each pair for big-endian text; a
// dangling last byte is no character.
void CopyUtf16Bytes(const void* bytes, int length, String& out, bool swap) {
  String copy(bytes, length);
  copy.DropDanglingByteW();
  // The pair count rounds down, so 5 bytes swap as 2 units and the odd byte is left out.
  if (swap) SwapBytesW(reinterpret_cast<wchar_t*>(copy.Data()), reinterpret_cast<wchar_t*>(copy.Data()), length / 2);
  out.Take(copy);
}

// GetLocaleInfoA or GetLocaleInfoW into a buffer of kLocaleBufferUnits characters.
template <class C>
String LocaleInfoText(int(WINAPI* getLocaleInfo)(LCID, LCTYPE, C*, int), uint32_t lctype, uint32_t locale) {
  String text;
  // The String is sized in bytes while the Windows call below takes its limit in characters, hence
  // the factor sizeof(C).
  C* buffer = reinterpret_cast<C*>(text.SetLengthExact(kLocaleBufferUnits * static_cast<int>(sizeof(C))));
  if (getLocaleInfo(locale, lctype, buffer, kLocaleBufferUnits) <= 0) return String();
  // The length is still that of the whole buffer and has to be cut to the text, by bytes or by
  // units according to C.
  if (sizeof(C) == 1) {
    text.FixLengthA();
  } else {
    text.FixLengthExactW();
  }
  return text;
}

}  // namespace

int GetAnsiCodePage() { return static_cast<int>(GetACP()); }

int GetThreadLanguageId() { return static_cast<int>(LANGIDFROMLCID(GetThreadLocale()) & 0xFFFF); }

String GetLocaleInfoTextA(uint32_t lctype, uint32_t locale) { return LocaleInfoText(GetLocaleInfoA, lctype, locale); }

String GetLocaleInfoTextW(uint32_t lctype, uint32_t locale) { return LocaleInfoText(GetLocaleInfoW, lctype, locale); }

String GetLocaleLanguageName() { return GetLocaleInfoTextA(LOCALE_SLANGUAGE, GetThreadLocale()); }

String GetLocaleNativeLanguageName() { return GetLocaleInfoTextW(LOCALE_SNATIVELANGNAME, GetThreadLocale()); }

bool MultiByteToUtf16(const char* text, int length, String& out, int codePage) {
  if (length == kMeasureLength) length = StrLenA(text);
  if (length <= 0 || text == nullptr) {
    out.SetEmpty();
    return true;
  }
  // MultiByteToWideChar does not accept the UTF-16 code pages, so these bytes are copied or
  // swapped directly.
  if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE) {
    CopyUtf16Bytes(text, length, out, codePage == kCodePageUtf16BE);
    return true;
  }
  UINT windowsCodePage = DecodingCodePage(codePage);
  // MB_PRECOMPOSED asks for single accented characters. Without MB_ERR_INVALID_CHARS, malformed
  // bytes do not make the conversion fail.
  DWORD flags = MB_PRECOMPOSED;
  // A zero-sized destination only measures; the result is the number of units to allocate.
  int units = MultiByteToWideChar(windowsCodePage, flags, text, length, nullptr, 0);
  // Only a refusal of the flags is worth a second try. After any other failure, such as an unknown
  // code page, units stays 0 and the function ends with an empty out and false.
  if (units <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    // UTF-8, UTF-7 and the ISO-2022 family refuse every flag.
    flags = 0;
    units = MultiByteToWideChar(windowsCodePage, flags, text, length, nullptr, 0);
  }
  String converted;
  if (units >= 1) {
    wchar_t* buffer = converted.SetLengthExactW(units);
    // The second pass must fill exactly the measured units; otherwise the buffer is dropped rather
    // than handed on partly filled.
    if (MultiByteToWideChar(windowsCodePage, flags, text, length, buffer, units) != units) converted.Free();
  }
  // text may point into out, so out is replaced only after the last read of text.
  out.Take(converted);
  return out.Length() > 0;
}

bool MultiByteStringToUtf16(const String& in, String& out, int codePage) {
  return MultiByteToUtf16(in.Data(), in.Length(), out, codePage);
}

bool ConvertToUtf16InPlace(String& text, int codePage) { return MultiByteStringToUtf16(text, text, codePage); }

String AnsiToUtf16(const String& text) {
  String wide;
  if (!MultiByteStringToUtf16(text, wide, kAnsiCodePage)) wide.SetEmpty();
  return wide;
}

bool Utf16ToMultiByte(const wchar_t* text, int units, String& out, int codePage, const char* defaultChar,
                      uint32_t flags) {
  if (units == kMeasureLength) units = StrLenW(text);
  if (units <= 0 || text == nullptr) {
    out.SetEmpty();
    return true;
  }
  if (codePage == kCodePageUtf16LE || codePage == kCodePageUtf16BE) {
    // The helper counts bytes, so 3 units are passed as 6.
    CopyUtf16Bytes(text, units * 2, out, codePage == kCodePageUtf16BE);
    return true;
  }
  UINT windowsCodePage = WindowsCodePage(codePage);
  DWORD conversionFlags = WC_COMPOSITECHECK;
  if (flags & kNoBestFitChars) conversionFlags |= WC_NO_BEST_FIT_CHARS;
  if (codePage == kCodePageUtf7 || codePage == kCodePageUtf8) {
    // For UTF-7 and UTF-8 Windows also refuses a default character, with ERROR_INVALID_PARAMETER,
    // which the retry below does not catch. Both the flags and the character are therefore cleared
    // beforehand.
    conversionFlags = 0;
    defaultChar = nullptr;
  }
  int bytes = WideCharToMultiByte(windowsCodePage, conversionFlags, text, units, nullptr, 0, defaultChar, nullptr);
  if (bytes <= 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    // A code page that refuses flags is converted with none, WC_NO_BEST_FIT_CHARS included; the
    // default character still applies.
    conversionFlags = 0;
    bytes = WideCharToMultiByte(windowsCodePage, conversionFlags, text, units, nullptr, 0, defaultChar, nullptr);
  }
  String converted;
  if (bytes >= 1) {
    char* buffer = converted.SetLengthExact(bytes);
    if (WideCharToMultiByte(windowsCodePage, conversionFlags, text, units, buffer, bytes, defaultChar, nullptr) !=
        bytes) {
      converted.Free();
    }
  }
  out.Take(converted);
  return out.Length() > 0;
}

bool Utf16StringToMultiByte(const String& in, String& out, int codePage, const char* defaultChar, uint32_t flags) {
  return Utf16ToMultiByte(in.TextW(), in.LengthW(), out, codePage, defaultChar, flags);
}

bool ConvertFromUtf16InPlace(String& text, int codePage, const char* defaultChar, uint32_t flags) {
  return Utf16StringToMultiByte(text, text, codePage, defaultChar, flags);
}

bool Utf16ToUtf8Replacing(const wchar_t* text, int units, String& out) {
  if (units == kMeasureLength) units = StrLenW(text);
  if (units <= 0 || text == nullptr) {
    out.SetEmpty();
    return true;
  }
  String sound;
  // The replacements go into a copy, since text is read-only for this function and may belong to
  // out.
  wchar_t* copy = sound.SetLengthExactW(units);
  CopyUnitsW(copy, text, units);
  for (int i = 0; i < units; ++i) {
    bool high = IS_HIGH_SURROGATE(copy[i]);
    // The bound is tested before the next unit is read, so a high surrogate at the very end counts
    // as unpaired. For D83D DE00 D83D the first two units stay and the third becomes '?'.
    if (high && i + 1 < units && IS_LOW_SURROGATE(copy[i + 1])) {
      // Steps over the low half, which the next pass would otherwise take for an unpaired one.
      ++i;
    } else if (high || IS_LOW_SURROGATE(copy[i])) {
      copy[i] = L'?';
    }
  }
  return Utf16StringToMultiByte(sound, out, kCodePageUtf8, nullptr, 0);
}

bool TextBytesToUtf16(const void* bytes, int length, String& out, int codePage) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  if (length == kMeasureLength) length = StrLenA(static_cast<const char*>(bytes));
  if (length > 1 && p != nullptr) {
    const char* rest = reinterpret_cast<const char*>(p + 2);
    // A byte-order mark overrides the caller's codePage and is not part of the text. Two bytes
    // holding just the mark leave length 0, which gives an empty out and true.
    if (p[0] == 0xFF && p[1] == 0xFE) return MultiByteToUtf16(rest, length - 2, out, kCodePageUtf16LE);
    if (p[0] == 0xFE && p[1] == 0xFF) return MultiByteToUtf16(rest, length - 2, out, kCodePageUtf16BE);
    // The UTF-8 mark only moves the start and changes the code page; the conversion is the common
    // call at the end.
    if (length > 2 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
      p += 3;
      length -= 3;
      codePage = kCodePageUtf8;
    }
  }
  return MultiByteToUtf16(reinterpret_cast<const char*>(p), length, out, codePage);
}

bool TextStringToUtf16(const String& in, String& out, int codePage) {
  return TextBytesToUtf16(in.Data(), in.Length(), out, codePage);
}

bool CodePageTextToUtf8(const char* text, int length, String& out, int codePage) {
  String wide;
  // A failure here returns before out is touched, whereas a failure in the second step leaves it
  // empty.
  if (!MultiByteToUtf16(text, length, wide, codePage)) return false;
  return Utf16StringToMultiByte(wide, out, kCodePageUtf8, nullptr, 0);
}

bool CodePageStringToUtf8(const String& in, String& out, int codePage) {
  return CodePageTextToUtf8(in.Data(), in.Length(), out, codePage);
}
