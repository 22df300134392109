// The wizard pages of an install run: the greeting, the licence and readme pages, the closing page and its actions.
#include "installer/wizard_run.h"

#include <mmsystem.h>

#include "core/code_pages.h"
#include "installer/desktop_shell.h"
#include "installer/exit.h"
#include "installer/install_completion.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/payload_phases.h"
#include "installer/page_wait.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "installer/variables.h"
#include "installer/wizard_frame.h"
#include "installer/wizard_pages.h"
#include "system/dynamic_library.h"
#include "system/command_line.h"
#include "system/error_text.h"
#include "system/paths.h"
#include "system/process.h"
#include "system/program_path.h"
#include "ui/dialogs.h"
#include "ui/shell_open.h"

namespace {

constexpr int kGreetingMessage = 1;
constexpr int kGreetingCaptionMessage = 65;
constexpr int kCodePageWestern = 1252;
constexpr uint32_t kDirectProgramStartF = 0x100000;
constexpr int kSummaryProgramItem = 0;
constexpr int kSummaryFolderItem = 1;
constexpr int kSummaryDocumentItem = 2;

// Pages are left only through Next or Cancel; the cancel result of every page template.
constexpr INT_PTR kCancelResult = 1003;
constexpr INT_PTR kNext = 1001;

bool RunTextPage(const wchar_t* baseName, PageLayoutSlot slot, DLGPROC procedure, const String& text) {
  String name;
  name.SetNarrowedW(PageTemplateName(baseName, PageLayout(slot)));
  WaitBeforePageChange();
  INT_PTR result = RunModalDialog(name.TextA(), GetDialogParent(), procedure, reinterpret_cast<LPARAM>(&text));
  MarkPageTime();
  return result != kCancelResult;
}

bool RunTextPages(const PtrVector<String>& texts, const wchar_t* baseName, PageLayoutSlot slot, DLGPROC procedure) {
  PtrVector<String>& list = const_cast<PtrVector<String>&>(texts);
  for (int i = 0; i < list.count; ++i) {
    const String& text = list.At(i);
    if (text.Length() == 0) continue;
    if (!RunTextPage(baseName, slot, procedure, text)) return false;
  }
  return true;
}

String WideOf(const String& text8) {
  String wide;
  MultiByteToUtf16(text8.TextA(), int(text8.Length()), wide, kCodePageWestern);
  ExpandVariables(wide);
  return wide;
}

bool IsUrl(const String& text) {
  return text.StartsWithNoCaseW(L"http://") || text.StartsWithNoCaseW(L"https://") || text.StartsWithNoCaseW(L"ftp://");
}

void LogLaunchFailure(const String& program) {
  String line(L"Failed to launch app: ");
  line.AppendW(program, L"\r\n");
  line.AppendW(LastErrorTextW(), L"\r\n");
  AppendToFinishedLog(line);
}

// As the desktop user where the shell allows it, so that an elevated installer does not hand
// its rights to the product; the process runner when that cannot be done, or when asked for.
void RunSummaryProgram() {
  const String command = WideOf(Settings.summaryAndUrls[kSummaryProgramItem]);
  if (!HasFlagF(kDirectProgramStartF)) {
    String program, arguments;
    SplitFirstArgumentW(command, program, arguments);
    if (SUCCEEDED(ShellExecuteAsDesktopUser(program.TextW(), arguments.TextW(), InstallDirW.TextW(), nullptr,
                                            SW_SHOWNORMAL))) {
      return;
    }
  }
  String program, commandLine;
  if (ResolveProgramCommandW(command.TextW(), InstallDirW.TextW(), program, commandLine) &&
      RunProgram(program.TextW(), commandLine.TextW(), kRunInProgramFolder, InstallDirW.TextW(), nullptr) !=
          kRunFailed) {
    return;
  }
  LogLaunchFailure(command);
}

// winmm is bound from the system folder when a sound is played, not imported: a static
// import is looked for before the program restricts its library search.
constinit SystemLibrary WinMmLibrary("winmm.dll");
constinit void* PlaySoundSlot = nullptr;

void PlayFromMemory(const String& sound) {
  using PlaySoundFunction = BOOL(WINAPI*)(const wchar_t*, HMODULE, DWORD);
  auto play = BoundEntry<PlaySoundFunction>(WinMmLibrary, "PlaySoundW", &PlaySoundSlot);
  if (play == nullptr) return;
  play(reinterpret_cast<const wchar_t*>(sound.Data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
}
SoundPlayer PlaySoundOf = PlayFromMemory;

}  // namespace

void SetGreetingSoundPlayer(SoundPlayer player) { PlaySoundOf = player != nullptr ? player : PlayFromMemory; }

bool PlayGreetingSoundStep() {
  // SND_ASYNC plays from the memory after the call returns: the settings keep it to the end.
  PlaySoundOf(RunSettings().greetingSound);
  return true;
}

bool ChooseLanguageStep() {
  String name;
  name.SetNarrowedW(PageTemplateName(L"LanguageDlg", PageLayout(kLanguageLayoutSlot)));
  WaitBeforePageChange();
  INT_PTR result = RunModalDialog(name.TextA(), GetDialogParent(), LanguageDlgProc, 0);
  MarkPageTime();
  if (result != kCancelResult) return true;
  // Leaving the first page cancels no installation yet: the run ends as the greeting's
  // refusal does, without the cancel message.
  QueueCancelNotification();
  ExitInstaller(1);
}

void WaitBeforePageChange() { WaitSincePageChange(RunSettings().pageWait); }

bool ShowGreetingStep() {
  WaitBeforePageChange();
  const bool accepted = ShowInstallerMessage(GetDialogParent(), GetMessageText(kGreetingCaptionMessage),
                                             GetMessageText(kGreetingMessage), uint32_t(ProductFlags),
                                             uint32_t(ProductFlags >> 32), PageLayout(kGreetingLayoutSlot));
  MarkPageTime();
  if (accepted) return true;
  QueueCancelNotification();
  ExitInstaller(1);
}

void AskToUninstallFirst(const String& uninstallCommand) {
  WaitBeforePageChange();
  INT_PTR result = RunModalDialog("MustUninstall", GetDialogParent(), MustUninstallDlgProc, 0);
  MarkPageTime();
  if (result != kNext) return;
  String self;
  GetProgramPathW(self);
  // The path goes inside double quotes of the command line; a quote in it would end them.
  self.ReplaceCharW(L'"', L'`', true);
  String command = uninstallCommand;
  command.AppendW(L" /r:\"", self);
  command.AppendW(L"\"");
  RunProcess(command.TextW(), kRunInProgramFolder | kRunErrorBox, nullptr, nullptr);
}

bool AskPasswordStep() {
  WaitBeforePageChange();
  bool entered = AskInstallPassword();
  MarkPageTime();
  if (!entered) AbortSetup();
  return true;
}

bool ShowLicenseAndReadmeSteps() {
  const InstallerSettings& s = RunSettings();
  if (!RunTextPages(s.licenceTexts, L"LicenseDlg", kLicenseLayoutSlot, LicenseDlgProc)) AbortSetup();
  if (!RunTextPages(s.readmeTexts, L"ReadmeDlg", kReadmeLayoutSlot, ReadmeDlgProc)) AbortSetup();
  return true;
}

bool ShowInstallClosingDialog(ClosingDialog dialog, const String& text, const String& caption) {
  switch (dialog) {
    case ClosingDialog::kViewLogQuestion:
      return AskYesNo(text, caption);
    case ClosingDialog::kCompletionBox:
      ShowMessage(text, caption, MB_OK | MB_ICONINFORMATION);
      return false;
    case ClosingDialog::kSummaryPage:
      ShowSummaryDialog();
      return false;
  }
  return false;
}

String SummaryTarget(const String& text8) {
  String target = WideOf(text8);
  if (!IsUrl(target)) MakeAbsolutePathW(target, InstallDirW.TextW(), 0);
  return target;
}

void RunSummaryActions() {
  const SummaryStates chosen = SummaryChoices;
  SummaryChoices = SummaryStates();
  if (chosen.openFolder) OpenWithShell(SummaryTarget(Settings.summaryAndUrls[kSummaryFolderItem]).TextW());
  if (chosen.runProgram) RunSummaryProgram();
  if (chosen.viewLog) ViewInstallLog();
  if (chosen.openDocument) OpenWithShell(SummaryTarget(Settings.summaryAndUrls[kSummaryDocumentItem]).TextW());
}
