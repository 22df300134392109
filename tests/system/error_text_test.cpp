// Tests of the Windows error texts against FormatMessageW's own output, and of error numbers as text.
#include "system/error_text.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Checks the error texts against expectations built by calling FormatMessageW directly, so the
// tests hold in whatever language the system speaks. SystemText fetches and trims one message,
// ThreadText picks the language, and AnsiOf converts a wide text for the 8-bit forms. Codes with a
// fixed wording or no system message are compared with literals instead. Functions that read the
// last error get it set immediately before the call, since other calls in between may change it.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// What the system table says for the code, trimmed as the error texts are.
std::wstring SystemText(DWORD code, DWORD language) {
  wchar_t buffer[4096] = {};
  // IGNORE_INSERTS leaves marks such as "%1" in the text; without it FormatMessageW would look for
  // arguments that are not passed. On failure it returns 0, which gives an empty string.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, language, buffer,
                           4096, nullptr);
  std::wstring text(buffer, n);
  while (!text.empty() && wcschr(L" \t\r\n", text.back())) text.pop_back();
  while (!text.empty() && wcschr(L" \t\r\n", text.front())) text.erase(0, 1);
  return text;
}

std::wstring ThreadText(DWORD code) {
  // Not each language has its messages installed. When the thread's language gives nothing,
  // language 0 lets Windows go through its own search order.
  std::wstring text = SystemText(code, LANGIDFROMLCID(GetThreadLocale()));
  return text.empty() ? SystemText(code, 0) : text;
}

TEST(ErrorText, SystemCodesGiveTheSystemsText) {
  const DWORD codes[] = {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_PARAMETER, ERROR_CANCELLED,
                         ERROR_SHARING_VIOLATION, ERROR_ALREADY_EXISTS};
  for (size_t i = 0; i < std::size(codes); ++i) {
    std::wstring expected = ThreadText(codes[i]);
    // Without this stop, a missing message would make the checks compare one empty text with
    // another.
    ASSERT_FALSE(expected.empty()) << "row " << i;
    EXPECT_EQ(Wide(ErrorTextW(codes[i])), expected) << "row " << i;
    // The wrapped form must lead to the same message: ERROR_ACCESS_DENIED is 5, its HRESULT is
    // 0x80070005, and both give the text of 5.
    EXPECT_EQ(Wide(HResultTextW(HRESULT_FROM_WIN32(codes[i]))), expected) << "row " << i;
    SetLastError(codes[i]);
    EXPECT_EQ(Wide(LastErrorTextW()), expected) << "row " << i;
    // The English second line appears only when the user's language gives another text.
    std::wstring english = SystemText(codes[i], MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    // On an English system both texts are equal and one line is expected. Elsewhere the English
    // text follows after a line break, unless the system has none.
    std::wstring both = expected == english || english.empty() ? expected : expected + L"\r\n" + english;
    EXPECT_EQ(Wide(ErrorTextWithEnglish(codes[i])), both) << "row " << i;
    SetLastError(codes[i]);
    EXPECT_EQ(Wide(LastErrorTextWithEnglish()), both) << "row " << i;
  }
}

// The text in the ANSI code page as Windows itself converts it, "?" for what it lacks.
std::string AnsiOf(const std::wstring& text) {
  char buffer[8192] = {};
  // With an explicit length no terminator is written, so the result is cut by n. An empty text
  // makes the call return 0, which ends as an empty string; code 0 takes this way.
  int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), buffer, sizeof buffer, "?",
                              nullptr);
  return std::string(buffer, n > 0 ? n : 0);
}

// Under a Russian system the texts hold Cyrillic, so the ANSI form differs from UTF-8 and from Latin-1.
TEST(ErrorText, EightBitFormsAreInTheAnsiCodePage) {
  const DWORD codes[] = {0, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_PASSWORD, 0x2FFFFFFF};
  for (size_t i = 0; i < std::size(codes); ++i) {
    String wide = ErrorTextW(codes[i]);
    // The expectation comes from the wide form, so this test covers the conversion alone and
    // leaves the wording to the other tests.
    std::string expected = AnsiOf(Wide(wide));
    String narrow = ErrorTextA(codes[i]);
    EXPECT_EQ(std::string(narrow.TextA(), narrow.Length()), expected) << "row " << i;
    SetLastError(codes[i]);
    String last = LastErrorTextA();
    EXPECT_EQ(std::string(last.TextA(), last.Length()), expected) << "row " << i;
    // In UTF-8 the Russian letters are made of 0xD0 or 0xD1 and a byte below 0xC0, so finding one
    // of these four bytes rules that encoding out.
    if (GetACP() == 1251 && !wide.IsAsciiW()) {
      EXPECT_NE(expected.find_first_of("\xC0\xE0\xEE\xF0"), std::string::npos) << "row " << i << ": Cyrillic in 1251";
    }
  }
}

TEST(ErrorText, FixedTextsAndFallbacks) {
  struct Row {
    DWORD code;
    const wchar_t* text;
    const wchar_t* hresultText;
  };
  const Row rows[] = {
      {0, L"", L""},
      {ERROR_INVALID_PASSWORD, L"Incorrect password.", L"Incorrect password."},
      {0x2000ABCD, L"Error 0x2000ABCD", L"Error 0x2000ABCD"},
      {0x8007ABCD, L"Error 0x8007ABCD", L"Error 0x8007ABCD"},  // the code as given, not its low word
      {0x8004ABCD, L"Error 0x8004ABCD", L"Error 0x8004ABCD"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(Wide(ErrorTextW(rows[i].code)), rows[i].text) << "row " << i;
    EXPECT_EQ(Wide(HResultTextW(static_cast<HRESULT>(rows[i].code))), rows[i].hresultText) << "row " << i;
    // A fixed text or a bare number gets no English second line.
    EXPECT_EQ(Wide(ErrorTextWithEnglish(rows[i].code)), rows[i].text) << "row " << i;
  }
  // ERROR_INVALID_PASSWORD is 86, so the HRESULT is 0x80070056. It has to be unwrapped before the
  // fixed wording can be found.
  EXPECT_EQ(Wide(HResultTextW(HRESULT_FROM_WIN32(ERROR_INVALID_PASSWORD))), L"Incorrect password.");
}

TEST(ErrorText, NumbersAsText) {
  struct Row {
    int32_t code;
    const char* text;
  };
  // Codes from zero up are written in decimal and negative ones as eight hex digits: 0x7FFFFFFF is
  // the last decimal one, and -1 becomes 0xFFFFFFFF.
  const Row rows[] = {
      {5, "5"}, {0, "0"}, {0x7FFFFFFF, "2147483647"}, {static_cast<int32_t>(0x80070005), "0x80070005"},
      {-1, "0xFFFFFFFF"}, {static_cast<int32_t>(0x8000000A), "0x8000000A"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(ErrorNumberTextA(rows[i].code).TextA(), rows[i].text) << "row " << i;
    std::string wide;
    String w = ErrorNumberTextW(rows[i].code);
    for (int u = 0; u < w.LengthW(); ++u) wide += static_cast<char>(w.CharAtW(u));
    EXPECT_EQ(wide, rows[i].text) << "row " << i;
  }
}

TEST(ErrorText, LastErrorSetters) {
  SetLastError(0xdeadbeef);
  ClearLastError();
  EXPECT_EQ(GetLastError(), 0u);
  SetLastErrorCode(1235);
  EXPECT_EQ(GetLastError(), 1235u);
  SetInvalidParameter();
  EXPECT_EQ(GetLastError(), 87u);
}

}  // namespace
