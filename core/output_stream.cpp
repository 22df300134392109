// The writers every output stream shares: Strings, lines, C strings, formatted text and hexadecimal words.
#include "core/stream.h"

namespace {

int UnitCount(const char* text) { return StrLenA(text); }
int UnitCount(const wchar_t* text) { return StrLenW(text); }

// The list must end in a null pointer, as nothing else stops the loop. A null first gives an empty
// String without touching rest. The caller starts and ends the va_list.
template <typename Char> String JoinList(const Char* first, va_list rest) {
  String joined;
  for (const Char* part = first; part; part = va_arg(rest, const Char*)) {
    joined.AppendBytes(part, UnitCount(part) * static_cast<int>(sizeof(Char)));
  }
  return joined;
}

}  // namespace

// An empty write succeeds without reaching Write, so data may be null when n is 0.
bool OutputStream::WriteBytes(const void* data, int32_t n) { return n <= 0 || Write(data, n); }

bool OutputStream::WriteString(const String& s) { return WriteBytes(s.Data(), s.Length()); }

// A failed text stops the line end from being written. The same chaining in the other two-part
// writers means false can follow a partial write.
bool OutputStream::WriteLineA(const String& s) { return WriteString(s) && WriteBytes("\r\n", 2); }

// Lengths are in bytes: two UTF-16 units make 4.
bool OutputStream::WriteLineW(const String& s) { return WriteString(s) && WriteBytes(L"\r\n", 4); }

bool OutputStream::WriteTextA(const char* text) { return WriteBytes(text, UnitCount(text)); }

bool OutputStream::WriteTextW(const wchar_t* text) {
  return WriteBytes(text, UnitCount(text) * static_cast<int32_t>(sizeof(wchar_t)));
}

bool OutputStream::WriteTwoTextsA(const char* a, const char* b) { return WriteTextA(a) && WriteTextA(b); }

bool OutputStream::WriteTwoTextsW(const wchar_t* a, const wchar_t* b) { return WriteTextW(a) && WriteTextW(b); }

bool OutputStream::PrintfA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool written = PrintfArgsA(format, args);
  va_end(args);
  return written;
}

bool OutputStream::PrintfArgsA(const char* format, va_list args) {
  String text;
  // The text is formatted in full first, so it goes out in a single write.
  text.FormatVA(format, args);
  return WriteString(text);
}

bool OutputStream::WriteManyA(const char* first, ...) {
  va_list rest;
  va_start(rest, first);
  // Joining first turns the whole list into one write, and the argument list is closed before the
  // stream is touched.
  String joined = JoinList(first, rest);
  va_end(rest);
  return WriteString(joined);
}

bool OutputStream::WriteManyW(const wchar_t* first, ...) {
  va_list rest;
  va_start(rest, first);
  String joined = JoinList(first, rest);
  va_end(rest);
  return WriteString(joined);
}

bool OutputStream::WriteHex32(uint32_t value) {
  // Eight digits and the terminator, which is not written: 0xAB goes out as "000000AB".
  char digits[9];
  FormatToA(digits, sizeof digits, "%08X", value);
  return WriteBytes(digits, 8);
}
