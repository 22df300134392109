// Writing the uninstaller executable into the uninstall-data folder.
#include "installer/uninstaller_file.h"

#include "core/streng.h"
#include "installer/install_log.h"
#include "installer/installed_file_write.h"
#include "installer/payload_phases.h"
#include "installer/payload_section.h"
#include "installer/record_protection.h"
#include "installer/run_state.h"
#include "installer/uninstall_paths.h"
#include "system/error_text.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/file_replace.h"
#include "system/file_stream.h"
#include "system/outside_call.h"
#include "system/paths.h"
#include "system/reboot_ops.h"
#include "system/resource_updater.h"
#include "ui/icon_file.h"

namespace {

constexpr uint32_t kFlagsRebootNeeded = 0x4000;  // L 0x4000
constexpr uint32_t kKeepAttributes = 0xFFFFFFFF;

void LogWritten(const String& path) { InstallLog::WriteManyW(L"Uninstaller >>> ", path.TextW(), L"\r\n", nullptr); }

// The resource update is kernel32's, which rewrites the file: each of its calls runs under the
// silent guard, and an icon that can't be written costs the uninstaller its icon, not the run.
// A fault in the middle of the icon's writes leaves the icon's copies to the process's end.
void ReplaceUninstallerIcon(const String& path) {
  const String& icon = RunSettings().uninstallerIcon;
  if (icon.Length() == 0) return;
  ResourceUpdater update;
  bool begun = false;
  CallGuarded([&] { begun = update.BeginW(path.TextW(), false); });
  if (!begun) {
    InstallLog::WriteCStringW(L"Failed to open uninstaller for icon replacement.\r\n");
    return;
  }
  Streng stream;
  String bytes(icon);
  stream.TakeData(bytes);
  bool written = false;
  CallGuarded([&] { written = WriteIconToExecutable(stream, update); });
  if (!written) InstallLog::WriteCStringW(L"Failed to replace uninstaller icon.\r\n");
  CallGuarded([&] { update.End(!written); });
}

// An uninstaller that waits for the next reboot is not at the path yet: the file there is the
// old one, which keeps its own icon.
void WriteImage(const String& path) {
  String pathA;
  if (!ToNarrowPath(path, pathA, 0)) return;
  const String& image = UninstallerImage();
  bool replacedAtReboot = false;
  if (!WriteInstalledFile(pathA, image, image.Length(), RunSettings().uninstallerTime, FailureText, kKeepAttributes,
                          FileExistsW(path.TextW()), replacedAtReboot))
    return;
  LogWritten(path);
  if (!replacedAtReboot) ReplaceUninstallerIcon(path);
}

void AppendNoTemporaryFile(const String& path, const String& error) {
  FailureText.AppendFormatW(
      L"Failed to register '%s' for replacement because no temporary file could be created.\r\n%s\r\n\r\n",
      path.TextW(), error.TextW());
}

// The bytes go in through the replacement: an existing uninstaller is replaced only by a
// complete copy, and nothing is written through a link. They come from the own file as the
// run opened it at its start (its name may mean another file by now), and the copy keeps
// the file's modification time, as a copy by name would.
int WriteProgramCopy(const String& path, FileStream& program) {
  WholeFileWrite write;
  write.source = &program;
  write.baseW = RunBaseFolderOf(path);
  BY_HANDLE_FILE_INFORMATION information;
  FILETIME local;
  if (program.GetInformation(information) && FileTimeToLocalFileTime(&information.ftLastWriteTime, &local))
    write.localTime = &local;
  return WriteWholeFileW(path.TextW(), write);
}

// The running uninstaller of an earlier installation cannot be overwritten; its copy waits
// beside it for the next start of Windows. The temporary file keeps the security it
// inherits from the folder: nobody else needs to write a file that only the reboot moves.
void ReplaceAtReboot(FileStream& program, const String& path) {
  String folder = GetDirectoryW(path);
  String temporary = CreateTempFileName(folder.TextW(), nullptr, kTempNoFallback);
  if (temporary.LengthW() == 0) {
    AppendNoTemporaryFile(path, LastErrorTextWithEnglish());
    return;
  }
  if (WriteProgramCopy(temporary, program) != kFileOk) {
    String error = LastErrorTextWithEnglish();
    DeleteFileWithOptions(temporary.TextW(), 0);
    AppendNoTemporaryFile(path, error);
    return;
  }
  if (MoveFileWithOptions(GetShortPathW(temporary.TextW()).TextW(), path.TextW(), kMoveAtReboot)) {
    ProductFlags |= kFlagsRebootNeeded;
    InstallLog::PrintfW(
        L"\"%s\" was successfully registered for replacement.\r\nTemporary file is \"%s\"\r\nReboot will be required.\r\n\r\n",
        path.TextW(), temporary.TextW());
    return;
  }
  FailureText.AppendFormatW(L"Failed to register '%s' for replacement with temporary file '%s'\r\n%s\r\n\r\n",
                            path.TextW(), temporary.TextW(), LastErrorTextWithEnglish().TextW());
  DeleteFileWithOptions(temporary.TextW(), 0);
}

void CopyRunningProgram(const String& path) {
  FileStream& program = OwnInstallerFile();
  if (!program.IsOpen()) {
    AppendErrorWithLastError(FailureText, path);
    return;
  }
  if (WriteProgramCopy(path, program) == kFileOk) {
    LogWritten(path);
    return;
  }
  // A link is refused, not waited for.
  if (GetLastError() == kErrorLinkRefused) {
    AppendErrorWithLastError(FailureText, path);
    return;
  }
  ReplaceAtReboot(program, path);
}

}  // namespace

String UninstallerPath() { return GetUninstallFolderFile(RunSettings().uninstallerFileName.TextW()); }

void WriteUninstaller() {
  String path = UninstallerPath();
  if (HasFlagF(kFlags2UninstallerWithoutSection)) WriteImage(path);
  else CopyRunningProgram(path);
  ProtectRecordFile(path);
}
