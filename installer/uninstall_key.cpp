// The Uninstall key's writer: the values in their order, the custom values and the read-back of UninstallString.
#include "installer/uninstall_key.h"

#include "core/code_pages.h"
#include "core/color.h"
#include "core/delimited_records.h"
#include "installer/fatal_errors.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "installer/uninstall_list.h"
#include "installer/uninstall_paths.h"
#include "installer/variables.h"
#include "system/error_text.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/program_path.h"
#include "system/registry_key.h"

namespace {

constexpr wchar_t kUninstallRoot[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr int kSummaryUninstallUrl = 9;

// The 8-bit values are ANSI text; they go through the wide interface as every value does.
void WriteAnsiValue(RegistryKey& key, const wchar_t* name, const String& text, int options) {
  key.WriteStringObjectW(name, AnsiToUtf16(text), options);
}

// Texts that are removed when empty: an absent value is as good as a removed one.
bool WriteOrRemoveText(RegistryKey& key, const wchar_t* name, const String& text, int options) {
  if (text.Length() == 0) return key.DeleteValueW(name) != kRegDeleteFailed;
  return key.WriteStringObjectW(name, text, options);
}

void WriteVersionNumbers(RegistryKey& key, const String& version) {
  int dot = version.FindCharA('.', 0, 0);
  // A version without a dot writes neither number. "3.12.4" gives 3 and 12, and "3." gives 3 and
  // 0, since nothing follows the dot.
  if (dot < 0) return;
  int pos = 0;
  key.WriteDwordW(L"VersionMajor", DWORD(version.ParseIntAtA(pos)), 0);
  pos = dot + 1;
  key.WriteDwordW(L"VersionMinor", pos < version.Length() ? DWORD(version.ParseIntAtA(pos)) : 0, 0);
}

void WriteProductIcon(RegistryKey& key) {
  if (Settings.productIcon.Length() == 0) return;
  String path = GetUninstallFolderFile(L"product.ico");
  // The file must exist before anything refers to it: if it cannot be written, neither DisplayIcon
  // nor the uninstall list mentions it.
  if (WriteStringToFileW(path.TextW(), Settings.productIcon) != kFileOk) return;
  key.WriteStringObjectW(L"DisplayIcon", path, 0);
  AddUninstallEntryW(path, kUninstallFile);
}

void WriteInstallDate(RegistryKey& key) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  key.WriteStringObjectW(L"InstallDate", String::FromFormatW(L"%02d%02d%02d", now.wYear % 100, now.wMonth, now.wDay), 0);
}

void WriteBackgroundPictureValues(RegistryKey& key) {
  if (!HasFlagL(0x8000) || Settings.backgroundPicture.Length() == 0) {
    // The key may come from an earlier installation that had a picture, so its values are deleted
    // rather than merely not written.
    key.DeleteValueW(L"BitmapSize");
    key.DeleteValueW(L"BitmapTPI");
    key.DeleteValueW(L"StretchMode");
    return;
  }
  key.WriteDwordW(L"BitmapSize", Settings.bitmapSize, 0);
  if (Settings.bitmapTpi == 0xFFFFFFFFu) key.DeleteValueW(L"BitmapTPI");
  else key.WriteDwordW(L"BitmapTPI", Settings.bitmapTpi, 0);
  key.WriteDwordW(L"StretchMode", Settings.stretchMode, 0);
}

// Without the key, or with a key that did not keep UninstallString, the installation has
// no working uninstaller; the user is told so in the summary.
void ReportUnsavedKey(String errorText) {
  errorText.TrimEndSpaceW();
  // The text is empty when the write reported success but the value did not read back; then only
  // the general message below appears.
  if (errorText.LengthW() > 0) FailureText.AppendManyW(L"System error: ", errorText.TextW(), L"\r\n\r\n", nullptr);
  FailureText.AppendW(L"Unable to save the uninstall information to the registry.  Uninstall will not work properly.\r\n\r\n");
}

void WriteValues(RegistryKey& key, const UninstallKeyInputs& inputs, const String& uninstaller,
                 const String& uninstallString, String& errorText) {
  // The only write here whose error is kept, and it is fetched at once, before later registry
  // calls can replace it. The key counts as saved or not by this value alone.
  if (!key.WriteStringObjectW(L"UninstallString", uninstallString, 0)) errorText = LastErrorTextW();
  key.WriteStringObjectW(L"QuietUninstallString", UninstallCommand(uninstaller, Settings.uninstallKeyName, true), 0);
  key.WriteStringObjectW(L"DisplayName", ProductName, 0);
  String source;
  GetProgramPathW(source);
  key.WriteStringObjectW(L"InstallSource", source, 0);
  String publisher(L"%CompanyName%");
  // When the variable expands to nothing, the Publisher value is removed instead of being left
  // empty.
  ExpandVariables(publisher);
  WriteOrRemoveText(key, L"Publisher", publisher, 0);
  key.WriteDwordW(L"Bitness", Settings.bitness, 0);
  WriteOrRemoveText(key, L"DisplayVersion", AnsiToUtf16(Settings.version), 0);
  WriteOrRemoveText(key, L"NoDowngradeBelow", AnsiToUtf16(Settings.noDowngradeBelow), 0);
  WriteProductIcon(key);
  WriteVersionNumbers(key, Settings.version);

  WriteOrRemoveText(key, L"ProductRegistry", Settings.productRegistry, 0);
  WriteOrRemoveText(key, L"ProductStartMenu", StartMenuFolder, 0);
  WriteOrRemoveText(key, L"SharedPath", SharedDirW, 0);
  WriteOrRemoveText(key, L"ProductFonts", AnsiToUtf16(inputs.productFonts), 0);
  WriteAnsiValue(key, L"ProductFlags", String::FromInt64A(int64_t(ProductFlags)), 0);
  WriteAnsiValue(key, L"ProductFlags2", String::FromUIntA(ProductFlags2), 0);
  WriteOrRemoveText(key, L"UninstallBatch1", AnsiToUtf16(Settings.batches[3]), 0);
  WriteOrRemoveText(key, L"UninstallBatch2", AnsiToUtf16(Settings.batches[4]), 0);
  WriteOrRemoveText(key, L"SharedFiles", AnsiToUtf16(inputs.sharedFiles), 0);
  WriteOrRemoveText(key, L"UninstallSubdir", Settings.uninstallSubdir, 0);
  WriteOrRemoveText(key, L"AddToPathSubfolder", Settings.addToPathSubfolder, 0);
  key.WriteDwordW(L"ShortcutMode", Settings.shortcutMode, kRegDeleteEmpty);
  WriteOrRemoveText(key, L"NotifyURL", AnsiToUtf16(Settings.summaryAndUrls[kSummaryUninstallUrl]), 0);
  // Held as UTF-16 by the settings: written as such, so that no character is lost to the
  // code page on the way.
  WriteOrRemoveText(key, L"SupportOffer", Settings.supportOffer, 0);
  WriteOrRemoveText(key, L"DesktopFolder", Settings.desktopFolder, 0);
  key.WriteDwordW(L"UninstallFonts", Settings.uninstallFonts, 0);
  // The length is fixed at 8 bytes and the variable's memory is passed directly, so SessionNumber
  // has to remain a 64-bit value.
  key.WriteRawW(L"Session", REG_QWORD, &SessionNumber, 8, 0);
  WriteEstimatedSize(key, inputs.requiredSpace);
  key.WriteStringObjectW(L"TaskbarText", Settings.taskbarText, 0);
  WriteLookValues(key);
  // Custom values follow the built-in ones, so a record with the same name replaces what was
  // written above. One that replaces UninstallString makes the later read-back fail and the key be
  // reported as unsaved.
  for (int i = 0; i < Settings.uninstallValues.count; ++i) {
    if (!WriteCustomUninstallValue(key, Settings.uninstallValues.At(i))) {
      FatalInstallerError(FatalCode::kBadUninstallValueType, false);
    }
  }

  // Written after the custom values, so a record named InstallLocation or InstallDate cannot
  // override these two.
  key.WriteStringObjectW(L"InstallLocation", InstallDirW, 0);
  WriteInstallDate(key);
}

bool UninstallStringReadsBack(RegistryKey& key, const String& written) {
  String read;
  // Checks what the registry now holds rather than the result of the write; a missing value and a
  // differing one both count as not saved.
  return key.TryReadStringW(L"UninstallString", read, kRegWide) && read.EqualsW(written);
}

void WriteInstallFolderValue() {
  const String& path = Settings.installFolderRegistryPath;
  if (path.Length() == 0) return;
  WriteRegistryStringByPath(path.TextA(), InstallDirW, kRegWide);
}

// The type's value written, or removed when empty (types 1 and 2) or zero (type 4).
bool WriteCustomValueOfType(RegistryKey& key, const wchar_t* name, int type, const String& value) {
  if (type == 4) {
    // The number is cut to its low 32 bits before the zero test, so a multiple of 2^32 counts as
    // zero and deletes the value.
    DWORD number = DWORD(value.ToUInt64W());
    if (number == 0) return key.DeleteValueW(name) != kRegDeleteFailed;
    return key.WriteDwordW(name, number, 0);
  }
  return WriteOrRemoveText(key, name, value, type == 2 ? kRegAsExpandable : 0);
}

}  // namespace

String UninstallKeyPath(const String& keyName) { return String(kUninstallRoot, keyName); }

String UninstallCommand(const String& uninstallerPath, const String& keyName, bool quiet) {
  String command;
  command.AppendManyW(L"\"", uninstallerPath.TextW(), quiet ? L"\" /a /u:\"" : L"\" /u:\"", keyName.TextW(), L"\"",
                      nullptr);
  return command;
}

void WriteEstimatedSize(RegistryKey& key, uint64_t requiredSpace) {
  // The division rounds down: 1023 bytes give 0 and delete the value, 1536 bytes give 1. The upper
  // bound keeps the cast to DWORD from cutting off high bits.
  uint64_t kib = requiredSpace / 1024;
  if (kib >= 1 && kib <= 0xFFFFFFFFu) key.WriteDwordW(L"EstimatedSize", DWORD(kib), 0);
  else key.DeleteValueW(L"EstimatedSize");
}

void WriteLookValues(RegistryKey& key) {
  if (HasFlagL(0x20000000)) return;
  key.WriteStringObjectW(L"DisplayTitle", Settings.displayTitle, 0);
  key.WriteDwordW(L"TitleColor", Settings.titleColor, 0);
  key.WriteDouble("TitleSize", Settings.titleSize);
  key.WriteDwordW(L"TopColor", Settings.topColor, 0);
  // With a single colour an older BottomColor is deleted, so it cannot remain beside a MonoColor
  // of 1.
  if (Settings.monoColor) key.DeleteValueW(L"BottomColor");
  else key.WriteDwordW(L"BottomColor", Settings.bottomColor, 0);
  key.WriteDwordW(L"MonoColor", Settings.monoColor ? 1 : 0, 0);
  key.WriteDwordW(L"TitleShadow", Settings.titleShadow, 0);
  key.WriteDwordW(L"TitlePosition", Settings.titlePosition, 0);
  key.WriteStringObjectW(L"TitleFont", Settings.titleFont, 0);
  key.WriteStringObjectW(L"CopyrightText", Settings.copyrightText, 0);
  key.WriteStringObjectW(L"CopyrightFont", Settings.copyrightFont, 0);
  key.WriteDouble("CopyrightSize", Settings.copyrightSize);
  String color;
  // Unlike the other colours, which are numbers, this one is stored as hexadecimal text.
  Color{Settings.copyrightColor}.ToHex(color);
  WriteAnsiValue(key, L"CopyrightColor", color, 0);
  key.WriteDwordW(L"CopyrightPos", Settings.copyrightPos, 0);
  WriteBackgroundPictureValues(key);
}

bool WriteCustomUninstallValue(RegistryKey& uninstallKey, const UninstallData& record) {
  // Tested before anything is expanded or written, so an unknown type leaves no trace. This is the
  // only false result; a failed write still returns true and the remaining values are processed.
  if (record.type != 1 && record.type != 2 && record.type != 4) return false;
  String value = AnsiToUtf16(record.value);
  // Variables are expanded in the value only; the name is used as it stands.
  ExpandVariables(value);
  String name = AnsiToUtf16(record.name);
  String keyPath, valueName;
  // The last backslash separates key and value: A\B\C means value C in key A\B. A name without one
  // belongs to the Uninstall key itself.
  bool elsewhere = name.SplitAtLastCharW(L'\\', keyPath, valueName);
  bool written;
  if (!elsewhere) {
    written = WriteCustomValueOfType(uninstallKey, name.TextW(), record.type, value);
  } else {
    RegistryKey key;
    written = key.OpenByPath(keyPath.TextW(), 0, kRegAccessReadWrite) != kRegOpenFailed &&
              WriteCustomValueOfType(key, valueName.TextW(), record.type, value);
  }
  if (!written) {
    FailureText.AppendFormatW(L"Failed to save data in registry key \"%s\": %s\r\n", name.TextW(),
                              LastErrorTextW().TextW());
  } else if (elsewhere) {
    // Only values outside the Uninstall key get a deletion record, and only after success. The
    // record is also made when an empty or zero value was removed rather than written.
    AppendDelimitedRecordW(Registry2Text, kRecordUtf16LE, 0, keyPath.TextW(), valueName.TextW(), L"0", L"", L"2",
                           nullptr);
  }
  return true;
}

// Has to run before WriteUninstallData: the icon's entry in UninstallList and the deletion records
// in Registry2Text arise here, and BuildUninstallData copies both as they are at that moment.
void WriteUninstallKey(const UninstallKeyInputs& inputs) {
  String uninstaller = GetUninstallFolderFile(Settings.uninstallerFileName.TextW());
  String uninstallString = UninstallCommand(uninstaller, Settings.uninstallKeyName, false);
  String errorText;
  bool saved = false;
  RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, UninstallKeyPath(Settings.uninstallKeyName).TextW(), kRegNoEveryoneAccess,
               kRegAccessReadWrite) == kRegOpenFailed) {
    errorText = LastErrorTextW();
  } else {
    WriteValues(key, inputs, uninstaller, uninstallString, errorText);
    // Read back after all values, custom ones included, so the check sees the final state of the
    // key.
    saved = UninstallStringReadsBack(key, uninstallString);
  }
  WriteInstallFolderValue();
  if (!saved) ReportUnsavedKey(errorText);
}
