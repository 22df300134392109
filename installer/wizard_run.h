// The wizard pages of an install run: the greeting, the licence and readme pages, the closing page and its actions.
#pragma once
#include "core/string_buffer.h"
#include "installer/install_log.h"

// Phase 7: the language page; Cancel queues the cancel notification and ends with 1, no box.
bool ChooseLanguageStep();
// Phase 13: the greeting sound from memory, asynchronously, never a default sound nor one
// that stops a sound already playing.
bool PlayGreetingSoundStep();
// The player of that sound; tests replace it (a test machine has no sound device). Null
// restores PlaySoundW.
using SoundPlayer = void (*)(const String& sound);
void SetGreetingSoundPlayer(SoundPlayer player);
// The MustUninstall page: its Uninstall starts the installed version's uninstaller with /r:
// naming this installer, which it starts again once the old version is gone. Not waited for.
void AskToUninstallFirst(const String& uninstallCommand);
// Phase 14: the greeting; a refusal queues the cancel notification and ends with 1, no box.
bool ShowGreetingStep();
// Phase 15: the password page until the right password is typed; Cancel is the user's cancellation.
bool AskPasswordStep();
// Phase 16: every licence page, then every readme page; Cancel on any is the user's cancellation.
bool ShowLicenseAndReadmeSteps();
// The settings' page wait before the run moves on from what is in view, then the new page's time.
void WaitBeforePageChange();
// The closing dialog of an interactive run: the view-log question, the completion box or the summary page.
bool ShowInstallClosingDialog(ClosingDialog dialog, const String& text, const String& caption);
// What the summary page's boxes asked for, once the run has finished: the product folder, the
// program, the log and the document, in that order.
void RunSummaryActions();
// The summary's folder or document text, %Variables% expanded: a URL (http, https, ftp) as it
// stands, anything else made absolute against the install folder.
String SummaryTarget(const String& text8);
