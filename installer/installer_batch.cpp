// The installer's batches: the builder's scripts run through the command interpreter.
#include "installer/installer_batch.h"

#include "core/code_pages.h"
#include "core/cstring.h"
#include "installer/exit.h"
#include "installer/install_log.h"
#include "installer/message_boxes.h"
#include "installer/payload_phases.h"
#include "installer/run_state.h"
#include "installer/variables.h"
#include "system/batch_text.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/error_text.h"
#include "system/file_errors.h"
#include "system/file_find.h"
#include "system/file_ops.h"
#include "system/file_replace.h"
#include "system/paths.h"
#include "system/process.h"

namespace {

// Turns a script text from the settings into a temporary batch file, runs it through the command
// interpreter and waits for its end. The three phase functions at the bottom pick the text, the
// visibility and the title, and RunInstallerBatch does the rest: it collects the variable values,
// has them put as SET lines before the script, writes the file, starts it and deletes it. A title
// also switches on the capture, so only a titled batch has its output copied to the install log.
// The batches share the same file names, so they must run one after another.
const BatchVariable kBatchVariables[kBatchVariableCount] = {
    {L"Automatic", false},         {L"InstallDir", true},        {L"Bits", true},
    {L"UninstallDir", true},       {L"SharedDir", true},         {L"InstallerFilepath", true},
    {L"InstallerDir", true},       {L"InstallerFilename", true}, {L"InstallerDrive", true},
    {L"SystemDir", true},          {L"DeviceDir", true},         {L"MediaDir", true},
    {L"FavoritesDir", true},       {L"FavoritesAllDir", true},   {L"FontDir", true},
    {L"DesktopDir", true},         {L"DesktopAllDir", true},     {L"DesktopShortcuts", true},
    {L"DocumentDir", true},        {L"DocumentAllDir", true},    {L"ProductName", true},
    {L"CompanyName", true},        {L"ProgramsDir", true},       {L"ProgramsDir32", true},
    {L"ProgramsDir64", true},      {L"StartMenuAllDir", true},   {L"StartMenuChosen", true},
    {L"StartMenuDir", true},       {L"SMProgramsDir", true},     {L"SMProgramsAllDir", true},
    {L"StartupDir", true},         {L"StartupAllDir", true},     {L"CommonDir", true},
    {L"CommonDir32", true},        {L"CommonDir64", true},       {L"Inetpub", true},
    {L"AppDataDir", true},         {L"AppDataAllDir", true},     {L"InstallDrive", false},
    {L"BootDrive", false},         {L"Version", false},          {L"OldVersion", false},
    {L"Portable", false},          {L"Existing", false},         {L"NetworkInstall", false},
    {L"OldVersionMajor", false},   {L"OldVersionMinor", false},  {L"OS", false},
    {L"OSMajor", false},           {L"OSMinor", false},          {L"OSName", false},
    {L"OSDescription", false},     {L"OSServer", false},
};

constexpr uint32_t kFlagsHBatchesInTempFolder = 0x40000;  // every user may write the install folder
constexpr uint32_t kFlagsLPreInstallHidden = 0x800000;
constexpr uint32_t kFlagsLPostInstallHidden = 0x1000000;
constexpr uint32_t kFlagsLExitHidden = 0x2000000;
constexpr uint32_t kFlagsHUpgradeHidden = 0x10000000;
constexpr uint32_t kFlagsHReinstallHidden = 0x20000000;
constexpr uint32_t kFlagsFPreInstallTitled = 0x40;
constexpr uint32_t kFlagsFPostInstallTitled = 0x80;
constexpr uint32_t kFlagsFUpgradeTitled = 0x100;
constexpr uint32_t kFlagsFReinstallTitled = 0x200;
constexpr uint32_t kFlagsFReinstallOnlySameVersion = 0x1;
// Slots of the settings' batch texts.
constexpr int kPreInstallBatch = 0;
constexpr int kPostInstallBatch = 1;
constexpr int kExitBatch = 2;
constexpr int kUpgradeBatch = 5;
constexpr int kReinstallBatch = 6;
// A capture larger than this is left out of the log rather than read into memory whole.
constexpr int64_t kMaxCaptureBytes = 16 * 1024 * 1024;

// The installer's own table keeps names between percent signs, so InstallDir is looked up as
// %InstallDir%. A name it does not hold gives an empty value, not an error.
String VariableValue(const wchar_t* name) {
  String wanted = String::FromManyW(L"%", name, L"%", nullptr);
  int count = 0;
  const InstallerVariable* variables = InstallerVariables(count);
  for (int i = 0; i < count; ++i) {
    if (StrEqualW(variables[i].name, wanted.TextW())) return variables[i].value();
  }
  return String();
}

// Outside quotes the interpreter takes these as command separator, pipe, redirection or escape;
// inside quotes they are plain text.
bool IsBatchSpecial(wchar_t unit) {
  return unit == L'&' || unit == L'|' || unit == L'<' || unit == L'>' || unit == L'^';
}

// Where SETUPBAT.BAT and its capture lie, and where the batch starts.
struct BatchPlace {
  String batchPath;
  String capturePath;
  String workingFolder;
};

BatchPlace ChooseBatchPlace() {
  BatchPlace place;
  // Before a first installation the folder may not exist yet; files and working folder then both
  // fall back to the temporary folder. When it exists but the flag is set, only the two files move
  // there, and the batch still starts in the install folder.
  bool installFolderExists = InstallDirW.LengthW() > 0 && DirectoryExistsW(InstallDirW.TextW());
  String folder = installFolderExists && !HasFlagH(kFlagsHBatchesInTempFolder) ? InstallDirW : GetTempDirectory();
  place.batchPath = JoinPathW(folder, String(L"SETUPBAT.BAT"));
  place.capturePath = JoinPathW(folder, String(L"tw_batch.log"));
  place.workingFolder = installFolderExists ? InstallDirW : folder;
  return place;
}

// Unless automatic, in an error box; always in the log, with CR LF.
void ReportBatchFailure(const String& text) {
  if (!AutomaticMode) {
    ShowMessage(text, String(L"Error"), MB_OK | MB_ICONERROR | MB_TOPMOST);
  }
  InstallLog::WriteManyW(text.TextW(), L"\r\n", nullptr);
}

// A failure here is reported and gives up the batch, whereas a failed capture file costs only the
// logged output.
bool WriteBatchFile(const String& path, const String& bytes) {
  WholeFileWrite write;
  write.data = bytes.Data();
  write.length = bytes.Length();
  int code = WriteWholeFileW(path.TextW(), write);
  if (code == 0) return true;
  String text;
  text.FormatW(L"Unable to create batch file \"%s\".\r\n\r\n%s", path.TextW(), GetFileErrorTextW(code).TextW());
  ReportBatchFailure(text);
  return false;
}

// Creates the file empty in advance: the interpreter does not run a command whose redirection
// fails, so on false the batch is run without one.
bool CreateCaptureFile(const String& path) {
  WholeFileWrite empty;
  int code = WriteWholeFileW(path.TextW(), empty);
  if (code == 0) return true;
  InstallLog::WriteManyW(L"Failed to create batch output capture file.  ", GetFileErrorTextW(code).TextW(), L"\r\n",
                         nullptr);
  return false;
}

// The batch's output as the interpreter wrote it: UTF-8 after "@chcp 65001", code page 1252
// after "@chcp 1252"; the log is UTF-8 either way.
void LogCapturedOutput(const String& path, bool utf8) {
  FileInfoW info;
  if (!info.ReadW(path.TextW(), kTimeUtc) || info.size <= 0 || info.size > kMaxCaptureBytes) return;
  String output;
  if (ReadFileToStringW(path.TextW(), output) != 0) return;
  // The trimmed copy only decides whether there is anything but blanks; the log gets the output
  // untrimmed.
  String trimmed(output);
  trimmed.TrimEndSpaceA();
  if (trimmed.Length() == 0) return;
  String wide;
  if (!MultiByteStringToUtf16(output, wide, utf8 ? kCodePageUtf8 : 1252)) return;
  InstallLog::WriteW(wide);
  InstallLog::WriteCStringW(L"\r\n\r\n");
}

// The interpreter strips the outer pair of quotes of what follows /c, so that the quoted
// batch and capture paths stay quoted: short names are not needed, and a volume without
// them can still hold a batch path with a blank.
String BatchCommandLine(const String& interpreter, const BatchPlace& place, bool captured) {
  // For a batch in C:\App, what follows /c is ""C:\App\SETUPBAT.BAT" > "C:\App\tw_batch.log"".
  // Only standard output is redirected, so error output is not in the capture.
  String command = String::FromManyW(L"\"", interpreter.TextW(), L"\" /c \"\"", place.batchPath.TextW(), L"\"", nullptr);
  if (captured) command.AppendManyW(L" > \"", place.capturePath.TextW(), L"\"", nullptr);
  command.AppendW(L"\"");
  return command;
}

// The settings' text made to end with a line break, then the command line's addition.
String WithAddition(const String& textA, const String& additionA) {
  String text(textA);
  text.EnsureTrailingLineBreakA();
  text.Append(additionA);
  return text;
}

// A null title leaves out the heading and the capture; the batch itself still runs.
const wchar_t* TitleIf(uint32_t flagF, const wchar_t* title) { return HasFlagF(flagF) ? title : nullptr; }

}  // namespace

const BatchVariable* BatchVariables() { return kBatchVariables; }

// Each value sits at the index of its name in kBatchVariables, and BuildSetupBatch pairs the two
// by that index alone.
void GetBatchVariableValues(String (&values)[kBatchVariableCount]) {
  for (int i = 0; i < kBatchVariableCount; ++i) values[i] = VariableValue(kBatchVariables[i].name);
}

// Unquoted, A&B 5% becomes A^&B 5%%; quoted, the & stays bare. A quote within the value flips the
// state: a"b&c, begun as quoted, becomes a"b^&c, because the interpreter sees the & outside
// quotes.
String EscapeBatchValue(const String& valueW, bool quoted) {
  String escaped;
  bool insideQuotes = quoted;
  for (int i = 0; i < valueW.LengthW(); ++i) {
    wchar_t unit = valueW.CharAtW(i);
    // A line break would end the SET line and let the rest of the value run as a command. CR LF
    // becomes two blanks.
    if (unit == L'\r' || unit == L'\n') unit = L' ';
    if (unit == L'"') insideQuotes = !insideQuotes;
    // Doubled inside quotes too, since the interpreter expands percent signs there as well.
    if (unit == L'%') escaped.AppendCharW(L'%');
    if (!insideQuotes && IsBatchSpecial(unit)) escaped.AppendCharW(L'^');
    escaped.AppendCharW(unit);
  }
  return escaped;
}

// The text is put together as UTF-16 in bytes, and EncodeBatchText converts it in place as the
// last step, so nothing wide may be appended after that. The variables come first, so that the
// script can use them from its first line.
bool BuildSetupBatch(const String (&valuesW)[kBatchVariableCount], const String& textA, bool removePause,
                     const OsVersionInfo& windows, String& bytes) {
  bytes = String(L"@echo off\r\n");
  for (int i = 0; i < kBatchVariableCount; ++i) {
    const BatchVariable& variable = kBatchVariables[i];
    String value = EscapeBatchValue(valuesW[i], variable.quoted);
    // A quoted variable gives SET "InstallDir=C:\App", with the name inside the quotes so that
    // they do not become part of the value; an unquoted one gives SET Version=2.1.
    bytes.AppendManyW(variable.quoted ? L"SET \"" : L"SET ", variable.name, L"=", value.TextW(),
                      variable.quoted ? L"\"\r\n" : L"\r\n", nullptr);
  }
  String batchW;
  if (!MultiByteStringToUtf16(removePause ? RemovePauseLines(textA) : textA, batchW, 1252)) {
    bytes.SetEmpty();
    return false;
  }
  batchW.NormalizeLineBreaksW();
  batchW.EnsureTrailingLineBreakW();
  bytes.Append(batchW);
  return EncodeBatchText(bytes, windows);
}

// The result tells whether the batch was started, not how it ended: its exit code is not looked
// at. A blank text counts as success and touches no file.
bool RunInstallerBatch(const String& textA, bool hidden, const wchar_t* title) {
  if (textA.IsBlankA()) return true;
  // Must come before the batch is built, because a hidden batch also loses its pause lines: nobody
  // could press the key, and the run would wait for it without end.
  hidden = hidden || SilentMode;
  if (title != nullptr) InstallLog::WriteManyW(L"\r\nRunning ", title, L"...\r\n", nullptr);
  String interpreter = GetCommandInterpreterPath();
  if (!FileExistsW(interpreter.TextW())) {
    InstallLog::WriteManyW(L"The CLI ", interpreter.TextW(), L" does not exist!\r\n", nullptr);
    return false;
  }
  String values[kBatchVariableCount];
  GetBatchVariableValues(values);
  String bytes;
  if (!BuildSetupBatch(values, textA, AutomaticMode || hidden, GetOsVersionInfo(), bytes)) return false;
  // Taken from the encoded text, whose first line settles the code page in which the output is
  // later read.
  const bool utf8 = bytes.StartsWithA("@chcp 65001");
  BatchPlace place = ChooseBatchPlace();
  if (!WriteBatchFile(place.batchPath, bytes)) return false;
  const bool captured = title != nullptr && CreateCaptureFile(place.capturePath);
  String command = BatchCommandLine(interpreter, place, captured);
  // The wait is essential: the interpreter reads a batch file piece by piece while it runs, and
  // the steps below read the capture and delete both files.
  uint32_t flags = kRunWait | kRunDispatchMessages | (hidden ? kRunHidden : 0);
  const bool started = RunProcess(command.TextW(), flags, place.workingFolder.TextW(), nullptr) != kRunFailed;
  if (!started) {
    // Fetched before anything else is called, as a later call could overwrite the system's last
    // error.
    String error = LastErrorTextW();
    String text;
    text.FormatW(L"Unable to launch batch file \"%s\".\r\n%s\r\nCommand line: %s", place.batchPath.TextW(),
                 error.TextW(), command.TextW());
    ReportBatchFailure(text);
  }
  // The capture file exists even when the start failed, so it is deleted either way but read only
  // after a start.
  if (captured) {
    if (started) LogCapturedOutput(place.capturePath, utf8);
    DeleteFileW(place.capturePath.TextW());
  }
  DeleteFileW(place.batchPath.TextW());
  return started;
}

// Up to three batches run, in this order, and their results are dropped: a batch that could not
// start does not stop the installation. Only the first takes an addition from the command line.
bool RunPreInstallationBatches() {
  const InstallerSettings& s = RunSettings();
  RunInstallerBatch(WithAddition(s.batches[kPreInstallBatch], BatchAdditions[0]), HasFlagL(kFlagsLPreInstallHidden),
                    TitleIf(kFlagsFPreInstallTitled, L"Pre-Installation Batch"));
  if (InstallType == kInstallTypeUpgrade) {
    RunInstallerBatch(s.batches[kUpgradeBatch], HasFlagH(kFlagsHUpgradeHidden),
                      TitleIf(kFlagsFUpgradeTitled, L"Upgrade Batch"));
  }
  // With the flag clear, an upgrade over an existing installation runs both the upgrade and the
  // reinstall batch; with it set, the reinstall batch is kept for the same version.
  if (ExistingInstallation && (InstallType == kInstallTypeSame || !HasFlagF(kFlagsFReinstallOnlySameVersion))) {
    RunInstallerBatch(s.batches[kReinstallBatch], HasFlagH(kFlagsHReinstallHidden),
                      TitleIf(kFlagsFReinstallTitled, L"Reinstall Batch"));
  }
  return true;
}

// Slot 1 of the settings goes with addition 1. A failed start is reported by RunInstallerBatch and
// otherwise ignored.
void RunPostInstallationBatch() {
  RunInstallerBatch(WithAddition(RunSettings().batches[kPostInstallBatch], BatchAdditions[1]),
                    HasFlagL(kFlagsLPostInstallHidden), TitleIf(kFlagsFPostInstallTitled, L"Post-Installation Batch"));
}

// The title is fixed at null, so this batch gets no heading in the log and its output is not
// captured.
void RunInstallationExitBatch() {
  RunInstallerBatch(WithAddition(RunSettings().batches[kExitBatch], BatchAdditions[2]), HasFlagL(kFlagsLExitHidden),
                    nullptr);
}
