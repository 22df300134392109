// Reboot-time moves and deletions: MoveFileExW's pending operations and the wininit.ini "[rename]" section.
#include "system/reboot_ops.h"

#include "core/code_pages.h"
#include "system/environment.h"
#include "system/file_ops.h"
#include "system/file_stream.h"
#include "system/kernel32_functions.h"
#include "system/os_version.h"
#include "system/paths.h"

namespace {

using MoveFileExFn = BOOL(WINAPI*)(const wchar_t*, const wchar_t*, DWORD);

// The last error that tells a caller its move waits for the reboot (ERROR_BUSY).
constexpr DWORD kScheduledForReboot = 170;

// On NT the wininit.ini route is taken only where wininit.exe will read it; a refusal
// keeps MoveFileExW's error as the last error.
bool MayUseWininit() {
  if (!IsWindowsNT()) return true;
  DWORD error = GetLastError();
  bool exists = FileExistsW(JoinPathW(GetWindowsDirectoryPathW(), String(L"wininit.exe")).TextW());
  SetLastError(error);
  return exists;
}

// Finds "[rename]" ignoring case; -1 when absent.
int FindRenameSection(const String& text) {
  static const char kSection[] = "[rename]";
  constexpr int kLength = sizeof(kSection) - 1;
  for (int pos = 0; pos + kLength <= text.Length(); ++pos) {
    if (text.CompareRangeA(pos, kLength, kSection, false) == 0) return pos;
  }
  return -1;
}

// The system's pending operation; false with MoveFileExW's error (120 when it is missing).
bool PendingOperation(const String& source, const String* target) {
  if (!IsWindowsNT()) return false;
  auto moveEx = FindKernel32FunctionAs<MoveFileExFn>(Kernel32Function::MoveFileExW);
  if (moveEx == nullptr) return false;
  DWORD flags = MOVEFILE_DELAY_UNTIL_REBOOT | (target != nullptr ? MOVEFILE_REPLACE_EXISTING : 0);
  return moveEx(source.TextW(), target != nullptr ? target->TextW() : nullptr, flags) != FALSE;
}

}  // namespace

String ShortAnsiPath(const String& path) {
  String shortForm = GetShortPathW(path.TextW());
  String out;
  Utf16StringToMultiByte(shortForm, out, kAnsiCodePage, "?", 0);
  return out;
}

bool ScheduleMoveAtReboot(const String& source, const String& target) {
  bool scheduled = PendingOperation(source, &target) ||
                   (MayUseWininit() && AddWininitRename(ShortAnsiPath(target).TextA(), ShortAnsiPath(source).TextA()));
  if (scheduled) SetLastError(kScheduledForReboot);
  return scheduled;
}

bool ScheduleDeleteAtReboot(const String& path) {
  return PendingOperation(path, nullptr) || (MayUseWininit() && AddWininitRename("NUL", ShortAnsiPath(path).TextA()));
}

bool AddWininitRename(const char* target, const char* source) {
  String ini = JoinPathW(GetWindowsDirectoryPathW(), String(L"wininit.ini"));
  return AddWininitRenameTo(ini.TextW(), target, source);
}

bool AddWininitRenameTo(const wchar_t* iniPath, const char* target, const char* source) {
  if (target == nullptr || source == nullptr || String(target).IsBlankA() || String(source).IsBlankA()) return false;
  SetLastError(0);
  FileStream file;
  String text;
  if (file.OpenW(iniPath, kOpenOrCreate) != kFileOk || file.ReadAll(text) != kFileOk) return false;
  String entry;
  entry.FormatA("\r\n%s=%s", target, source);
  int section = FindRenameSection(text);
  if (section >= 0) {
    text.InsertString(entry, section + 8);
  } else {
    if (!text.EndsWithAnyOfA("\r\n")) text.AppendBytes("\r\n", 2);
    text.AppendBytes("[rename]", 8);
    text.Append(entry);
  }
  return file.Rewrite(text);
}
