// Batch text for the command interpreter: PAUSE lines, the code page of the file, the interpreter's path.
#include "system/batch_text.h"

#include "core/code_pages.h"
#include "core/cstring.h"
#include "system/environment.h"
#include "system/paths.h"
#include "system/system_folder.h"

namespace {

bool IsPauseLine(const String& line) {
  String command(line);
  command.TrimSpaceA();
  if (command.RemoveLeadingCharA('@')) command.TrimStartSpaceA();
  return StrEqualNoCaseA(command.TextA(), "PAUSE") && command.Length() == 5;
}

}  // namespace

String RemovePauseLines(const String& text) {
  String kept;
  for (int start = 0; start < text.Length();) {
    const int lineEnd = text.FindLineEndA(start, String::kLineEndAtBreak | String::kLineEndOrLength);
    const int next = text.FindLineEndA(start, String::kLineEndOrLength);
    String line = text.SubstrA(start, lineEnd - start);
    if (!IsPauseLine(line)) kept.AppendLineA(line);
    start = next;
  }
  return kept;
}

bool EncodeBatchText(String& text, const OsVersionInfo& windows) {
  const bool utf8 = IsWindows7OrLater(windows) && !text.IsAsciiW();
  // No best-fit look-alikes: they would turn a full-width quote or backslash into a real
  // one and change what a command line does.
  const bool converted = utf8 ? ConvertFromUtf16InPlace(text, kCodePageUtf8, nullptr, 0)
                              : ConvertFromUtf16InPlace(text, 1252, "?", kNoBestFitChars);
  if (!converted) return false;
  text.PrependA(utf8 ? "@chcp 65001 >nul\r\n" : "@chcp 1252 >nul\r\n");
  return true;
}

bool EncodeBatchText(String& text) { return EncodeBatchText(text, GetOsVersionInfo()); }

String GetCommandInterpreterPath(const OsVersionInfo& windows) {
  String expanded(L"%comspec%");
  if (ExpandEnvironmentW(expanded) && !expanded.IsBlankW() && !StrEqualW(expanded.TextW(), L"%comspec%")) {
    return expanded;
  }
  if (IsWindows9x(windows)) return JoinPathW(GetWindowsDirectoryPathW(), String(L"command.com"));
  return JoinPathW(GetSystemDirectoryPath(), String(L"cmd.exe"));
}

String GetCommandInterpreterPath() { return GetCommandInterpreterPath(GetOsVersionInfo()); }
