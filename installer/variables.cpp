// The installer variables, their values over the run state, and the expansion order.
#include "installer/variables.h"

#include <iterator>

#include "core/numbers.h"
#include "core/text_search.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/os_version.h"
#include "system/paths.h"
#include "system/program_path.h"
#include "system/shell_folders.h"
#include "system/system_folder.h"

namespace {

// Turns %Name% forms into text through one table that pairs each name with a function, which reads
// the settings, the run state or the system when it is called. ExpandVariables takes one text
// through the table from top to bottom and then through the environment, so the order of the rows
// is part of the result. The functions after it answer questions about the old installation, the
// install folder and the start menu, and rows of the table call them too.
constexpr uint32_t kFlagUninstallSupport = 0x4;  // L 0x4
constexpr int kSettingsBitness64Only = 1;

String Flag(bool on) { return String(on ? L"1" : L"0"); }
String Decimal(int value) { return String::FromFormatW(L"%d", value); }

// Mode 1 alone means the folders common to all users; every other value means the current user's.
// The desktop row and GetStartMenuChosenPath both ask here, so the two places agree.
bool IsCommonShortcutMode() { return Settings.shortcutMode == 1; }
// Any setting but 64-bit-only selects the 32-bit folders, so %ProgramsDir% then equals
// %ProgramsDir32%, even on 64-bit Windows.
int ProductBitnessSelector() { return Settings.bitness == kSettingsBitness64Only ? kBitness64 : kBitness32; }

// "X:"; empty for the letter 0.
String DriveText(wchar_t letter) {
  if (letter == 0) return String();
  const wchar_t drive[] = {letter, L':', 0};
  return String(drive);
}

// The drive type flags of the install folder's drive; 0 without a drive letter.
uint32_t InstallDriveTypeFlags() {
  wchar_t letter = GetDriveLetterW(InstallDirW.TextW(), 0);
  // The root below is 8-bit text, so a letter above 0x7f could not be carried over unchanged by
  // the cast to char.
  if (letter == 0 || letter > 0x7f) return 0;
  const char root[] = {char(letter), ':', '\\', 0};
  return GetDriveTypeFlags(root);
}

// The index-th '.'-separated part of the old version; empty when it has fewer parts.
String OldVersionPart(int index) {
  // Each round moves start behind one more dot. For "5.12.3" and index 1, start becomes 2 and the
  // next dot is at 4, so the part is "12".
  int start = 0;
  for (int i = 0; i < index; ++i) {
    int dot = OldVersionW.FindCharW(L'.', start, 0);
    if (dot < 0) return String();
    start = dot + 1;
  }
  // The last part has no dot behind it, so the search gives the text length instead: "5.12" with
  // index 1 runs from 2 to 4. The String below takes its length in bytes, two for each UTF-16
  // unit, hence (4 - 2) * 2 = 4.
  int end = OldVersionW.FindCharW(L'.', start, String::kTextLengthWhenAbsent);
  return String(OldVersionW.CharPtrW(start), (end - start) * 2);
}

String ProgramPath() {
  String path;
  GetProgramPathW(path);
  return path;
}

// A row's place decides what its value may contain: a product name with %Version% in it is
// expanded further, because that row comes later, while a version text with %ProductName% in it is
// not. The closing percent sign keeps %OS% from matching inside %OSMajor%, so those rows need no
// special order. The functions capture nothing, which lets them be stored as plain pointers.
const InstallerVariable kVariables[] = {
    {L"%AppDataAllDir%", false, GetCommonAppDataDir},
    {L"%AppDataDir%", false, GetAppDataDir},
    {L"%Automatic%", false, [] { return Flag(AutomaticMode); }},
    {L"%Bits%", false, [] { return String(Is64BitWindows() ? L"64" : L"32"); }},
    {L"%BootDrive%", false, [] { return DriveText(wchar_t(GetBootDriveLetter())); }},
    {L"%CommonDir%", false, [] { return GetCommonFilesDir(ProductBitnessSelector()); }},
    {L"%CommonDir32%", false, [] { return GetCommonFilesDir(kBitness32); }},
    {L"%CommonDir64%", false, [] { return GetCommonFilesDir(kBitness64); }},
    {L"%DesktopAllDir%", false, GetCommonDesktopDir},
    {L"%DesktopDir%", false, GetDesktopDir},
    {L"%DesktopShortcuts%", false,
     [] { return JoinPathW(IsCommonShortcutMode() ? GetCommonDesktopDir() : GetDesktopDir(), Settings.desktopFolder); }},
    {L"%DeviceDir%", false, GetDevicePathDir},
    {L"%DocumentAllDir%", false, GetCommonDocumentsDir},
    {L"%DocumentDir%", false, GetPersonalDir},
    {L"%Existing%", false, [] { return Decimal(GetExistingState()); }},
    {L"%FavoritesAllDir%", false, GetCommonFavoritesDir},
    {L"%FavoritesDir%", false, GetFavoritesDir},
    {L"%FontDir%", false, GetFontsDir},
    {L"%Inetpub%", false, GetWebRootParentDir},
    {L"%InstallDir%", false, [] { return InstallDirW; }},
    {L"%InstallDrive%", false, [] { return DriveText(GetDriveLetterW(InstallDirW.TextW(), 0)); }},
    {L"%InstallerDir%", false, GetProgramFolderW},
    {L"%InstallerDrive%", false, GetProgramDriveW},
    {L"%InstallerFilename%", false, GetProgramFileNameW},
    {L"%InstallerFilepath%", false, ProgramPath},
    {L"%MediaDir%", false, GetMediaDir},
    {L"%NetworkInstall%", false, [] { return Flag(IsNetworkInstall()); }},
    {L"%OldVersion%", false, [] { return OldVersionW; }},
    {L"%OldVersionMajor%", true, [] { return OldVersionPart(0); }},
    {L"%OldVersionMinor%", true, [] { return OldVersionPart(1); }},
    {L"%Portable%", false,
     [] { return Flag((InstallDriveTypeFlags() & (kDriveRemovable | kDriveCdRom | kDriveRamDisk)) != 0); }},
    {L"%ProductName%", false, [] { return Settings.productName; }},
    {L"%CompanyName%", false, [] { return Settings.publisher; }},
    {L"%ProgramsDir%", false, [] { return GetProgramFilesDir(ProductBitnessSelector()); }},
    {L"%ProgramsDir32%", false, [] { return GetProgramFilesDir(kBitness32); }},
    {L"%ProgramsDir64%", false, [] { return GetProgramFilesDir(kBitness64); }},
    {L"%SharedDir%", false, [] { return SharedDirW; }},
    {L"%SMProgramsAllDir%", false, GetCommonProgramsDir},
    {L"%SMProgramsDir%", false, GetProgramsDir},
    {L"%StartMenuAllDir%", false, GetCommonStartMenuDir},
    {L"%StartMenuChosen%", false, GetStartMenuChosenPath},
    {L"%StartMenuDir%", false, GetStartMenuDir},
    {L"%StartupAllDir%", false, GetCommonStartupDir},
    {L"%StartupDir%", false, GetStartupDir},
    {L"%SystemDir%", false, GetSystemDirectoryPath},
    {L"%Temp%", false, GetTempDirectory},
    {L"%UninstallDir%", false, [] { return UninstallDataDirW; }},
    {L"%Version%", false, [] { return Settings.versionW; }},
    {L"%WinDir%", false, GetWindowsDirectoryPathW},
    {L"%OS%", false, [] { return Decimal(GetOsVersionInfo().OsCode()); }},
    {L"%OSMajor%", false, [] { return Decimal(int(GetOsVersionInfo().Major())); }},
    {L"%OSMinor%", false, [] { return Decimal(int(GetOsVersionInfo().Minor())); }},
    {L"%OSName%", false, [] { return GetOsNameW(kOsNameNoPrefix); }},
    {L"%OSDescription%", false, [] { return GetOsNameW(0); }},
    {L"%OSServer%", false, [] { return Flag(GetOsVersionInfo().IsServer()); }},
};

// Every occurrence of the variable from the first one on; the value is computed only when
// the name occurs, and the search goes on behind each inserted value.
void ExpandOne(String& text, const InstallerVariable& variable) {
  // The rows marked for exact case, the two parts of the old version, are searched without the
  // flag, so %oldversionmajor% is not replaced here.
  const uint32_t flags = variable.exactCase ? 0 : kSearchNoCase;
  const int first = text.FindTextW(variable.name, kMeasureLength, 0, flags);
  if (first < 0) return;
  text.ReplaceTextW(variable.name, variable.value(), flags, first);
}

}  // namespace

const InstallerVariable* InstallerVariables(int& count) {
  // The count comes from the array itself and follows when a row is added. The pointer leads to
  // static data that the caller must not free.
  count = int(std::size(kVariables));
  return kVariables;
}

void ExpandVariables(String& text) {
  // The text is changed in place, and the caller gets no sign when an exception cuts the expansion
  // short.
  try {
    for (const InstallerVariable& variable : kVariables) ExpandOne(text, variable);
    // Coming last, the environment cannot override a name of the table: %TEMP% has already taken
    // the value of the %Temp% row. Environment names inside inserted values are expanded here as
    // well.
    ExpandEnvironmentW(text);
  } catch (...) {
  }
}

int GetExistingState() {
  // A comparison needs an old installation and two version texts, so a blank version on either
  // side counts as no existing installation, even when one was found.
  if (!HasFlagL(kFlagUninstallSupport) || !ExistingInstallation || OldVersionA.IsBlankA() ||
      Settings.version.IsBlankA()) {
    return kExistingNone;
  }
  // The sign describes the old version against the new one: with 1.0 installed and 2.0 in the
  // settings the order is below 0, and the result is kExistingOlderVersion.
  int order = CompareVersionsA(OldVersionA.TextA(), Settings.version.TextA());
  if (order == 0) return kExistingSameVersion;
  return order < 0 ? kExistingOlderVersion : kExistingNewerVersion;
}

bool IsNetworkInstall() {
  // The literal is two backslashes. A share path has no drive letter, and the drive flags would be
  // 0 for it, so the text test has to stand beside the drive test.
  return InstallDirW.StartsWithW(L"\\\\") || (InstallDriveTypeFlags() & kDriveRemote) != 0;
}

String GetStartMenuChosenPath() {
  return JoinPathW(IsCommonShortcutMode() ? GetCommonProgramsDir() : GetProgramsDir(), StartMenuFolder);
}
