// The uninstaller's run: the Uninstall key and Uninstall.DAT read, the window, the confirmation and the support offer, then the removal in order.
#include "installer/uninstaller.h"


#include "core/fatal.h"
#include "installer/application_closing.h"
#include "installer/exit.h"
#include "installer/fatal_errors.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/session_number.h"
#include "installer/self_delete_batch.h"
#include "installer/status_line.h"
#include "installer/uninstall_key.h"
#include "installer/uninstall_list.h"
#include "installer/uninstall_paths.h"
#include "installer/uninstaller_state.h"
#include "installer/wizard_pages.h"
#include "net/url.h"
#include "system/environment.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/paths.h"
#include "system/program_path.h"
#include "ui/dialogs.h"
#include "ui/shell_open.h"

namespace {

constexpr int kInstallTypeUninstall = 2;
constexpr int kConfirmMessage = 53;
constexpr int kConfirmCaptionMessage = 55;
constexpr INT_PTR kGetSupportResult = 1001;

String UninstallerPathOfRun;

bool RefuseWith(const String& text) {
  ShowErrorBox(text);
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

// The program of UninstallString: its first double-quoted part.
String NamedUninstaller(const String& uninstallString) {
  String text(uninstallString);
  text.TrimStartSpaceW();
  if (!text.StartsWithCharW(L'"')) return String();
  return text.CutDoubleQuotedW(0);
}

void ReadFlags(RegistryKey& key) {
  ProductFlags = uint64_t(ReadAnsiValue(key, "ProductFlags").ToInt64A());
  ProductFlags2 = uint32_t(ReadAnsiValue(key, "ProductFlags2").ToUInt64A());
  if (HasFlagL(0x200)) AutomaticMode = true;
}

void ReadPlaces(UninstallerState& state) {
  RegistryKey& key = state.key;
  Settings.uninstallSubdir = ReadWideValue(key, L"UninstallSubdir");
  UninstallDataDirW = JoinPathW(InstallDirW, Settings.uninstallSubdir);
  ToNarrowPath(InstallDirW, InstallDirA, 0);
  ToNarrowPath(UninstallDataDirW, UninstallDataDirA, 0);
  state.namedUninstaller = NamedUninstaller(ReadWideValue(key, L"UninstallString"));
  state.addToPath = ReadWideValue(key, L"AddToPathSubfolder");
  state.desktopFolder = ReadWideValue(key, L"DesktopFolder");
  state.productRegistry = ReadWideValue(key, L"ProductRegistry");
}

void ReadOptions(UninstallerState& state) {
  RegistryKey& key = state.key;
  state.bitness = key.ReadIntW(L"Bitness", 0, 0);
  // The uninstall notification's %version% is the installed product's: no settings block gives it here.
  state.version = Settings.version = ReadAnsiValue(key, "DisplayVersion");
  state.fonts = ReadAnsiValue(key, "ProductFonts");
  state.fontMode = key.ReadIntW(L"UninstallFonts", 2, 0);
  Settings.shortcutMode = uint8_t(key.ReadIntW(L"ShortcutMode", 0, 0));
  // The dispatch queues the uninstall notification from the settings once the run succeeded.
  state.notifyUrl = Settings.summaryAndUrls[int(NotificationUrl::kUninstalled)] = ReadAnsiValue(key, "NotifyURL");
  state.supportOffer = ReadAnsiValue(key, "SupportOffer");
  String taskbar;
  key.ReadStringW(taskbar, L"TaskbarText", String(L"Setup"), kRegWide);
  Settings.taskbarText.Take(taskbar);
  SessionNumber = key.ReadUInt64("Session", 0, 0);
  if (SessionNumber == 0) SessionNumber = Random63();
}

bool ReadValues(UninstallerState& state) {
  RegistryKey& key = state.key;
  ProductName = ReadWideValue(key, L"DisplayName");
  if (ProductName.IsBlankW()) ProductName = state.name;
  ReadFlags(key);
  ReadOptions(state);
  InstallDirW = ReadWideValue(key, L"InstallLocation");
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

// Nothing has changed yet, so No ends the process at once.
void ConfirmUninstall() {
  if (AutomaticMode) return;
  if (!AskYesNo(GetMessageText(kConfirmMessage), GetMessageText(kConfirmCaptionMessage))) ExitInstaller(1);
}

// A support offer that is no link is not shown. Get Support opens the link and ends the run
// before anything is removed; Uninstall, the window's Close, or a run that may show no
// window go on to the removal.
bool OfferSupport(UninstallerState& state) {
  if (AutomaticMode) return true;
  String offer(state.supportOffer);
  offer.TrimSpaceA();
  if (!IsValidUrl(offer.TextA(), 0)) return true;
  if (RunModalDialog("SupportOffer", BackgroundWindow, SupportOfferDlgProc, 0) != kGetSupportResult) return true;
  // The shell loads the handler's libraries, which a 32-bit process finds only through the
  // redirection; the run removes nothing more, so it need not stay off.
  RestoreRedirection(state);
  OpenWithShellA(offer.TextA());
  return false;
}

bool ReadRecord(UninstallerState& state) {
  state.keyPath = UninstallKeyPath(state.name);
  if (!CheckKeyExists(state) || !OpenKey(state) || !ReadValues(state)) return false;
  ShowUninstallWindow(state);
  if (!LoadUninstallData(state)) return false;
  String running;
  GetProgramPathW(running);
  UninstallerPathOfRun = UninstallerToDelete(running, state.namedUninstaller, UninstallDataDirW);
  return true;
}

// The records that ask wait until the user agreed to the uninstall; the page then shows
// what the run removes.
void StartRemoval(UninstallerState& state) {
  CloseRunningApplications(kCloseAfterUninstallQuestion);
  InstallType = kInstallTypeUninstall;
  CreateProgressDialog();
  state.sharedPath = ReadWideValue(state.key, L"SharedPath");
  SharedDirW = state.sharedPath;
  StartMenuFolder = ReadWideValue(state.key, L"ProductStartMenu");
}

}  // namespace

String ReadWideValue(RegistryKey& key, const wchar_t* name) {
  String text;
  key.ReadStringW(text, name, String(), kRegWide);
  return text;
}

String ReadAnsiValue(RegistryKey& key, const char* name) {
  String text;
  key.ReadString(text, name, String(), 0);
  return text;
}

const String& UninstallerOfRun() { return UninstallerPathOfRun; }

bool CompareLongerFirst(const String& a, const String& b) { return a.Length() > b.Length(); }

bool RunUninstaller(const String& name) {
  UninstallerState state;
  state.name = name;
  if (!ReadRecord(state)) return false;
  CloseRunningApplications(kCloseBeforeUninstallQuestion);
  ConfirmUninstall();
  if (!OfferSupport(state)) return false;
  StartRemoval(state);
  RunFirstUninstallBatch(state);
  UndoAssociations(state);
  RemoveFonts(state);
  DeleteInstallLog();
  ReleaseSharedFiles(state);
  UnpinTaskbarEntries(state);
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
