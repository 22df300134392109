// The run flow: the process's start-up, the uninstall branch and the phases of an installation run.
#include "installer/run_phases.h"

#include <ole2.h>

#include <iterator>

#include "core/fatal.h"
#include "installer/app_info.h"
#include "installer/application_closing.h"
#include "installer/background_window.h"
#include "installer/command_line_atoms.h"
#include "installer/crash_report.h"
#include "installer/destination.h"
#include "installer/exit.h"
#include "installer/fatal_errors.h"
#include "installer/inf_drivers.h"
#include "installer/install_completion.h"
#include "installer/install_restore_point.h"
#include "installer/installer_batch.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/payload_phases.h"
#include "installer/registration.h"
#include "installer/registry_steps.h"
#include "installer/run_state.h"
#include "installer/session_number.h"
#include "installer/self_delete_batch.h"
#include "installer/settings_check.h"
#include "installer/shortcut_steps.h"
#include "installer/startup_checks.h"
#include "installer/status_line.h"
#include "installer/uninstall_list.h"
#include "installer/uninstaller.h"
#include "installer/uninstaller_shortcuts.h"
#include "installer/wizard_run.h"
#include "net/network_startup.h"
#include "system/command_line.h"
#include "system/directories.h"
#include "system/dynamic_library.h"
#include "system/paths.h"
#include "system/security.h"

namespace {

// From here on an unhandled exception on any thread becomes a crash report in Install.log.
void InstallCrashFilter() { InstallCrashHandler(ReportInstallerCrash); }

// A file that another account owns can be taken over only with this privilege; a token that
// lacks it leaves the run with what its account may do, so a refusal is no reason to stop.
void EnableTakeOwnershipPrivilege() { EnablePrivilege("SeTakeOwnershipPrivilege", true, GetCurrentProcess()); }

void LoadProgramIcons(HINSTANCE instance) {
  Background.smallIcon.LoadFromResource(1, instance, GetSmallIconSize());
  InstallerLargeIcon.LoadFromResource(1, instance, GetIconSize());
  SmallProgramIcon = Background.smallIcon.Get();
  LargeProgramIcon = InstallerLargeIcon.Get();
}

bool Always() { return true; }
bool NotAutomatic() { return !AutomaticMode; }
bool WithBackgroundWindow() { return !HasFlagL(0x20000000); }
bool WithMasterProductCheck() { return HasFlagL(0x10000); }
bool WithSingleInstance() { return HasFlagL(0x100); }
bool WithUninstallRecord() { return HasFlagL(0x4); }
bool WithLanguageChoice() { return !AutomaticMode && RunSettings().texts.LanguageCount() > 1; }
bool WithGreetingSound() { return !AutomaticMode && RunSettings().greetingSound.Length() > 0; }
bool WithGreeting() { return !AutomaticMode && !HasFlagH(0x800); }

// Each step of the shortcut phase keeps its own conditions; the phase runs when one has work.
bool WithShortcuts() { return ShortcutPhaseHasWork(); }
bool WithRestorePoint() { return HasFlagF(0x2); }
// A cancel between the Uninstall key and Uninstall.DAT would leave a product whose
// uninstaller cannot load its data: the page's Cancel closes as the record's phase is
// reached, before anything of it is written.
bool ClosingCancel() {
  CloseProgressCancel();
  return true;
}

// The phases after the data phase run only when the settings or the data phase gave them
// something to do.
bool WithPassword() { return RunSettings().password.Length() > 0; }
bool WithAutoClose() { return RunSettings().autoClose.count > 0; }
// The Pre-Installation batch with its /b1: text, the Upgrade batch of an upgrade, the
// Reinstall batch of an existing installation of the same version (or without F 0x1).
bool WithBatches() {
  const InstallerSettings& s = RunSettings();
  bool reinstall = ExistingInstallation && (InstallType == kInstallTypeSame || !HasFlagF(0x1));
  return !s.batches[0].IsBlankA() || BatchAdditions[0].Length() > 0 ||
         (InstallType == kInstallTypeUpgrade && !s.batches[5].IsBlankA()) || (reinstall && !s.batches[6].IsBlankA());
}
bool WithComRegistrations() { return ComServerList.count > 0 || TypeLibraryList.count > 0; }
bool WithDrivers() { return InfFileList.count > 0; }
bool WithRegistryEntries() {
  const InstallerSettings& s = RunSettings();
  return !s.productRegistry.IsBlankW() || s.registry2Entries.Length() > 0 || s.regFile.Length() > 0 ||
         s.appPathsProgram.LengthW() > 0 || s.associations.count > 0 || s.firewallEntries.Length() > 0;
}

bool EmptyUninstallList() {
  ResetUninstallList();
  return true;
}

bool FinishRun() { ExitInstaller(1); }

bool StartRun() {
  ReplaceTitleTags();
  NetworkStartup();
  QueueSettingsNotification(NotificationUrl::kStart);
  return true;
}

// A phase whose piece this build lacks is reached and says what is missing.
const RunPhase kPhases[] = {
    {1, Always, EmptyUninstallList, nullptr},
    {2, Always, ReadPayloadSection, nullptr},
    {3, Always, ReadAndCheckSettings, nullptr},
    {4, WithBackgroundWindow, ShowRunBackgroundWindow, nullptr},
    {5, Always, StartRun, nullptr},
    {6, Always, CheckOwnFileHead, nullptr},
    {7, WithLanguageChoice, ChooseLanguageStep, nullptr},
    {8, Always, TakeTitleFromLanguage, nullptr},
    {9, Always, CheckBitnessAndOs, nullptr},
    {10, WithMasterProductCheck, CheckMasterProduct, nullptr},
    {11, WithSingleInstance, CheckSingleInstance, nullptr},
    {12, WithUninstallRecord, ReadExistingInstallation, nullptr},
    {13, WithGreetingSound, PlayGreetingSoundStep, nullptr},
    {14, WithGreeting, ShowGreetingStep, nullptr},
    {15, WithPassword, AskPasswordStep, nullptr},
    {16, NotAutomatic, ShowLicenseAndReadmeSteps, nullptr},
    {17, WithAutoClose, CloseApplicationsAtInstall, nullptr},
    {18, Always, ChooseDestination, nullptr},
    // The start-menu name is settled in every run; the step itself decides whether its page is wanted.
    {19, Always, ChooseStartMenuFolder, nullptr},
    {20, Always, StartInstallation, nullptr},
    {21, WithRestorePoint, BeginInstallRestorePoint, nullptr},
    {22, Always, CreateDataFolders, nullptr},
    {23, WithBatches, RunPreInstallationBatches, nullptr},
    {24, Always, ReadPayloadData, nullptr},
    {25, WithComRegistrations, RegisterComFiles, nullptr},
    {26, WithDrivers, InstallInfDrivers, nullptr},
    {27, WithUninstallerShortcuts, AddUninstallerShortcuts, nullptr},
    {28, WithShortcuts, MakeShortcutsAndPins, nullptr},
    {29, WithRegistryEntries, AddRegistryEntriesAndExceptions, nullptr},
    {30, ClosingCancel, CompleteInstallRecord, nullptr},
    {31, Always, CompleteInstallRun, nullptr},
    {32, Always, FinishRun, nullptr},
};

}  // namespace

PhaseHook BeforePhaseStep = nullptr;

const RunPhase* InstallationPhases(int& count) {
  count = int(std::size(kPhases));
  return kPhases;
}

void PrepareProcess(HINSTANCE instance) {
  // Before anything can load a library: a library planted beside the installer (often in a
  // downloads folder) would otherwise be found first, also for the system's own libraries
  // that load others by name. A failure leaves the system's search; there is no better one.
  RestrictLibrarySearchToSystemFolder();
  SetAppInfoProductName();
  InstallCrashFilter();
  OleInitialize(nullptr);
  EnableTakeOwnershipPrivilege();
  SetFatalErrorHandler(FatalErrorExit);
  SetFatalErrorHandlerW(FatalErrorExitW);
  InstanceHandle = instance;
  SessionNumber = Random63();
  LoadProgramIcons(instance);
}

// Every uninstall that reaches its end exits with 0, whatever it removed; the uninstaller and
// its folders go once this process has ended.
void RunUninstall() {
  if (UninstallKeyName.LengthW() == 0) ShowUsage(String(L"Product name required"));
  if (RunUninstaller(UninstallKeyName)) {
    QueueSettingsNotification(NotificationUrl::kUninstalled);
    WriteSelfDeleteBatch(UninstallerOfRun());
  }
  ExitInstaller(0);
}

void RunInstallation() {
  for (const RunPhase& phase : kPhases) {
    if (!phase.condition()) continue;
    if (phase.step == nullptr) EndForMissingPart(phase.lacking);
    if (BeforePhaseStep != nullptr) BeforePhaseStep(phase.number);
    if (!phase.step()) ExitInstaller(1);
  }
  ExitInstaller(1);
}

void RunInstaller(HINSTANCE instance) {
  PrepareProcess(instance);
  String complaint;
  if (!ReadCommandLineAtoms(GetCommandLineRestW(), complaint)) ShowUsage(complaint);
  if (UninstallMode) RunUninstall();
  RunInstallation();
}
