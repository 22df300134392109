// Pinning the product's program to the taskbar with the shell's verb, and the unpinning at uninstall.
#include "installer/taskbar_pin.h"

#include "installer/install_log.h"
#include "installer/message_texts.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "installer/uninstall_list.h"
#include "installer/variables.h"
#include "system/environment.h"
#include "system/error_text.h"
#include "system/os_version.h"
#include "system/paths.h"
#include "system/shell_folders.h"
#include "system/shortcuts.h"
#include "ui/shell_runas.h"

namespace {

constexpr const wchar_t* kPinnedFolder = L"Microsoft\\Internet Explorer\\Quick Launch\\User Pinned\\TaskBar";

// A double-quoted token at the start is the target and the rest, without its leading
// blanks, the arguments; otherwise the whole text is the target.
void SplitPinText(const String& text, String& target, String& arguments) {
  // The fallback is set first, so both early returns, no opening quote and no closing one, leave
  // the whole text as the target with no arguments.
  target = text;
  arguments = String();
  if (!text.StartsWithW(L"\"")) return;
  int close = text.FindCharW(L'"', 1, 0);
  if (close < 0) return;
  // For "C:\A\b.exe" in quotes followed by -x, the closing quote is at 11: ten characters from
  // index 1 are the target, and the rest becomes "-x" once its blank is trimmed.
  target.AssignW(text.TextW() + 1, close - 1);
  arguments = String(text.TextW() + close + 1);
  arguments.TrimStartSpaceW();
}

String PinName() {
  String name = Settings.taskbarPinName;
  SubstituteProductTags(name);
  ExpandVariables(name);
  // The test comes after both substitutions, so a name made only of variables that expand to
  // nothing also falls back to ProductName.
  return name.LengthW() > 0 ? name : ProductName;
}

bool PinsOnThisWindows() {
  const OsVersionInfo& os = GetOsVersionInfo();
  return IsWindows7OrLater(os) && !IsWindows10OrLater(os);
}

}  // namespace

bool PinToTaskbarHasWork() {
  return Settings.taskbarPinTarget.LengthW() > 0 && !RemovableInstallDrive && PinsOnThisWindows();
}

void PinToTaskbar() {
  if (!PinToTaskbarHasWork()) return;
  String text = Settings.taskbarPinTarget;
  ExpandVariables(text);
  String target, arguments;
  SplitPinText(text, target, arguments);
  String name = PinName();
  String link = JoinPathW(GetTempDirectory(), name);
  ShowStatusText(L"Pin to taskbar");
  if (!CreateShortcut(link, target, arguments, String(), String(), 0)) {
    if (GetLastError() == kShortcutCallRaised)
      FailureText.AppendW(L"Crash while pinning to taskbar.\r\n");
    else
      AppendErrorWithLastError(FailureText, link);
    return;
  }
  bool pinned = ShellExecuteRunasRetry(link.TextW(), nullptr, nullptr, L"taskbarpin", SW_SHOWNORMAL);
  // Read before the logging below, which could change the last error and make the logged reason
  // wrong.
  DWORD error = GetLastError();
  InstallLog::PrintfW(L"Pin to taskbar(%s): %s\r\n", target.TextW(), pinned ? L"OK" : L"FAIL");
  if (!pinned) InstallLog::WriteManyW(ErrorTextW(error).TextW(), L"\r\n", nullptr);
  // The shell verb works on the temporary shortcut, so it can be deleted only now; it goes whether
  // or not the pinning succeeded.
  DeleteFileW(link.TextW());
  // This is the path of the shell's own copy of the shortcut, which carries the same name. It is
  // listed even after a failed pin. Its "\User Pinned\" part is what UnpinFromTaskbar later looks
  // for in the entries, so folder constant and search text belong together.
  String pinnedCopy = JoinPathW(JoinPathW(GetAppDataDir(), String(kPinnedFolder)), String(name, L".lnk"));
  AddUninstallEntryW(pinnedCopy, kUninstallFile);
}

void UnpinFromTaskbar(PtrVector<String>& entries) {
  for (int i = 0; i < entries.count; ++i) {
    const String& entry = entries.At(i);
    if (entry.FindTextA("\\User Pinned\\", kMeasureLength, 0, 0) < 0) continue;
    ShellExecuteRunasRetryA(entry.TextA(), nullptr, nullptr, "taskbarunpin", SW_SHOWNORMAL);
  }
}
