// The end of an install run's logging: the closing dialog, the run's section of Install.log,
// and opening the log for the user.
#include "installer/install_log.h"

#include <cstring>

#include "core/code_pages.h"
#include "core/date_time.h"
#include "installer/exit.h"
#include "installer/installed_file_write.h"
#include "installer/message_boxes.h"
#include "installer/message_texts.h"
#include "installer/notifications.h"
#include "installer/payload_section.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_paths.h"
#include "installer/wizard_run.h"
#include "system/file_replace.h"
#include "system/os_version.h"
#include "system/process.h"
#include "system/program_path.h"
#include "system/system_folder.h"
#include "ui/shell_open.h"

namespace {

constexpr int kViewLogQuestionMessage = 40;
constexpr int kViewLogCaptionMessage = 41;
constexpr int kCompletionMessage = 42;
constexpr int kCompletionCaptionMessage = 43;
constexpr int kCodePageWestern = 1252;

constexpr uint32_t kUninstallSupport = 0x4;           // L
constexpr uint32_t kAlwaysWriteLog = 0x40;            // L
constexpr uint32_t kRebootNeeded = 0x4000;            // L
constexpr uint32_t kNoCompletionMessage = 0x400000;   // L
constexpr uint32_t kOfferToViewLog = 0x2000000;       // H
// The summary items: the program to launch and the two documents to open.
constexpr int kSummaryOfferCount = 3;
constexpr int kProblemReportUrl = 12;

const char kByteOrderMark[] = "\xEF\xBB\xBF";
const char kSectionSeparator[] = "\r\n\r\n**********************************************\r\n";
const char kFailureSummaryHeading[] = "*** FAILURE SUMMARY ***\r\n";

void QueueProblemReport(const String& url) { QueueWebNotification(url, true); }

bool HasSomethingToOffer() {
  for (int i = 0; i < kSummaryOfferCount; ++i) {
    if (Settings.summaryAndUrls[i].Length() > 0) return true;
  }
  return HasFlagH(kOfferToViewLog);
}

// Gives the view request.
bool ShowClosingDialog(bool failed, const String& logPath) {
  if (failed) {
    String question = FormatMessageText(GetMessageText(kViewLogQuestionMessage), {logPath});
    return InstallLogSeams.showClosingDialog(ClosingDialog::kViewLogQuestion, question,
                                             GetMessageText(kViewLogCaptionMessage));
  }
  if (HasFlagL(kNoCompletionMessage)) return false;
  // No log will be written, so the summary page must not offer it.
  if (!HasFlagL(kAlwaysWriteLog)) ProductFlags &= ~(uint64_t(kOfferToViewLog) << 32);
  if (!HasSomethingToOffer() || HasFlagL(kRebootNeeded)) {
    InstallLogSeams.showClosingDialog(ClosingDialog::kCompletionBox, GetMessageText(kCompletionMessage),
                                      GetMessageText(kCompletionCaptionMessage));
  } else {
    InstallLogSeams.showClosingDialog(ClosingDialog::kSummaryPage, String(), String());
  }
  return false;
}

void AppendHeaderLine(String& header, const wchar_t* label, const String& value) {
  header.AppendW(label, value);
  header.AppendW(L"\r\n");
}

String BuildHeader(bool earlierInstallation) {
  String header;
  AppendHeaderLine(header, L"Installation log for: ", ProductName);
  String date;
  DateTime::NowLocal().FormatW(date, "yy/mm/dd HH:ii:ss");
  AppendHeaderLine(header, L"Install date: ", date);
  if (HasFlagL(kUninstallSupport)) {
    AppendHeaderLine(header, L"Install type: ", String(earlierInstallation ? L"Reinstall" : L"New"));
  }
  AppendHeaderLine(header, L"Install location: ", InstallDirW);
  String installerVersion;
  MultiByteToUtf16(kPayloadVersion, kMeasureLength, installerVersion, kCodePageWestern);
  AppendHeaderLine(header, L"Installer version: ", installerVersion);
  if (Settings.buildMonth != 0) {
    String built;
    FormatLocaleDateW(built, Settings.buildYear, Settings.buildMonth, Settings.buildDay, L"yyyy/MM/dd", 0);
    AppendHeaderLine(header, L"Installer built: ", built);
  }
  if (!Settings.versionW.IsBlankW()) AppendHeaderLine(header, L"Product version: ", Settings.versionW);
  if (!OldVersionW.IsBlankW()) AppendHeaderLine(header, L"Overwriting version: ", OldVersionW);
  AppendHeaderLine(header, L"Operating system: ", GetOsNameW(0));
  header.AppendW(L"\r\n");
  return header;
}

bool WriteBytes(FileStream& file, const char* bytes, int n) { return n == 0 || file.Write(bytes, n); }
bool WriteBytes(FileStream& file, const String& bytes) { return WriteBytes(file, bytes.Data(), bytes.Length()); }
bool WriteText(FileStream& file, const char* text) { return WriteBytes(file, text, StrLenA(text)); }

bool WriteUtf8Of(FileStream& file, const String& utf16) {
  String utf8;
  return Utf16ToUtf8Replacing(utf16.TextW(), utf16.LengthW(), utf8) && WriteBytes(file, utf8);
}

bool BeginsWithByteOrderMark(FileStream& file) {
  char start[3] = {};
  return file.SeekAbsolute(0) && file.Read(start, 3) && memcmp(start, kByteOrderMark, 3) == 0;
}

// Install.log is opened only as the file it is: never through a link at its name or a
// folder link below the install folder.
int OpenInstallLog(FileStream& log, const String& logPath, uint32_t mode) {
  return OpenFileBelowBaseW(log, logPath.TextW(), mode, RunBaseFolderOf(logPath));
}

// A log left by an older installer is in code page 1252; it becomes UTF-8 once, so that the
// whole file reads in one encoding. The converted log replaces the old one only once it is
// complete; when anything fails the old bytes stay as they are.
void ConvertOldLog(const String& logPath) {
  String old;
  {
    FileStream log;
    if (OpenInstallLog(log, logPath, kOpenExisting | kOpenNoWrite | kOpenShareRead) != kFileOk) return;
    if (log.GetSize64() <= 0 || BeginsWithByteOrderMark(log) || !log.ReadAllOk(old)) return;
  }
  String converted(kByteOrderMark);
  String utf8;
  if (!CodePageStringToUtf8(old, utf8, kCodePageWestern)) return;
  converted.Append(utf8);
  WholeFileWrite write;
  write.data = converted.Data();
  write.length = converted.Length();
  write.baseW = RunBaseFolderOf(logPath);
  WriteWholeFileW(logPath.TextW(), write);
}

void AppendTemporaryLog(FileStream& log) {
  FileStream& temporary = InstallLog::Stream();
  if (!temporary.IsOpen()) return;
  const int64_t size = temporary.GetSize64();
  if (size > 0) log.AppendRange(temporary, 0, size);
}

// The failure text, or the closing message when nothing failed.
void WriteSummary(FileStream& log, const String& failure) {
  WriteText(log, "\r\n");
  if (failure.Length() > 0) {
    WriteText(log, kFailureSummaryHeading);
    WriteUtf8Of(log, failure);
  } else {
    WriteUtf8Of(log, GetMessageText(kCompletionCaptionMessage));
    WriteText(log, "\r\n");
  }
}

// Install.log keeps the security it inherits from the uninstall-data folder: giving Everyone
// full access (after taking ownership, which follows a planted link) would let any user
// rewrite what the administrator later reads. Gives false when the file could not be opened.
bool AppendRunSection(const String& logPath, const String& failure, bool earlierInstallation) {
  ConvertOldLog(logPath);
  FileStream log;
  if (OpenInstallLog(log, logPath, kOpenOrCreate | kOpenShareRead) != kFileOk) return false;
  if (!log.SeekFromEnd(0)) return false;
  const int64_t end = log.Tell64();
  if (end != 0) {
    WriteText(log, kSectionSeparator);
  } else {
    WriteText(log, kByteOrderMark);
  }
  WriteUtf8Of(log, BuildHeader(earlierInstallation));
  AppendTemporaryLog(log);
  WriteSummary(log, failure);
  log.Close();
  return true;
}

void FinishLogging(const String& failure, bool earlierInstallation, bool interactive) {
  const String logPath = GetInstallLogPath();
  const bool failed = failure.Length() > 0;
  bool viewRequest = false;
  const String& problemReportUrl = Settings.summaryAndUrls[kProblemReportUrl];
  if (failed && !problemReportUrl.IsBlankA()) InstallLogSeams.queueProblemReport(problemReportUrl);
  if (interactive && !AutomaticMode) viewRequest = ShowClosingDialog(failed, logPath);
  if (!failed && !HasFlagL(kAlwaysWriteLog)) return;
  if (!AppendRunSection(logPath, failure, earlierInstallation)) return;
  if (viewRequest) InstallLogSeams.viewInstallLog();
}

}  // namespace

InstallLogHooks InstallLogSeams = {QueueProblemReport, ShowInstallClosingDialog, ViewInstallLog};

// Our own code raises only std::bad_alloc (an allocation that keeps failing); the closing work
// is then abandoned, but the temporary file must not outlive the run.
void FinishInstallLog(String failure, bool earlierInstallation, bool interactive) {
  try {
    FinishLogging(failure, earlierInstallation, interactive);
  } catch (...) {
  }
  DeleteTempLog();
}

// The shell's open goes through the toolkit's one seam (under the guard, with its retry as
// administrator). Notepad is started by its full path, never found through the search path.
void ViewInstallLog() {
  const String logPath = GetInstallLogPath();
  if (ShellExecuteFile(logPath.TextW(), GetProgramFolderW().TextW(), SW_SHOWNORMAL)) return;
  RunProcess(InstallLogNotepadCommand().TextW(), 0, nullptr, nullptr);
}

String InstallLogNotepadCommand() {
  String command(L"\"", GetSystemProgramPathW(L"notepad.exe"));
  command.AppendW(L"\" \"", GetInstallLogPath());
  command.AppendW(L"\"");
  return command;
}
