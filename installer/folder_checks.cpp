// The install folder's checks: its form, its drive, the folders it must not be, space, confirmation and a first write.
#include "installer/folder_checks.h"

#include "core/numbers.h"
#include "installer/message_texts.h"
#include "installer/run_folders.h"
#include "installer/run_state.h"
#include "system/directories.h"
#include "system/error_text.h"
#include "system/file_names.h"
#include "system/file_ops.h"
#include "system/paths.h"
#include "system/shell_folders.h"

namespace {

// Decides whether a folder may become the install folder. CheckInstallFolder runs the full chain,
// with questions to the user, and ends by creating the folder and a trial file in it;
// CheckAutomaticFolder runs a shorter chain that asks nothing and creates nothing. Both test the
// form of the folder as given and compare its canonical form from then on. The first check that
// fails fills the FolderRefusal and its message id is returned, so the order decides which message
// appears. Drive facts come through the shared Drives table, which SetDriveQueries can replace.
constexpr uint32_t kRefuseNetworkH = 0x20;
constexpr uint32_t kRefuseRemovableH = 0x800000;
constexpr uint32_t kAsciiOnlyF = 0x10000;
constexpr uint32_t kConfirmFolderL = 0x80000000u;
constexpr int kDriveRootLength = 3;

DriveQueries Drives = {DriveExistsW, GetDriveTypeFlags, IsReadOnlyVolume, GetDiskFreeSpace64};

// Hands the id back so that a check can fill out and leave in a single return statement.
int Refuse(FolderRefusal& out, int id, const String& text, bool errorBox) {
  out.messageId = id;
  out.text = text;
  out.errorBox = errorBox;
  return id;
}

int RefuseFormatted(FolderRefusal& out, int id, std::initializer_list<MessageArgument> arguments) {
  return Refuse(out, id, GetFormattedMessage(id, arguments), false);
}

int RefuseInvalid(const String& folder, FolderRefusal& out) {
  String text = GetMessageText(FolderMessage::kInvalid);
  text.AppendW(L"\r\n\r\n", folder);
  return Refuse(out, FolderMessage::kInvalid, text, true);
}

// The folders whose own content a product must not mix with: the desktops, the start
// menus and the user's profile.
String (*const kUserFolders[])() = {GetCommonDesktopDir, GetDesktopDir, GetCommonStartMenuDir, GetStartMenuDir,
                                    GetProfileDir};

// With insideToo, D:\Desk\App is refused when D:\Desk is the desktop; without it only D:\Desk
// itself is.
bool IsOrLiesInUserFolder(const String& folder, bool insideToo) {
  for (auto userFolder : kUserFolders) {
    String path = userFolder();
    // An empty path means there is no such folder to compare with, so it is passed over.
    if (path.LengthW() == 0) continue;
    if (insideToo ? IsPathInsideW(path.TextW(), folder.TextW()) : SamePathW(path.TextW(), folder.TextW())) return true;
  }
  return false;
}

// The Program Files folder that the folder is, or an empty String.
String SameProgramFilesFolder(const String& folder) {
  // Both folders are tried whatever the installer's own bitness, since either may be the one
  // given.
  for (int selector : {kBitness32, kBitness64}) {
    String programFiles = GetProgramFilesDir(selector);
    if (programFiles.LengthW() > 0 && SamePathW(programFiles.TextW(), folder.TextW())) return programFiles;
  }
  return String();
}

// Every name on the way must be one Windows keeps: a trailing dot or blank would be dropped
// and a device name would open the device.
bool IsFolderFormValid(const String& folder) {
  return IsValidFolderPathW(folder.TextW()) && IsAbsolutePathW(folder.TextW()) && HasPlainNamesW(folder, false);
}

// A folder that is, or lies below, a junction or symbolic link puts what is written into
// it wherever the link leads.
int RefuseLinkedFolder(const String& folder, FolderRefusal& out) {
  if (!CrossesReparsePointW(folder)) return 0;
  return RefuseFormatted(out, FolderMessage::kNoTempFile, {folder});
}

// A UNC path is recognised by its leading "\\" alone. The test of drive[0] keeps the type query
// from being asked about an empty drive.
bool IsNetworkFolder(const String& folder, const char* drive) {
  return folder.StartsWithW(L"\\\\") || (drive[0] != 0 && (Drives.typeFlags(drive) & kDriveRemote) != 0);
}

bool IsRefusedDriveType(const char* drive) {
  return (Drives.typeFlags(drive) & (kDriveRemovable | kDriveCdRom | kDriveRamDisk)) != 0;
}

// The space question: asked only when the drive letter and its free space are known.
bool HasRoomOrGoesOn(const char* drive, wchar_t letter, int64_t requiredSpace, FolderQuestion ask, void* context) {
  if (drive[0] == 0) return true;
  int64_t freeBytes = Drives.freeSpace(drive);
  // An unknown amount (negative) does not hold up the install, and an exact fit passes: 100 bytes
  // required with 100 free asks nothing.
  if (freeBytes < 0 || requiredSpace <= freeBytes) return true;
  String text = GetFormattedMessage(
      FolderMessage::kNotEnoughSpace,
      {ByteCountText(requiredSpace), MessageArgument::Letter(letter), ByteCountText(freeBytes)});
  // Without a callback nobody can agree to go on, so too little space then refuses.
  return ask != nullptr && ask(text, FolderMessage::kQuestionCaption, context);
}

int CreateOrRefuse(const String& folder, FolderRefusal& out) {
  // An existing folder is left as it is. GetLastError is read directly after the failed creation,
  // before another call can replace the code.
  if (DirectoryExistsW(folder.TextW()) || CreateRunFolderTreeW(folder)) return 0;
  return Refuse(out, FolderMessage::kCannotCreate, CannotCreateFolderText(folder, GetLastError()), true);
}

// Tries a real file instead of judging access rights. It is deleted straight away, as only its
// creation matters.
bool TakesNewFile(const String& folder) {
  String probe = CreateTempFileName(folder.TextW(), nullptr, kTempNoFallback);
  if (probe.LengthW() == 0) return false;
  DeleteFileW(probe.TextW());
  return true;
}

}  // namespace

String CannotCreateFolderText(const String& folder, uint32_t error) {
  String text = GetMessageText(FolderMessage::kCannotCreate);
  text.AppendW(L"\r\n", folder);
  text.AppendW(L"\r\n\r\n", ErrorTextW(error));
  return text;
}

String CanonicalFolderW(const String& folder) {
  String full;
  if (!GetFullPathFormW(folder, full)) return folder;
  // "C:\" has three characters and keeps its '\', without which it would mean the current folder
  // of drive C. "C:\App\" has seven and becomes "C:\App".
  if (full.LengthW() > 3) full.RemoveTrailingCharW(L'\\');
  return full;
}

int CheckInstallFolder(const String& givenFolder, int64_t requiredSpace, FolderQuestion ask, void* context,
                       FolderRefusal& out) {
  out = FolderRefusal();
  // Tested before CanonicalFolderW, because the full-path call drops trailing dots and blanks and
  // would hide the very names this check has to find.
  if (!IsFolderFormValid(givenFolder)) return RefuseInvalid(givenFolder, out);
  const String folder = CanonicalFolderW(givenFolder);
  if (IsOrLiesInUserFolder(folder, true)) return RefuseInvalid(folder, out);
  wchar_t letter = GetDriveLetterW(folder.TextW(), 0);
  // For letter C this is "C:\". Without a letter the first character is 0, so the array reads as
  // an empty string, which the later checks take as "no drive".
  const char drive[] = {char(letter), letter != 0 ? ':' : '\0', '\\', 0};
  // Comes before the type, read-only and space queries, so that those are put only to a drive that
  // exists.
  if (letter != 0 && !Drives.exists(letter))
    return RefuseFormatted(out, FolderMessage::kNoDrive, {MessageArgument::Letter(letter)});
  if (HasFlagH(kRefuseNetworkH) && IsNetworkFolder(folder, drive))
    return Refuse(out, FolderMessage::kNetworkFolder, GetMessageText(FolderMessage::kNetworkFolder), false);
  if (folder.LengthW() <= kDriveRootLength)
    return Refuse(out, FolderMessage::kDriveRoot, GetMessageText(FolderMessage::kDriveRoot), false);
  String programFiles = SameProgramFilesFolder(folder);
  if (programFiles.LengthW() > 0) return RefuseFormatted(out, FolderMessage::kProgramFiles, {programFiles});
  // A folder without a drive letter (a network share) has no volume of its own to ask about.
  if (letter != 0 && (Drives.readOnly(drive) || (HasFlagH(kRefuseRemovableH) && IsRefusedDriveType(drive))))
    return RefuseFormatted(out, FolderMessage::kDriveRefused, {MessageArgument::Letter(letter)});
  if (HasFlagF(kAsciiOnlyF) && !folder.IsAsciiW())
    return Refuse(out, FolderMessage::kNotAscii, GetMessageText(FolderMessage::kNotAscii), false);
  // The text stays empty because the question has already told the user about the space; the
  // caller gets only the id.
  if (!HasRoomOrGoesOn(drive, letter, requiredSpace, ask, context))
    return Refuse(out, FolderMessage::kNotEnoughSpace, String(), false);
  if (HasFlagL(kConfirmFolderL)) {
    // The same id picks the question and reports a No, so the caller can tell whether the declined
    // folder already existed.
    int id = DirectoryExistsW(folder.TextW()) ? FolderMessage::kFolderExists : FolderMessage::kFolderWillBeCreated;
    if (ask == nullptr || !ask(GetFormattedMessage(id, {folder}), FolderMessage::kConfirmCaption, context))
      return Refuse(out, id, String(), false);
  }
  // Must precede the creation: making the folder first would create it at the place the link leads
  // to.
  if (RefuseLinkedFolder(folder, out) != 0) return out.messageId;
  if (CreateOrRefuse(folder, out) != 0) return out.messageId;
  // Creation alone proves little, since a folder that already existed may still refuse new files.
  if (!TakesNewFile(folder)) return RefuseFormatted(out, FolderMessage::kNoTempFile, {folder});
  return 0;
}

int CheckAutomaticFolder(const String& givenFolder, FolderRefusal& out) {
  out = FolderRefusal();
  if (!IsFolderFormValid(givenFolder)) return RefuseInvalid(givenFolder, out);
  const String folder = CanonicalFolderW(givenFolder);
  if (folder.LengthW() <= kDriveRootLength || IsDriveRootW(folder.TextW()))
    return Refuse(out, FolderMessage::kDriveRoot, GetMessageText(FolderMessage::kDriveRoot), false);
  String programFiles = SameProgramFilesFolder(folder);
  if (programFiles.LengthW() > 0) return RefuseFormatted(out, FolderMessage::kProgramFiles, {programFiles});
  // Only the user folders themselves are refused here; a folder below the profile passes, although
  // CheckInstallFolder would refuse it.
  if (IsOrLiesInUserFolder(folder, false)) return RefuseInvalid(folder, out);
  return RefuseLinkedFolder(folder, out);
}

void SetDriveQueries(const DriveQueries* queries) {
  // Missing members are filled from this fresh table and not from Drives, so a call that sets only
  // freeSpace also puts the other three back to the system's functions.
  DriveQueries system = {DriveExistsW, GetDriveTypeFlags, IsReadOnlyVolume, GetDiskFreeSpace64};
  if (queries == nullptr) queries = &system;
  Drives.exists = queries->exists != nullptr ? queries->exists : system.exists;
  Drives.typeFlags = queries->typeFlags != nullptr ? queries->typeFlags : system.typeFlags;
  Drives.readOnly = queries->readOnly != nullptr ? queries->readOnly : system.readOnly;
  Drives.freeSpace = queries->freeSpace != nullptr ? queries->freeSpace : system.freeSpace;
}
