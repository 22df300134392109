// Test rows of 8-bit text that run through both the A and the W form of a String text operation.
#pragma once
#include <string>

#include <gtest/gtest.h>

#include "core/string_buffer.h"

// Every row loops over both forms: the A form sees the row's bytes, the W form the
// same text widened unit by unit.
constexpr bool kBothForms[] = {false, true};

inline const char* FormName(bool wide) { return wide ? "W" : "A"; }

inline std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

inline String TextFor(const std::string& text, bool wide) {
  String s(text.data(), static_cast<int>(text.size()));
  if (wide) s.SetWidenedA(s);
  return s;
}

// The text back as bytes: the A form's bytes, or the W form's units narrowed.
inline std::string BytesOf(const String& s, bool wide) {
  if (!wide) return std::string(s.TextA(), s.Length());
  std::string bytes;
  for (int i = 0; i < s.LengthW(); ++i) bytes += static_cast<char>(s.TextW()[i]);
  return bytes;
}

// A set or text argument in the form's width; a null row value stays null.
class TextArg {
public:
  TextArg(const char* text) : null_(text == nullptr), narrow_(text ? text : ""), wide_(Wide(narrow_)) {}
  const char* A() const { return null_ ? nullptr : narrow_.c_str(); }
  const wchar_t* W() const { return null_ ? nullptr : wide_.c_str(); }

private:
  bool null_;
  std::string narrow_;
  std::wstring wide_;
};

// The row index and the form in every failure message.
inline std::string RowName(size_t row, bool wide) { return "row " + std::to_string(row) + " " + FormName(wide); }
