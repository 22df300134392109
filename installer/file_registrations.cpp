// The file loop's per-kind work around a write: the version check, fonts, MSI packages and control-panel applets, and their undo.
#include "installer/file_registrations.h"

#include "core/code_pages.h"
#include "core/numbers.h"
#include "installer/exit.h"
#include "installer/fatal_errors.h"
#include "installer/font_registration.h"
#include "installer/inf_drivers.h"
#include "installer/install_log.h"
#include "installer/msi_products.h"
#include "installer/registration.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "installer/uninstall_data.h"
#include "installer/uninstall_list.h"
#include "system/directories.h"
#include "system/error_text.h"
#include "system/file_names.h"
#include "system/file_ops.h"
#include "system/outside_call.h"
#include "system/paths.h"
#include "system/registry_key.h"
#include "system/shell_folders.h"
#include "system/version_info.h"
#include "ui/fonts.h"

namespace {

constexpr uint32_t kKindFont = 4;
constexpr uint32_t kKindVersioned = 9;
constexpr uint32_t kKindInf = 10;
constexpr uint32_t kKindApplet = 12;
constexpr uint32_t kRecordListsMsiPackage = 0x80;
constexpr uint32_t kRecordNotListed = 0x20;
// The Windows Installer's basic user interface: progress only, no questions.
constexpr uint32_t kMsiSilentUiLevel = 2;
// The Windows Installer's result when a package's own code faults.
constexpr uint32_t kMsiCrashResult = 0x8000FFFF;
constexpr int kRemovingMsiMessage = 108;
// The builder writes a record's arguments in code page 1252.
constexpr int kArgumentsCodePage = 1252;
// The applet's keys are the 64-bit view's: the Control Panel of 64-bit Windows reads those.
constexpr REGSAM kAppletAccess = 0x2010F;
const wchar_t kClsidRoot[] = L"\\HKLM\\Software\\Classes\\CLSID\\";
const wchar_t kNameSpaceRoot[] = L"\\HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ControlPanel\\NameSpace\\";

bool FontsRegistered = false;

String Utf8ToWide(const String& text) {
  String wide;
  MultiByteToUtf16(text.TextA(), text.Length(), wide, kCodePageUtf8);
  return wide;
}

String ToNarrow(const String& wide) {
  String narrow;
  ToNarrowPath(wide, narrow, kNarrowPathAsciiOnly);
  return narrow;
}

String Widened(const String& text) {
  String wide;
  wide.SetWidenedA(text);
  return wide;
}

uint32_t MsiUiLevel(uint32_t option) { return SilentMode ? kMsiSilentUiLevel : option; }

String AppletName(const FileRecord& record, const String& targetW) {
  String name = Utf8ToWide(record.version);
  if (name.LengthW() == 0) name = GetFileNameW(targetW.TextW());
  return name;
}

String AppletClassId(const FileRecord& record) {
  String clsid;
  NarrowPathToWide(record.startIn, clsid, 0);
  return clsid;
}

// The file's own name where the Fonts folder holds it, as Windows lists its fonts; elsewhere
// a bare name would send Windows to the Fonts folder for a file that is not there.
String FontFileArgument(const String& targetW, const String& fileNameW) {
  String folder = GetDirectoryW(targetW);
  String fonts = GetFontsDir();
  if (fonts.LengthW() > 0 && SamePathW(folder.TextW(), fonts.TextW())) return fileNameW;
  return targetW;
}

// The quoted command of the applet's Open verb, its arguments behind when there are any.
String AppletCommand(const FileRecord& record, const String& targetW) {
  String command = String::FromManyW(L"\"", targetW.TextW(), L"\"", nullptr);
  String arguments;
  MultiByteToUtf16(record.arguments.TextA(), record.arguments.Length(), arguments, kArgumentsCodePage);
  if (arguments.LengthW() > 0) command.AppendManyW(L" ", arguments.TextW(), nullptr);
  return command;
}

// The three keys in order; the first that cannot be opened ends the registration. A key
// goes into the uninstall list as soon as it is there, so that a half registration is
// still removed.
bool WriteAppletKeys(const FileRecord& record, const String& targetW, const String& nameW, const String& clsidW) {
  String clsidPath = String::FromManyW(kClsidRoot, clsidW.TextW(), nullptr);
  RegistryKey key;
  if (key.OpenByPath(clsidPath.TextW(), 0, kAppletAccess) == kRegOpenFailed) return false;
  AddUninstallEntryW(clsidPath, kUninstallRegistryKey64);
  key.WriteStringW(nullptr, nameW.TextW(), 0);
  if (key.OpenSubkeyW(L"DefaultIcon", 0, kAppletAccess) != kRegOpenFailed) {
    key.WriteStringW(nullptr, targetW.TextW(), 0);
    key.Close();
  }
  RegistryKey command;
  String commandPath = String::FromManyW(clsidPath.TextW(), L"\\Shell\\Open\\Command", nullptr);
  if (command.OpenByPath(commandPath.TextW(), 0, kAppletAccess) == kRegOpenFailed) return false;
  command.WriteStringW(nullptr, AppletCommand(record, targetW).TextW(), 0);
  RegistryKey nameSpace;
  String nameSpacePath = String::FromManyW(kNameSpaceRoot, clsidW.TextW(), nullptr);
  if (nameSpace.OpenByPath(nameSpacePath.TextW(), 0, kAppletAccess) == kRegOpenFailed) return false;
  AddUninstallEntryW(nameSpacePath, kUninstallRegistryKey64);
  nameSpace.WriteStringW(nullptr, nameW.TextW(), 0);
  return true;
}

}  // namespace

void ResetFileRegistrations() {
  InfFileList.Clear();
  FontsRegistered = false;
}

bool VersionAllowsWrite(const FileRecord& record, const String& targetW, String& reason) {
  if (record.version.IsBlankA()) return true;
  String existing;
  GetFileVersionText(existing, targetW.TextW(), false);
  if (existing.Length() == 0) return true;
  String ours = Utf8ToWide(record.version), theirs = Widened(existing);
  if (CompareVersionsA(record.version.TextA(), existing.TextA()) <= 0) {
    String line;
    line.FormatW(L"%s was not installed because its version (%s) is not newer than %s\r\n", targetW.TextW(),
                 ours.TextW(), theirs.TextW());
    InstallLog::WriteW(line);
    if (record.kind == kKindVersioned && !(record.flags & kRecordNotListed))
      AddUninstallEntryW(targetW, kUninstallFile);
    return false;
  }
  reason.AppendFormatW(L"its version (%s) is newer than %s", ours.TextW(), theirs.TextW());
  return true;
}

// A CLSID with '\' would name another key than its own: the uninstaller deletes the listed
// key with its subkeys, and a trailing '\' opens the CLSID key itself under Wine.
void CheckControlPanelApplet(const FileRecord& record, const String& targetW) {
  if (AppletName(record, targetW).IsBlankW()) FatalInstallerError(FatalCode::kAppletWithoutName, false);
  String clsid = AppletClassId(record);
  if (clsid.IsBlankW() || clsid.ContainsCharW(L'\\')) FatalInstallerError(FatalCode::kAppletWithoutClassId, false);
}

void RegisterControlPanelApplet(const FileRecord& record, const String& targetW, const String& nameW,
                                const String& clsidW) {
  ShowRegisteringStatus(String::FromManyW(L"Control Panel extension \"", nameW.TextW(), L"\"", nullptr));
  InstallLog::WriteManyW(L"Registering control panel applet \"", nameW.TextW(), L"\"...", nullptr);
  SetLastError(0);
  if (WriteAppletKeys(record, targetW, nameW, clsidW)) {
    InstallLog::WriteCStringA("OK\r\n");
  } else {
    InstallLog::WriteManyW(L"FAILED!\r\n", LastErrorTextW().TextW(), L"\r\n\r\n", nullptr);
  }
}

void InstallMsiPackage(const FileRecord& record, const String& targetW) {
  ShowRegisteringStatus(targetW);
  String text = String::FromManyW(L"Installing MSI package \"", targetW.TextW(), L"\"...", nullptr);
  uint32_t result = kMsiCrashResult;
  const wchar_t* package = targetW.TextW();
  const uint32_t level = MsiUiLevel(record.msiOption);
  HWND parent = GetDialogParent();
  if (!CallGuarded([&] { result = CallMsiInstallProduct(package, L"REBOOT=R", level, &parent); }))
    result = kMsiCrashResult;
  if (result == 0) {
    text.AppendW(L"OK\r\n");
    if (record.flags & kRecordListsMsiPackage)
      MsiLines.AppendFormatA("\"%s\",%u\r\n", ToNarrow(targetW).TextA(), record.msiOption);
  } else {
    text.AppendFormatW(L"FAILED code %d: %s\r\n", static_cast<int32_t>(result), ErrorTextW(result).TextW());
    FailureText.Append(text);
  }
  InstallLog::WriteW(text);
}

void RegisterFont(const FileRecord& record, const String& targetW, const String& fileNameW) {
  ShowRegisteringStatus(fileNameW);
  String file = FontFileArgument(targetW, fileNameW);
  RegisterFontFile(Utf8ToWide(record.version).TextW(), file.TextW());
  AddFontResourceChecked(file.TextW());
  FontsRegistered = true;
}

void RegisterInstalledFile(const FileRecord& record, const String& targetW, const String& fileNameW, bool written,
                           bool replacedAtReboot) {
  if (record.kind == kKindApplet && (written || replacedAtReboot)) {
    RegisterControlPanelApplet(record, targetW, AppletName(record, targetW), AppletClassId(record));
    return;
  }
  if (!written) return;
  switch (record.kind) {
    case kKindFont: RegisterFont(record, targetW, fileNameW); break;
    case kKindInf: InfFileList.Add(ToNarrow(targetW)); break;
    case kFileKindMsi: InstallMsiPackage(record, targetW); break;
    default: break;
  }
}

void BroadcastFontChangeIfRegistered() {
  if (FontsRegistered) BroadcastFontChange();
}

namespace {

// The next double-quoted token of the text, leading blanks skipped; empty at the end.
String CutFontToken(String& text) {
  text.TrimStartSpaceA();
  if (!text.StartsWithCharA('"')) return String();
  String token = text.CutQuotedA('"', 0);
  token.TrimAndUnquoteA();
  return token;
}

bool FontGoes(uint32_t mode, bool automatic, FontQuestion ask, const String& nameW) {
  if (mode == 2) return true;
  if (mode != 1) return false;
  return automatic || (ask != nullptr && ask(nameW));
}

void RemoveFont(const String& nameW, const String& fileW) {
  const wchar_t* name = nameW.TextW();
  const wchar_t* file = fileW.TextW();
  CallGuarded([&] {
    UnregisterFontFile(name);
    RemoveFontResourceChecked(file);
  });
  // The name comes from the uninstall record: only a file of the Fonts folder itself goes.
  if (!IsPlainNameW(fileW.TextW(), fileW.LengthW())) return;
  String path = JoinPathW(GetFontsDir(), fileW);
  DeleteFileW(path.TextW());
}

}  // namespace

bool RemoveProductFonts(const String& productFonts, uint32_t mode, bool automatic, FontQuestion ask) {
  String text(productFonts);
  bool removed = false;
  for (;;) {
    String name = CutFontToken(text);
    String file = CutFontToken(text);
    if (name.Length() == 0 || file.Length() == 0) break;
    String nameW = Utf8ToWide(name), fileW = Utf8ToWide(file);
    if (!FontGoes(mode, automatic, ask, nameW)) continue;
    RemoveFont(nameW, fileW);
    removed = true;
  }
  if (removed) BroadcastFontChange();
  return removed;
}

void UninstallMsiPackages(const PtrVector<String>& msiLines, String& keptLines) {
  if (msiLines.count == 0) return;
  // PtrVector's At reads only, but is not const.
  auto& lines = const_cast<PtrVector<String>&>(msiLines);
  ShowStatusMessage(kRemovingMsiMessage);
  HWND parent = GetDialogParent();
  for (int i = 0; i < lines.count; ++i) {
    String narrow;
    uint32_t option = 0;
    if (!SplitMsiLine(lines.At(i), narrow, option)) continue;
    String package;
    NarrowPathToWide(narrow, package, 0);
    const wchar_t* path = package.TextW();
    const uint32_t level = MsiUiLevel(option);
    uint32_t result = kMsiCrashResult;
    if (!CallGuarded([&] { result = RemoveMsiProduct(path, L"REBOOT=R", level, &parent); })) result = kMsiCrashResult;
    if (result == 0) continue;
    FailureText.AppendFormatW(L"Failed to uninstall %s, code %d: %s\r\n", path, static_cast<int32_t>(result),
                              ErrorTextW(result).TextW());
    keptLines.Append(lines.At(i));
    keptLines.AppendManyA("\r\n", nullptr);
  }
}
