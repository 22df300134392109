// The install run's temporary log with its writers, the shared failure entry, and the
// temporary file's removal.
#include "installer/install_log.h"

#include <cstdarg>

#include "core/code_pages.h"
#include "installer/message_texts.h"
#include "system/error_text.h"
#include "system/file_ops.h"

namespace {

constexpr int kCodePageWestern = 1252;
constexpr int kFailedStepMessage = 31;

// The temporary log: a process-wide object that lives from the static initializers to exit.
FileStream TemporaryLog;

void WriteUtf8(const String& bytes) {
  if (TemporaryLog.IsOpen() && bytes.Length() > 0) TemporaryLog.Write(bytes.Data(), bytes.Length());
}

}  // namespace

bool InstallLog::Open() {
  if (TemporaryLog.IsOpen()) return true;
  // The name was just made new in the temporary folder; a link put there meanwhile is
  // opened as itself, not followed.
  return TemporaryLog.OpenW(L"", kOpenNewTemp | kOpenOrCreate, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT) ==
         kFileOk;
}

bool InstallLog::IsOpen() { return TemporaryLog.IsOpen(); }

FileStream& InstallLog::Stream() { return TemporaryLog; }

void InstallLog::WriteA(const String& text) {
  if (!TemporaryLog.IsOpen() || text.Length() == 0) return;
  String utf8;
  if (CodePageStringToUtf8(text, utf8, kCodePageWestern)) WriteUtf8(utf8);
}

void InstallLog::WriteCStringA(const char* text) {
  if (text != nullptr) WriteA(String(text));
}

void InstallLog::WriteW(const String& text) {
  if (!TemporaryLog.IsOpen() || text.LengthW() == 0) return;
  String utf8;
  if (Utf16ToUtf8Replacing(text.TextW(), text.LengthW(), utf8)) WriteUtf8(utf8);
}

void InstallLog::WriteCStringW(const wchar_t* text) {
  if (text != nullptr) WriteW(String(text));
}

void InstallLog::WriteRaw(const String& bytes) { WriteUtf8(bytes); }

void InstallLog::PrintfA(const char* format, ...) {
  if (!TemporaryLog.IsOpen()) return;
  String text;
  va_list args;
  va_start(args, format);
  text.FormatVA(format, args);
  va_end(args);
  WriteA(text);
}

void InstallLog::PrintfW(const wchar_t* format, ...) {
  if (!TemporaryLog.IsOpen()) return;
  String text;
  va_list args;
  va_start(args, format);
  text.FormatVW(format, args);
  va_end(args);
  WriteW(text);
}

void InstallLog::WriteManyA(const char* first, ...) {
  String text;
  va_list args;
  va_start(args, first);
  for (const char* part = first; part != nullptr; part = va_arg(args, const char*)) text.AppendBytes(part, StrLenA(part));
  va_end(args);
  WriteA(text);
}

void InstallLog::WriteManyW(const wchar_t* first, ...) {
  String text;
  va_list args;
  va_start(args, first);
  for (const wchar_t* part = first; part != nullptr; part = va_arg(args, const wchar_t*)) text.AppendW(part);
  va_end(args);
  WriteW(text);
}

// The message look-up may itself change the last error, so the error is taken first.
void AppendErrorWithLastError(String& failure, const String& name) {
  const DWORD error = GetLastError();
  failure.AppendW(GetMessageText(kFailedStepMessage), L" ");
  failure.AppendW(name, L"\r\n");
  if (error == 0) return;
  failure.AppendW(L"Code ", ErrorNumberTextW(int32_t(error)));
  failure.AppendW(L": ", ErrorTextWithEnglish(error));
  failure.AppendW(L"\r\n\r\n");
}

void DeleteTempLog() {
  if (!TemporaryLog.IsOpen()) return;
  String path = TemporaryLog.Path();
  TemporaryLog.Close();
  DeleteFileWithOptions(path.TextW(), 0);
}
