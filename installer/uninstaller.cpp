// The uninstaller's run: the Uninstall key and Uninstall.DAT read, the parts this build lacks refused, then the removal in order.
#include "installer/uninstaller.h"


#include "core/fatal.h"
#include "installer/application_closing.h"
#include "installer/exit.h"
#include "installer/fatal_errors.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/session_number.h"
#include "installer/self_delete_batch.h"
#include "installer/status_line.h"
#include "installer/taskbar_pin.h"
#include "installer/uninstall_key.h"
#include "installer/uninstall_list.h"
#include "installer/uninstall_paths.h"
#include "installer/uninstaller_state.h"
#include "system/environment.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/paths.h"
#include "system/program_path.h"

namespace {

constexpr int kInstallTypeUninstall = 2;
constexpr int kErrorCaptionMessage = 21;

String UninstallerPathOfRun;

// The install run's refusal-box rule: shown unless automatic (with H 0x8 also then), never
// when silent.
void ShowRefusal(const String& text) {
  if (SilentMode || (AutomaticMode && !HasFlagH(0x8))) return;
  String caption = GetMessageText(kErrorCaptionMessage);
  if (caption.LengthW() == 0) caption = L"Error";
  MessageBoxW(GetDialogParent(), text.TextW(), caption.TextW(), MB_OK | MB_ICONERROR);
}

bool RefuseWith(const String& text) {
  ShowRefusal(text);
  return false;
}

bool CheckKeyExists(const UninstallerState& state) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, state.keyPath.TextW(), 0, KEY_ALL_ACCESS, &key);
  if (status == ERROR_SUCCESS) {
    RegCloseKey(key);
    return true;
  }
  if (status == ERROR_ACCESS_DENIED) {
    return RefuseWith(String(L"Permission denied.  Please run the uninstaller with administrator rights."));
  }
  return RefuseWith(String::FromFormatW(L"No product named '%s' is installed.", state.name.TextW()));
}

bool OpenKey(UninstallerState& state) {
  if (state.key.Open(HKEY_LOCAL_MACHINE, state.keyPath.TextW(), kRegOpenOnly, kRegAccessReadWrite) != kRegOpenFailed) {
    return true;
  }
  return RefuseWith(String::FromFormatW(
      L"Unable to access the uninstall information for:\r\n%s\r\n\r\nThe uninstallation cannot be performed.",
      state.name.TextW()));
}

String ReadWide(RegistryKey& key, const wchar_t* name) {
  String text;
  key.ReadStringW(text, name, String(), kRegWide);
  return text;
}

// The 8-bit values were written from the ANSI code page through the wide interface.
String ReadAnsi(RegistryKey& key, const char* name) {
  String text;
  key.ReadString(text, name, String(), 0);
  return text;
}

// The program of UninstallString: its first double-quoted part.
String NamedUninstaller(const String& uninstallString) {
  String text(uninstallString);
  text.TrimStartSpaceW();
  if (!text.StartsWithCharW(L'"')) return String();
  return text.CutDoubleQuotedW(0);
}

void ReadFlags(RegistryKey& key) {
  ProductFlags = uint64_t(ReadAnsi(key, "ProductFlags").ToInt64A());
  ProductFlags2 = uint32_t(ReadAnsi(key, "ProductFlags2").ToUInt64A());
  if (HasFlagL(0x200)) AutomaticMode = true;
}

void ReadPlaces(UninstallerState& state) {
  RegistryKey& key = state.key;
  Settings.uninstallSubdir = ReadWide(key, L"UninstallSubdir");
  UninstallDataDirW = JoinPathW(InstallDirW, Settings.uninstallSubdir);
  ToNarrowPath(InstallDirW, InstallDirA, 0);
  ToNarrowPath(UninstallDataDirW, UninstallDataDirA, 0);
  state.namedUninstaller = NamedUninstaller(ReadWide(key, L"UninstallString"));
  state.addToPath = ReadWide(key, L"AddToPathSubfolder");
  state.desktopFolder = ReadWide(key, L"DesktopFolder");
  state.productRegistry = ReadWide(key, L"ProductRegistry");
}

void ReadOptions(UninstallerState& state) {
  RegistryKey& key = state.key;
  state.bitness = key.ReadIntW(L"Bitness", 0, 0);
  // The uninstall notification's %version% is the installed product's: no settings block gives it here.
  state.version = Settings.version = ReadAnsi(key, "DisplayVersion");
  state.fonts = ReadAnsi(key, "ProductFonts");
  state.fontMode = key.ReadIntW(L"UninstallFonts", 2, 0);
  Settings.shortcutMode = uint8_t(key.ReadIntW(L"ShortcutMode", 0, 0));
  // The dispatch queues the uninstall notification from the settings once the run succeeded.
  state.notifyUrl = Settings.summaryAndUrls[int(NotificationUrl::kUninstalled)] = ReadAnsi(key, "NotifyURL");
  state.supportOffer = ReadWide(key, L"SupportOffer");
  String taskbar;
  key.ReadStringW(taskbar, L"TaskbarText", String(L"Setup"), kRegWide);
  Settings.taskbarText.Take(taskbar);
  SessionNumber = key.ReadUInt64("Session", 0, 0);
  if (SessionNumber == 0) SessionNumber = Random63();
}

bool ReadValues(UninstallerState& state) {
  RegistryKey& key = state.key;
  ProductName = ReadWide(key, L"DisplayName");
  if (ProductName.IsBlankW()) ProductName = state.name;
  ReadFlags(key);
  ReadOptions(state);
  InstallDirW = ReadWide(key, L"InstallLocation");
  if (InstallDirW.IsBlankW()) {
    return RefuseWith(String::FromFormatW(
        L"The uninstall information for %s is corrupt.\r\n\r\nThe uninstallation cannot be performed.",
        ProductName.TextW()));
  }
  ReadPlaces(state);
  if (state.bitness == 1) {
    if (!DisableWow64Redirection(&state.savedRedirection)) FatalError(kWow64RedirectionFailedText);
    state.redirectionOff = true;
  }
  return true;
}

bool LoadUninstallData(UninstallerState& state) {
  String path = GetUninstallDataPath();
  String text;
  int code = ReadFileToStringW(path.TextW(), text);
  if (code != kFileOk) {
    return RefuseWith(String::FromFormatW(
        L"The uninstall information for %s could not be loaded.\r\n\r\nFilepath: %s\r\nCode %d: %s",
        ProductName.TextW(), path.TextW(), code, GetFileErrorTextW(code).TextW()));
  }
  ReadUninstallData(text, state.lists);
  return true;
}

bool HasAskToCloseRecord() {
  for (int i = 0; i < Settings.autoClose.count; ++i) {
    if (Settings.autoClose.At(i).action == 2) return true;
  }
  return false;
}

// What the run would show or send that this build does not have; null when nothing.
const wchar_t* LackingPart(const UninstallerState& state) {
  if (!AutomaticMode) return L"the uninstaller's questions";
  if (!SilentMode && !HasFlagL(0x20000000)) return L"the background window";
  if (!SilentMode && HasFlagH(0x80000)) return L"the uninstall progress page";
  if (!SilentMode && HasAskToCloseRecord()) return L"the question to close a running application";
  return nullptr;
}

bool ReadRecord(UninstallerState& state) {
  state.keyPath = UninstallKeyPath(state.name);
  if (!CheckKeyExists(state) || !OpenKey(state) || !ReadValues(state) || !LoadUninstallData(state)) return false;
  String running;
  GetProgramPathW(running);
  UninstallerPathOfRun = UninstallerToDelete(running, state.namedUninstaller, UninstallDataDirW);
  return true;
}

// Before the confirmation (which automatic runs answer with yes) and after it.
void CloseApplicationsAndStart(UninstallerState& state) {
  if (Settings.autoClose.count > 0) CloseRunningApplications(2);
  if (Settings.autoClose.count > 0) CloseRunningApplications(4);
  InstallType = kInstallTypeUninstall;
  state.sharedPath = ReadWide(state.key, L"SharedPath");
  SharedDirW = state.sharedPath;
  StartMenuFolder = ReadWide(state.key, L"ProductStartMenu");
}

}  // namespace

const String& UninstallerOfRun() { return UninstallerPathOfRun; }

bool CompareLongerFirst(const String& a, const String& b) { return a.Length() > b.Length(); }

bool RunUninstaller(const String& name) {
  UninstallerState state;
  state.name = name;
  if (!ReadRecord(state)) return false;
  if (const wchar_t* lacking = LackingPart(state)) EndForMissingPart(lacking);
  CloseApplicationsAndStart(state);
  RunFirstUninstallBatch(state);
  UndoAssociations(state);
  RemoveFonts(state);
  DeleteInstallLog();
  ReleaseSharedFiles(state);
  UnpinFromTaskbar(state.lists.entries);
  RemoveMsiPackages(state);
  RemoveListedItems(state);
  RemovePendingAndConditional(state);
  RemoveListedFolders(state);
  RewriteUninstallData(state);
  RemoveStartMenuFolder();
  RemoveProductRegistry(state);
  UndoRegistry2(state);
  RemoveFirewallEntries(state);
  RemoveDrivers(state);
  RemoveInstallFolderTree();
  FinishWithoutFailures(state);
  NotifyAndRestoreRedirection(state);
  return ReportOutcome();
}
