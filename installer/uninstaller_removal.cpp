// The uninstaller's removal: batch, associations, fonts, shared files, MSI packages, the listed items and folders, the rewritten record.
#include "installer/uninstaller_state.h"

#include <algorithm>
#include <vector>

#include "core/code_pages.h"
#include "installer/conditional_deletes.h"
#include "installer/file_associations.h"
#include "installer/font_registration.h"
#include "installer/installer_batch.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/msi_products.h"
#include "installer/page_wait.h"
#include "installer/pending_operations.h"
#include "installer/registration.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/shared_file_counts.h"
#include "installer/status_line.h"
#include "installer/taskbar_pin.h"
#include "installer/uninstall_list.h"
#include "installer/uninstall_paths.h"
#include "installer/uninstaller.h"
#include "installer/variables.h"
#include "system/directories.h"
#include "system/error_text.h"
#include "system/file_ops.h"
#include "system/outside_call.h"
#include "system/paths.h"
#include "system/shell_folders.h"

namespace {

// Removes what the installation recorded, from the first batch to the start menu folder.
// RemoveListedItems goes through the entries once: files and registry entries are deleted on the
// spot, while folders are gathered in state.folderList for RemoveListedFolders, which needs the
// files gone first. Deleted files are noted in state.deletedFileSet for the pending file
// operations. A listed file or MSI package that fails goes into FailureText and back into the
// lists from which RewriteUninstallData writes the new record, so the rewrite has to follow all of
// these steps.
constexpr int kCouldNotDeleteMessage = 58;
constexpr int kFontQuestionMessage = 56;
constexpr int kFontCaptionMessage = 57;
constexpr int kSharedQuestionMessage = 35;
constexpr int kSharedCaptionMessage = 59;
constexpr int kFontModeKeep = 0;
constexpr int kFontModeAsk = 1;
constexpr uint32_t kAskBeforeSharedDeleteL = 0x20000;
constexpr int kMaxFolderClimb = 50;
constexpr int kMaxStartMenuClimb = 20;
constexpr uint32_t kHideStatusPaths = 0x20000;  // H
// This mark stands at the end of a shared file's entry; the '^' at the start of an uninstall list
// entry means a registry key instead.
constexpr char kComServerMark = '^';
constexpr char kNeverDeleteMark = ' ';
constexpr char kTypeLibraryMark = char(0xA9);

String WideOfNarrow(const String& narrow) {
  String wide;
  NarrowPathToWide(narrow, wide, 0);
  return wide;
}

void ShowStatusUnlessHidden(const String& pathW) {
  if (!HasFlagH(kHideStatusPaths)) ShowStatusPath(pathW.TextW());
}

// One double-quoted token from the start of the text, leading blanks skipped; empty when
// the text does not start with one.
String CutToken(String& text) {
  text.TrimStartSpaceA();
  return text.CutQuotedA('"', 0);
}

// Automatic runs answer the question with yes.
bool KeepsFont(int mode, const String& fontName) {
  // Mode 0 keeps the font, mode 1 asks, and any other mode removes it without a question.
  // ReadOptions supplies 2 when the value is missing, so the default is removal.
  if (mode == kFontModeKeep) return true;
  if (mode != kFontModeAsk || AutomaticMode) return false;
  return !AskYesNo(GetFormattedMessage(kFontQuestionMessage, {fontName}), GetMessageText(kFontCaptionMessage));
}

void RemoveFont(const String& fontName, const String& fileNameA) {
  String fileName = AnsiToUtf16(fileNameA);
  UnregisterFontFile(fontName.TextW());
  // The font resource is released before the delete, because Windows can hold the file of a loaded
  // font in use.
  RemoveFontResourceChecked(fileName.TextW());
  DeleteFileWithOptions(JoinPathW(GetFontsDir(), fileName).TextW(), 0);
}

// The marks the install put at the end of a shared file's entry, each cut at most once.
struct SharedEntry {
  String path;
  bool comServer = false, neverDelete = false, typeLibrary = false;
};

SharedEntry SplitSharedEntry(const String& token) {
  SharedEntry entry;
  entry.path = token;
  // The marks are cut from the end inwards, so the order of these three lines must mirror the
  // order in which they were appended. A path followed by a space and '^' loses '^' first, then
  // the space, and gets comServer and neverDelete; with the first two cuts swapped, the space
  // would stay in the path.
  entry.comServer = entry.path.RemoveTrailingCharA(kComServerMark);
  entry.neverDelete = entry.path.RemoveTrailingCharA(kNeverDeleteMark);
  entry.typeLibrary = entry.path.RemoveTrailingCharA(kTypeLibraryMark);
  return entry;
}

// The counter's new value, or false when the file has no counter (it is left alone).
bool DecrementCounter(RegistryKey& counters, const SharedEntry& entry, uint32_t& left) {
  String valueName = WideOfNarrow(entry.path);
  // The counter's value name is the path itself. Only a path in the '|' form keeps the conversion
  // above; other text is converted directly from the ANSI code page.
  if (!entry.path.StartsWithCharA('|')) valueName = AnsiToUtf16(entry.path);
  if (!counters.ValueExistsW(valueName.TextW())) return false;
  int32_t count = counters.ReadIntW(valueName.TextW(), 0, 0);
  // A count of 3 is written back as 2. A count of 1, and also 0 or a negative one, gives 0, and
  // the value is deleted rather than left at zero.
  left = count >= 1 ? uint32_t(count - 1) : 0;
  if (left == 0) counters.DeleteValueW(valueName.TextW());
  else counters.WriteDwordW(valueName.TextW(), left, 0);
  return true;
}

// With L 0x20000 the user decides, unless the run is automatic.
bool KeepsSharedFile(const String& pathW) {
  if (AutomaticMode || !HasFlagL(kAskBeforeSharedDeleteL)) return false;
  return !AskYesNo(GetFormattedMessage(kSharedQuestionMessage, {pathW}), GetMessageText(kSharedCaptionMessage));
}

void ReleaseSharedFile(RegistryKey& counters, const SharedEntry& entry) {
  uint32_t left = 0;
  // The counter is lowered even for a file marked never to be deleted; the mark only protects the
  // file and its registration. A remaining count means another product still uses the file.
  if (!DecrementCounter(counters, entry, left) || left >= 1 || entry.neverDelete) return;
  // Registrations are undone while the file still exists, since unregistering a COM server
  // normally runs code in its own DLL.
  if (entry.comServer) UndoComServerRegistration(entry.path);
  if (entry.typeLibrary) UndoTypeLibraryRegistration(entry.path);
  String pathW = WideOfNarrow(entry.path);
  if (!FileExistsW(pathW.TextW()) || KeepsSharedFile(pathW)) return;
  DeleteFileWithOptions(pathW.TextW(), 0);
}

void RemoveListedFile(UninstallerState& state, const String& narrow, int done, int total) {
  String pathW = WideOfNarrow(narrow);
  ShowStatusUnlessHidden(pathW);
  // Maps the list onto positions 11 to 91: with 200 entries, entry 0 gives 11, entry 100 gives 11
  // + 40 = 51 and entry 199 gives 11 + 80 = 91, just below the 92 of the next step.
  SetProgressPosition(11 + int(81.0 * done / (total > 0 ? total : 1)));
  // A file that is already gone is no failure and is not listed again.
  if (!FileExistsW(pathW.TextW())) return;
  if (DeleteFileWithOptions(pathW.TextW(), 0)) {
    state.deletedFileSet.Set(PendingSetKey(pathW), true);
    return;
  }
  FailureText.AppendFormatW(L"%s %s\r\n", GetMessageText(kCouldNotDeleteMessage).TextW(), pathW.TextW());
  // The list was emptied before the loop, so it now collects just what is left over. The original
  // 8-bit text goes back in, not a converted copy.
  AddUninstallEntryA(narrow, kUninstallFile);
}

void RemoveListedItem(UninstallerState& state, const String& entry, int done, int total) {
  // The entry must not be empty, which the caller checks. A file has no mark, so the default case
  // passes the whole entry instead of this shortened path.
  String path = entry.SubstrA(1, entry.Length() - 1);
  switch (entry.At(0)) {
    case '~': state.folderList.Add(path); return;
    case '!': DeleteValueByPathA(path.TextA()); return;
    case '^': DeleteKeyByPathA(path.TextA(), 0, 0); return;
    case '*': DeleteKeyByPathA(path.TextA(), 0, KEY_WOW64_64KEY); return;
    default: RemoveListedFile(state, entry, done, total); return;
  }
}

// Up to limit folders from the folder upwards, each removed while empty; the climb ends at
// the install folder, at a folder the shell or the tree deletion keeps, or at the first
// folder that stays.
void ClimbRemovingEmpty(String folder, int limit) {
  for (int i = 0; i < limit && folder.LengthW() > 0; ++i) {
    // Tested before the removal, so the install folder itself is left for RemoveInstallFolderTree
    // to decide on.
    if (SamePathW(folder.TextW(), InstallDirW.TextW()) || IsKeptFolder(folder)) return;
    // A folder that stays also keeps its parents from being empty, so climbing further would be
    // pointless.
    if (!RemoveEmptyDirectoryW(folder.TextW(), 0)) return;
    if (!RemoveLastPathComponentW(folder)) return;
  }
}

// The sections the rewrite keeps as they were read; [MSI] already holds what failed, and
// the conditional deletions what failed.
void RestoreSectionTexts(UninstallerState& state) {
  // WriteUninstallData takes no arguments and works from the run's global texts, so the sections
  // read into state.lists are copied back there. Each text is freed first, because the lines are
  // appended.
  UninstallDataLists& lists = state.lists;
  AssociationLines = lists.associations;
  FirewallLines.Free();
  for (int i = 0; i < lists.firewallLines.count; ++i) FirewallLines.AppendLineA(lists.firewallLines.At(i));
  InfLines.Free();
  for (int i = 0; i < lists.infLines.count; ++i) InfLines.AppendLineA(lists.infLines.At(i));
  Registry2Text.Free();
  MultiByteStringToUtf16(lists.registry2, Registry2Text, kCodePageUtf8);
}

}  // namespace

bool IsKeptFolder(const String& folderW) {
  String (*const shellFolders[])() = {GetDesktopDir,       GetCommonDesktopDir,   GetStartMenuDir, GetCommonStartMenuDir,
                                      GetProgramsDir,      GetCommonProgramsDir,  GetStartupDir,   GetCommonStartupDir,
                                      GetPersonalDir,      GetCommonDocumentsDir, GetAppDataDir,   GetCommonAppDataDir,
                                      GetProfileDir,       GetProfileDirTrimmed};
  // The folder itself is compared, not what lies below it: this loop keeps Documents but not a
  // product's folder inside it. A shell folder that has no path is passed over.
  for (auto folder : shellFolders) {
    String kept = folder();
    if (kept.LengthW() > 0 && SamePathW(kept.TextW(), folderW.TextW())) return true;
  }
  return IsProtectedFolder(folderW);
}

void RunFirstUninstallBatch(UninstallerState& state) {
  String batch;
  state.key.ReadString(batch, "UninstallBatch1", String(), 0);
  if (!batch.IsBlankA()) {
    RunInstallerBatch(batch, HasFlagL(0x4000000), nullptr);
    // Removed once it has run, so that a repeated uninstall after failures does not run the first
    // batch twice.
    state.key.DeleteValueW(L"UninstallBatch1");
  }
  ShowStatusMessage(70);
  SetProgressPosition(1);
}

void UndoAssociations(UninstallerState&) {
  if (Settings.associations.count == 0) return;
  UndoFileAssociations();
  WaitSincePageChange(kStatusHoldMs);
  ShowStatusMessage(67);
  SetProgressPosition(3);
}

void RemoveFonts(UninstallerState& state) {
  if (state.fonts.Length() == 0) return;
  // CutToken consumes the text, so the loop works on a copy. Names and files alternate, and the
  // loop ends at the first pair that is not complete.
  String text(state.fonts);
  bool removed = false;
  for (;;) {
    String nameUtf8 = CutToken(text);
    String file = CutToken(text);
    if (nameUtf8.Length() == 0 || file.Length() == 0) break;
    String name;
    MultiByteStringToUtf16(nameUtf8, name, kCodePageUtf8);
    if (KeepsFont(state.fontMode, name)) continue;
    RemoveFont(name, file);
    removed = true;
  }
  // Goes even when the user kept some fonts, so a later run does not ask about them again.
  state.key.DeleteValueW(L"ProductFonts");
  // Tells running programs that the font list changed; the timeout and the abort flag keep a hung
  // window from blocking the run.
  if (removed) SendMessageTimeoutW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, nullptr);
  WaitSincePageChange(kStatusHoldMs);
}

void DeleteInstallLog() {
  ShowStatusMessage(68);
  SetProgressPosition(5);
  if (!HasFlagH(0x400000)) DeleteFileWithOptions(GetInstallLogPath().TextW(), 0);
}

void ReleaseSharedFiles(UninstallerState& state) {
  String text;
  state.key.ReadString(text, "SharedFiles", String(), 0);
  if (text.Length() == 0) return;
  RegistryKey counters;
  if (counters.Open(HKEY_LOCAL_MACHINE, kSharedDllsKey, kRegOpenOnly, kRegAccessReadWrite) == kRegOpenFailed) {
    FailureText.AppendW(L"REGISTRY ERROR:  Unable to adjust shared file reference counts.\r\n\r\n");
    // SharedFiles stays in the key here, and the failure text keeps the key, so the next run can
    // still release the files.
    return;
  }
  for (;;) {
    String token = text.CutQuotedA('"', 0);
    if (token.Length() == 0) break;
    // Entries are quoted and separated by semicolons: from "a.dll";"b.dll" the first cut gives
    // a.dll, and the semicolon has to go before the next cut can start at a quote.
    text.RemoveLeadingCharA(';');
    ReleaseSharedFile(counters, SplitSharedEntry(token));
  }
  counters.Close();
  // The counters have been lowered now. Were the value left in place, a repeated run would lower
  // them again and could delete files that other products use.
  state.key.DeleteValueW(L"SharedFiles");
}

void RemoveMsiPackages(UninstallerState& state) {
  PtrVector<String>& lines = state.lists.msiLines;
  // Starts empty and takes only the lines that fail, so the rewritten record names just the
  // packages still to be removed.
  MsiLines.Free();
  if (lines.count == 0) return;
  ShowStatusMessage(108);
  for (int i = 0; i < lines.count; ++i) {
    String narrow;
    uint32_t option = 0;
    if (!SplitMsiLine(lines.At(i), narrow, option)) continue;
    String package = WideOfNarrow(narrow);
    uint32_t result = 0;
    // REBOOT=R keeps Windows Installer from restarting Windows in the middle of the run. A guarded
    // call that does not complete is treated as 1603, the installer's general failure code.
    if (!CallGuarded([&] { result = RemoveMsiProduct(package.TextW(), L"REBOOT=R", option, nullptr); })) result = 1603;
    if (result == 0) continue;
    // LastErrorTextW takes its text from the thread's last error, so the result has to be stored
    // there first.
    SetLastError(result);
    FailureText.AppendFormatW(L"Failed to uninstall %s, code %d: %s\r\n", GetFileNameW(package.TextW()).TextW(),
                              int(result), LastErrorTextW().TextW());
    MsiLines.AppendLineA(lines.At(i));
  }
  WaitSincePageChange(kStatusHoldMs);
}

void UnpinTaskbarEntries(UninstallerState& state) {
  // RunUninstaller calls this before RemoveListedItems, while the listed files have not yet been
  // deleted by it.
  UnpinFromTaskbar(state.lists.entries);
  WaitSincePageChange(kStatusHoldMs);
}

void RemoveListedItems(UninstallerState& state) {
  MarkPageTime();
  SetProgressPosition(10);
  ResetUninstallList();
  PtrVector<String>& entries = state.lists.entries;
  state.deletedFileSet.SizeFor(entries.count);
  for (int i = 0; i < entries.count; ++i) {
    if (entries.At(i).Length() == 0) continue;
    RemoveListedItem(state, entries.At(i), i, entries.count);
  }
}

void RemovePendingAndConditional(UninstallerState& state) {
  SetProgressPosition(92);
  RemovePendingFileOperations(state.deletedFileSet);
  if (Settings.fileDeletions.count > 0) ProcessConditionalDeletes(false);
  SetProgressPosition(93);
}

// A folder that stays because something in it could not go is listed again, so that the
// next run, which can delete that file, removes the folder too.
void RemoveListedFolders(UninstallerState& state) {
  // The pointers refer into state.folderList, which must not change while they are in use; sorting
  // them leaves the strings where they are.
  std::vector<const String*> folders;
  for (int i = 0; i < state.folderList.count; ++i) folders.push_back(&state.folderList.At(i));
  // Longer paths come first, so C:\App\data (11 characters) is tried before C:\App (6), which can
  // only be empty once its subfolder is gone.
  std::stable_sort(folders.begin(), folders.end(),
                   [](const String* a, const String* b) { return CompareLongerFirst(*a, *b); });
  for (const String* narrow : folders) {
    String folder = WideOfNarrow(*narrow);
    ShowStatusUnlessHidden(folder);
    ClimbRemovingEmpty(folder, kMaxFolderClimb);
  }
  // A separate pass, because a folder's final state is known only after all climbs are done.
  // Without failures nothing is relisted, as the record is about to be deleted.
  for (const String* narrow : folders) {
    if (FailureText.LengthW() > 0 && DirectoryExistsW(WideOfNarrow(*narrow).TextW())) {
      AddUninstallEntryA(*narrow, kUninstallFolder);
    }
  }
}

void RewriteUninstallData(UninstallerState& state) {
  // The order matters: the section texts must be in place before the write, and the list may be
  // emptied only after it. The file is written even without failures; FinishWithoutFailures then
  // deletes it.
  RestoreSectionTexts(state);
  WriteUninstallData();
  ResetUninstallList();
}

void RemoveStartMenuFolder() {
  // The climb also removes empty parent folders of the product's group and ends at the shell's own
  // Programs or Start Menu folder, which IsKeptFolder recognises.
  if (StartMenuFolder.LengthW() > 0) ClimbRemovingEmpty(GetStartMenuChosenPath(), kMaxStartMenuClimb);
  WaitSincePageChange(kStatusHoldMs);
  ShowStatusMessage(69);
  SetProgressPosition(95);
}
