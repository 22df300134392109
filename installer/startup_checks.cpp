// The start-up checks of an installation run: bitness, OS, master product, single instance,
// existing installation.
#include "installer/startup_checks.h"

#include "core/code_pages.h"
#include "core/fatal.h"
#include "core/numbers.h"
#include "installer/exit.h"
#include "installer/fatal_errors.h"
#include "installer/message_texts.h"
#include "installer/payload_phases.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_key.h"
#include "installer/uninstall_list.h"
#include "installer/wow64_redirection.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/os_version.h"
#include "system/registry_key.h"
#include "system/vq_thread.h"

namespace {

// Decides whether an installation may run on this system and collects what an earlier one left in
// the registry. A failed check ends the run instead of returning false, while RefusedBitness and
// MasterProductMessage make their decisions from plain arguments and leave the ending to their
// callers. Results pass on through shared state: CheckMasterProduct may replace the default
// install folder in Settings, and ReadExistingInstallation fills the globals for the old location,
// version, shared files and Start menu folder.
constexpr char kSingleInstanceMutex[] = "Tarrowind RKV";

constexpr int kMessageMasterMissing = 12;
constexpr int kMessageOsExcluded = 61;
constexpr int kMessageBitness = 81;
constexpr int kMessageSecondInstance = 91;
constexpr int kMessageMasterTooOld = 112;
constexpr int kOsNameForm = kOsNameNoServicePack | kOsNameShort;
// F 0x2000: the uninstaller removes the install-folder registry value.
constexpr uint32_t kFlags2RemoveFolderValue = 0x2000;

bool ReadUninstallEntryIn(int view, const String& keyW, String& locationW, String& versionA) {
  RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, UninstallKeyPath(keyW).TextW(), kRegOpenOnly | view, kRegAccessRead) ==
      kRegOpenFailed)
    return false;
  // A key with neither command does not count as an installed product, so the search moves on to
  // the other view. The output strings are still untouched at this point.
  if (!key.ValueExistsW(L"UninstallString") && !key.ValueExistsW(L"QuietUninstallString")) return false;
  key.ReadStringW(locationW, L"InstallLocation", String(), 0);
  key.ReadString(versionA, "DisplayVersion", String(), 0);
  return true;
}

// Held until the process ends: a second installer of the same maker waits for that.
NamedMutex& SingleInstanceMutex() {
  // Allocated and not deleted, so no static destructor can release the mutex while the process is
  // still shutting down.
  static NamedMutex* mutex = new NamedMutex;
  return *mutex;
}

}  // namespace

bool FindUninstallEntry(const String& keyW, String& locationW, String& versionA) {
  for (int view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    if (ReadUninstallEntryIn(view, keyW, locationW, versionA)) return true;
  }
  // A failed read leaves the strings as the caller passed them, so old contents have to be cleared
  // here.
  locationW.Free();
  versionA.Free();
  return false;
}

// Bitness values other than 1 and 2 are not refused on either kind of Windows.
int RefusedBitness(int bitness, bool windows64) {
  if (bitness == 2 && windows64) return 32;
  if (bitness == 1 && !windows64) return 64;
  return 0;
}

bool IsMasterFolder(const String& folderW) { return folderW.EqualsNoCaseW(L"<master>"); }

int MasterProductMessage(bool found, const String& locationW, const String& versionA, const String& minimumA,
                         bool folderIsMaster) {
  // An empty location matters just when the product is to be installed into the master's folder;
  // otherwise the entry's existence is enough.
  if (!found || (folderIsMaster && locationW.LengthW() == 0)) return kMessageMasterMissing;
  // Positive means the minimum is the higher one: minimum 2.1 against installed 2.0 gives 112,
  // while equal versions pass. An empty minimum skips the comparison.
  if (minimumA.Length() > 0 && CompareVersionsA(minimumA.TextA(), versionA.TextA()) > 0) return kMessageMasterTooOld;
  return 0;
}

bool CheckBitnessAndOs() {
  const InstallerSettings& settings = RunSettings();
  if (int bits = RefusedBitness(settings.bitness, Is64BitWindows())) {
    // The mismatch is told only to a person at the wizard; an automatic run just ends.
    if (!AutomaticMode) EndWithRefusal(GetFormattedMessage(kMessageBitness, {bits}));
    // Reached in automatic mode, since EndWithRefusal does not come back.
    ExitInstaller(1);
  }
  // Bitness 1 here implies 64-bit Windows, as RefusedBitness has already turned away the rest.
  // With redirection left on, a 32-bit process asking for System32 would be sent to SysWOW64, so a
  // failure is fatal.
  if (settings.bitness == 1 && !TurnOffRunRedirection()) FatalError(kWow64RedirectionFailedText);
  // One bit shared by the mask and the running system's family is enough to refuse.
  if ((settings.osExclusionMask & GetOsFamilyMask()) != 0)
    EndWithRefusal(GetFormattedMessage(kMessageOsExcluded, {GetOsNameW(kOsNameForm)}));
  return true;
}

bool CheckMasterProduct() {
  InstallerSettings& settings = Settings;
  String keyW = settings.masterKey.IsBlankA() ? ProductName : AnsiToUtf16(settings.masterKey);
  String nameW = settings.masterName.IsBlankA() ? ProductName : AnsiToUtf16(settings.masterName);
  // Has to be read before the folder is replaced below, because the "<master>" marker is then
  // gone.
  bool folderIsMaster = IsMasterFolder(settings.defaultInstallFolder);
  String locationW, versionA;
  bool found = FindUninstallEntry(keyW, locationW, versionA);
  int message = MasterProductMessage(found, locationW, versionA, settings.masterMinimumVersion, folderIsMaster);
  if (message == kMessageMasterMissing) EndWithRefusal(GetFormattedMessage(message, {nameW}));
  if (message == kMessageMasterTooOld)
    EndWithRefusal(GetFormattedMessage(message, {AnsiToUtf16(settings.masterMinimumVersion), nameW}));
  // The location cannot be empty here: MasterProductMessage reports that case as missing, which
  // has already ended the run.
  if (folderIsMaster) settings.defaultInstallFolder = locationW;
  return true;
}

bool CheckSingleInstance() {
  NamedMutex& mutex = SingleInstanceMutex();
  // Wait(0) asks for the mutex without waiting for the other installer to finish. A mutex that
  // cannot be created leads to the same refusal.
  if (!mutex.Create(kSingleInstanceMutex, false) || !mutex.Wait(0))
    EndWithRefusal(GetMessageText(kMessageSecondInstance));
  return true;
}

bool ReadExistingInstallation() {
  const InstallerSettings& settings = RunSettings();
  RegistryKey key;
  // No view flag is passed, unlike in FindUninstallEntry, so the process's default registry view
  // applies. Without the key the globals keep their values.
  if (key.Open(HKEY_LOCAL_MACHINE, UninstallKeyPath(settings.uninstallKeyName).TextW(), kRegOpenOnly, kRegAccessRead) !=
      kRegOpenFailed) {
    key.ReadStringW(ExistingLocationW, L"InstallLocation", String(), 0);
    key.ReadString(OldVersionA, "DisplayVersion", String(), 0);
    OldVersionW = AnsiToUtf16(OldVersionA);
    key.ReadString(SharedFiles, "SharedFiles", String(), 0);
    key.ReadStringW(OldStartMenuFolder, L"ProductStartMenu", String(), 0);
  }
  const String& folderValuePath = settings.installFolderRegistryPath;
  // The settings' registry value is a fallback, read when the uninstall key gave no location.
  if (ExistingLocationW.LengthW() == 0 && folderValuePath.Length() > 0)
    ReadRegistryStringByPath(ExistingLocationW, folderValuePath.TextA(), String(), kRegWide);
  if (HasFlagF(kFlags2RemoveFolderValue) && folderValuePath.Length() > 0)
    AddUninstallEntryA(folderValuePath, kUninstallRegistryValue);
  // A recorded location is not enough. If the folder was deleted by hand, this is false although
  // the old location and version stay filled in.
  ExistingInstallation = ExistingLocationW.LengthW() > 0 && DirectoryExistsW(ExistingLocationW.TextW());
  return true;
}
