// delunins.bat: built from the uninstall record's folders, written to the temporary folder and started hidden.
#include "installer/self_delete_batch.h"

#include "installer/hidden_batch.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "system/batch_text.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/paths.h"

namespace {

// Removes what a running uninstaller cannot remove itself, by generating a batch file that
// outlives it. WriteSelfDeleteBatch picks a path, has BuildSelfDeleteBatch compose the commands
// around it, then encodes, writes and starts the result. The commands need their order: the
// program first, then the folders from the deepest up, and the batch itself last.
constexpr int kMaxSubfolders = 50;
constexpr int kMaxBatchNumber = 9;

// The interpreter expands "%x%" even inside double quotes: "C:\100%\x" would lose its '%'.
String BatchQuoted(const String& path) {
  String text(path);
  text.ReplaceTextW(L"%", L"%%");
  return String::FromManyW(L"\"", text.TextW(), L"\"", nullptr);
}

// A running program cannot be deleted; Wine's cmd lacks CHOICE and a read-only file never
// goes without /f, so the wait is bounded and paced by ping instead.
void AppendProgramDeletion(String& text, const String& program) {
  if (program.LengthW() == 0) return;
  String quoted = BatchQuoted(program);
  text.AppendW(L"set vqTries=0\r\n:Repeat\r\n");
  text.AppendManyW(L"del /f ", quoted.TextW(), L"\r\n", nullptr);
  text.AppendManyW(L"if not exist ", quoted.TextW(), L" goto Deleted\r\n", nullptr);
  // After 60 tries the loop leaves through the same label as a success, so a program that stays
  // locked delays the folder removals by about a minute but does not block them.
  text.AppendW(L"set /a vqTries+=1\r\nif %vqTries% geq 60 goto Deleted\r\nping -n 2 127.0.0.1 >nul\r\n");
  text.AppendW(L"goto Repeat\r\n:Deleted\r\n");
}

// Works from the deepest folder up, as rd without /s removes only an empty folder. With C:\App and
// Un\Data it emits C:\App\Un\Data, C:\App\Un, then C:\App.
void AppendFolderRemovals(String& text, const String& installDir, const String& subdir) {
  String sub(subdir);
  for (int i = 0; i < kMaxSubfolders && sub.LengthW() > 0; ++i) {
    text.AppendManyW(L"rd ", BatchQuoted(JoinPathW(installDir, sub)).TextW(), L"\r\n", nullptr);
    // A trailing backslash would be found as the last separator, and the same folder would be
    // listed twice.
    sub.RemoveTrailingCharW(L'\\');
    int slash = sub.FindCharBackW(L'\\', sub.LengthW() - 1, 0);
    sub.KeepRangeW(0, slash < 0 ? 0 : slash);
  }
  text.AppendManyW(L"rd ", BatchQuoted(installDir).TextW(), L"\r\n", nullptr);
}

}  // namespace

String BuildSelfDeleteBatch(const String& uninstallerW, const String& installDirW, const String& uninstallSubdirW,
                            const String& batchPathW) {
  String text;
  AppendProgramDeletion(text, uninstallerW);
  text.AppendW(L"CHOICE /T 3 /D Y\r\n");
  AppendFolderRemovals(text, installDirW, uninstallSubdirW);
  // This stays the last command, since the interpreter could read no further line from a file it
  // has just deleted.
  text.AppendManyW(L"del ", BatchQuoted(batchPathW).TextW(), L"\r\n", nullptr);
  return text;
}

String UninstallerToDelete(const String& runningW, const String& namedW, const String& uninstallDataDirW) {
  auto inside = [&](const String& path) {
    // Only the direct parent folder counts: a program in a sub-folder of the uninstall-data folder
    // is not inside.
    return path.LengthW() > 0 && SamePathW(GetDirectoryW(path).TextW(), uninstallDataDirW.TextW());
  };
  if (inside(runningW)) return runningW;
  if (inside(namedW)) return namedW;
  return String();
}

String SelfDeleteBatchPath(const String& tempFolderW) {
  String first = JoinPathW(tempFolderW, String(L"delunins.bat"));
  if (!FileExistsW(first.TextW())) return first;
  for (int i = 1; i <= kMaxBatchNumber; ++i) {
    String name = String::FromManyW(L"delunins", String::FromIntW(i).TextW(), L".bat", nullptr);
    String numbered = JoinPathW(tempFolderW, name);
    if (!FileExistsW(numbered.TextW())) return numbered;
  }
  return first;
}

bool WriteSelfDeleteBatch(const String& uninstallerW) {
  String batchPath = SelfDeleteBatchPath(GetTempDirectory());
  // The path is settled before the text is built, since the batch's last command names its own
  // file.
  String text = BuildSelfDeleteBatch(uninstallerW, InstallDirW, Settings.uninstallSubdir, batchPath);
  if (!EncodeBatchText(text)) return false;
  if (WriteStringToFileW(batchPath.TextW(), text) != kFileOk) return false;
  return RunBatchHidden(batchPath);
}
