// The installer's fatal path: the corrupt-payload error, its handlers and its texts.
#include "installer/fatal_errors.h"

#include "core/code_pages.h"
#include "core/fatal.h"
#include "installer/exit.h"
#include "installer/install_log.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/run_state.h"
#include "system/error_text.h"

const char kCannotOpenSelfFormat[] = "Error code 1: The installer could not open itself.\r\nFilename: %s\r\nError #%d: %s";
const char kNoInstallationDataText[] =
    "This program performs installations and uninstallations.\r\nThere is no installation data present.\r\n"
    "No uninstallation parameters were specified.\r\n\r\nYou should not delete this program or execute it directly.";
const char kVersionMismatchFormat[] =
    "The installer version (43.0) does not match the version of %s (%s).  Close all applications and reinstall %s.";
const char kArchiveReadFailedFormat[] = "Error code 2: failed to read archive data\r\nsize=%d pos=%d";
const char kWow64RedirectionFailedText[] = "Wow64DisableWow64FsRedirection() failed";
const wchar_t kCorruptInstallerText[] =
    L"This installation program is corrupt.  This is usually caused by a faulty download, but it can also be "
    L"caused by a virus on your computer.  The installation cannot proceed.\r\n\r\nDelete the corrupted installer "
    L"(to prevent caching), then re-download it.  If the problem persists, check your system for viruses.\r\n\r\n"
    L"Error code: %d";

namespace {

constexpr int kCorruptTextMessage = 13;
constexpr int kErrorCaptionMessage = 21;

// Unlike ShowErrorBox, shown in automatic runs too: the run ends here.
void ShowFatalBox(const wchar_t* text) {
  String caption = GetMessageText(kErrorCaptionMessage);
  if (caption.LengthW() == 0) caption = L"Error";
  ShowMessage(String(text), caption, MB_OK | MB_ICONERROR);
}

// Every end through the fatal path after the install phase began (a part this build lacks,
// an archive that cannot be read, memory exhausted) may leave files already written, so
// Install.log keeps the run's lines and a summary that names the end, as for a corrupt
// payload. FatalInstallerError has finished the log itself by the time it gets here.
void FinishLogOfFatalEnd(const wchar_t* text) {
  if (!InstallLog::IsOpen()) return;
  if (FailureText.LengthW() > 0) FailureText.AppendW(L"\r\n");
  FailureText.AppendW(text);
  FinishInstallLog(FailureText, ExistingInstallation, false);
}

}  // namespace

String FatalInstallerErrorText(int code, const String& messageTemplate, bool withSystemError, DWORD systemError) {
  String text = FormatMessageText(messageTemplate.LengthW() > 0 ? messageTemplate : String(kCorruptInstallerText), {code});
  if (withSystemError && systemError != 0) {
    text.AppendManyW(L"\r\nSystem error, code ", ErrorNumberTextW(int32_t(systemError)).TextW(), L": ",
                     ErrorTextW(systemError).TextW(), nullptr);
  }
  return text;
}

// Message 13 comes in the chosen language, so the text stays UTF-16 all the way to the box.
void FatalInstallerError(int code, bool withSystemError) {
  DWORD systemError = GetLastError();
  String text = FatalInstallerErrorText(code, GetMessageText(kCorruptTextMessage), withSystemError, systemError);
  if (FailureText.LengthW() > 0) FailureText.AppendW(L"\r\n");
  FailureText.Append(text);
  // Once the install phase has begun, files may already be written: Install.log keeps the
  // run's lines and a summary that names the code, and the problem report goes out once.
  if (InstallLog::IsOpen()) FinishInstallLog(FailureText, ExistingInstallation, false);
  else QueueSettingsNotification(NotificationUrl::kProblem);
  FatalErrorW(text.TextW());
}

void FatalErrorExitW(const wchar_t* text) {
  FinishLogOfFatalEnd(text);
  if (!SilentMode) ShowFatalBox(text);
  ExitInstaller(1);
}

void FatalErrorExit(const char* text) {
  String wide;
  MultiByteToUtf16(text, kMeasureLength, wide, kAnsiCodePage);
  FatalErrorExitW(wide.TextW());
}

String MissingPartText(const wchar_t* what) {
  return String::FromManyW(L"This installer build lacks ", what, L", so it cannot go on.", nullptr);
}

void EndForMissingPart(const wchar_t* what) { FatalErrorW(MissingPartText(what).TextW()); }

void EndWithRefusal(const String& textW) {
  ShowErrorBox(textW);
  ExitInstaller(1);
}
