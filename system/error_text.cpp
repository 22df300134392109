// Windows error texts in the user's language, error numbers as text, and the last-error setters.
#include "system/error_text.h"

#include "core/code_pages.h"

namespace {

// Turns error codes into text by asking the system message table, first in the thread's language
// and then in the system's default order, with the number itself as the last resort. The public
// functions differ in encoding, in an added English line and in how they unpack the code, but
// share ErrorTextShowing. Those that read the last error do so before any other call can change
// it.
constexpr DWORD kUsEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The system table's message for the code in one language, trimmed; "" when there is none.
String SystemMessage(DWORD code, DWORD language) {
  wchar_t* buffer = nullptr;
  // Inserts are ignored because no arguments are passed for placeholders such as %1. With
  // ALLOCATE_BUFFER the function stores a pointer in buffer, hence the cast and the LocalFree
  // below.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER,
                           nullptr, code, language, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  String text;
  if (n > 0 && buffer) text.AssignW(buffer, static_cast<int>(n));
  if (buffer) LocalFree(buffer);
  // System messages end in a line break, which would spoil joined or compared texts.
  text.TrimSpaceW();
  return text;
}

String ThreadLanguageMessage(DWORD code) {
  String text = SystemMessage(code, static_cast<DWORD>(GetThreadLanguageId()));
  if (text.Length() == 0) text = SystemMessage(code, 0);
  return text;
}

// The text of lookup; a missing text falls back to the number shown.
String ErrorTextShowing(DWORD lookup, DWORD shown) {
  if (lookup == 0) return String();
  if (lookup == ERROR_INVALID_PASSWORD) return String(L"Incorrect password.");
  String text = ThreadLanguageMessage(lookup);
  if (text.Length() == 0) text = String::FromFormatW(L"Error 0x%08X", shown);
  return text;
}

}  // namespace

String ErrorTextW(DWORD code) { return ErrorTextShowing(code, code); }

String LastErrorTextW() { return ErrorTextW(GetLastError()); }

String ErrorTextA(DWORD code) {
  String text;
  Utf16StringToMultiByte(ErrorTextW(code), text, kAnsiCodePage, "?", 0);
  return text;
}

String LastErrorTextA() { return ErrorTextA(GetLastError()); }

String ErrorTextWithEnglish(DWORD code) {
  String text = ErrorTextW(code);
  // These two texts do not come from the system table, so there is no English counterpart to add.
  if (code == 0 || code == ERROR_INVALID_PASSWORD) return text;
  String english = SystemMessage(code, kUsEnglish);
  // On an English system both texts are equal, and the message is not given twice.
  if (english.Length() > 0 && !StrEqualW(english.TextW(), text.TextW())) {
    text.AppendW(L"\r\n");
    text.Append(english);
  }
  return text;
}

String LastErrorTextWithEnglish() { return ErrorTextWithEnglish(GetLastError()); }

String HResultTextW(HRESULT code) {
  DWORD value = static_cast<DWORD>(code);
  // A wrapped Windows error is looked up by its low word: 0x80070005 becomes 5, while 0x80004005
  // is looked up whole. If no text is found, the full value is shown.
  DWORD lookup = (value & 0xFFFF0000u) == 0x80070000u ? (value & 0xFFFF) : value;
  return ErrorTextShowing(lookup, value);
}

String ErrorNumberTextA(int32_t code) {
  // Negative codes are typically HRESULTs, so -2147024891 reads 0x80070005, while 5 stays "5".
  if (code < 0) return String::FromFormatA("0x%08X", static_cast<unsigned>(code));
  return String::FromFormatA("%d", code);
}

String ErrorNumberTextW(int32_t code) {
  if (code < 0) return String::FromFormatW(L"0x%08X", static_cast<unsigned>(code));
  return String::FromFormatW(L"%d", code);
}

void ClearLastError() { SetLastError(0); }

void SetLastErrorCode(DWORD code) { SetLastError(code); }

void SetInvalidParameter() { SetLastError(ERROR_INVALID_PARAMETER); }
