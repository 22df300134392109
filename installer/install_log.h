// The install run's temporary log, its failure entries, and the run's section of Install.log.
#pragma once
#include "core/string_buffer.h"
#include "system/file_stream.h"

// The temporary log of the install phase: one file in the temporary folder, UTF-8 without a
// byte-order mark. Writers add exactly the text they are given (no line ends of their own)
// and report nothing: a write before Open, or after Open failed, is dropped. Main thread
// only (and the crash path on the faulting thread, while nothing else writes).
class InstallLog {
public:
  // A new temporary file, opened for reading and writing; a log already open is kept.
  // False when no file could be made.
  static bool Open();
  static bool IsOpen();
  // The file itself, for the closing copy into Install.log.
  static FileStream& Stream();

  // 8-bit text is taken as code page 1252.
  static void WriteA(const String& text);
  static void WriteCStringA(const char* text);
  // UTF-16; a unit without a UTF-8 form (a lone surrogate) becomes "?".
  static void WriteW(const String& text);
  static void WriteCStringW(const wchar_t* text);
  // Bytes already in UTF-8.
  static void WriteRaw(const String& bytes);
  // The format is the program's own text; payload texts (messages, names, paths) go in as
  // arguments, or through FormatMessageText, never as the format.
  static void PrintfA(const char* format, ...) __attribute__((format(ms_printf, 1, 2)));
  static void PrintfW(const wchar_t* format, ...);
  // Null-ended lists of texts, joined.
  static void WriteManyA(const char* first, ...) __attribute__((sentinel));
  static void WriteManyW(const wchar_t* first, ...) __attribute__((sentinel));
};

// Appends one entry to the failure text: message 31, a blank and the name; then, when the
// Windows last error (read first) is not 0, "Code " with its number and its system text,
// and an empty line.
void AppendErrorWithLastError(String& failure, const String& name);

// Closes the temporary log and deletes its file; nothing when it is not open. Called by
// FinishInstallLog and again by ExitInstaller for a run that ended before it.
void DeleteTempLog();

// The dialogs that can close an install run.
enum class ClosingDialog {
  kViewLogQuestion,  // the run failed: view Install.log? (Yes/No)
  kCompletionBox,    // finished, nothing to offer or a reboot is needed
  kSummaryPage,      // finished, with offers
};

// The parts of the closing work that reach beyond the log files; the defaults do the real
// work, tests put observers in their place.
struct InstallLogHooks {
  // Queues the problem report for the URL (never blank here).
  void (*queueProblemReport)(const String& url);
  // Shows the dialog; true when the user asked to see Install.log (the question's Yes).
  bool (*showClosingDialog)(ClosingDialog dialog, const String& text, const String& caption);
  void (*viewInstallLog)();
};
extern InstallLogHooks InstallLogSeams;

// Ends the run's logging: the closing dialog (only when interactive and not automatic), the
// run's section of Install.log (when the run failed, or always with L 0x40), the viewer when
// asked for, and the temporary log deleted whatever happened before. The failure text is a
// copy; both flags false is the crash form (install type "New", no dialog).
void FinishInstallLog(String failure, bool earlierInstallation, bool interactive);

// Opens Install.log with its associated program, else in Notepad from the system folder.
void ViewInstallLog();
// The Notepad command of that fallback: Notepad's full path and the log's, each quoted.
String InstallLogNotepadCommand();
