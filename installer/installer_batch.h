// The installer's batches: the builder's scripts run through the command interpreter.
#pragma once
#include "core/string_buffer.h"
#include "system/os_version.h"

// True when the batch ran or its text is blank; a title asks for its output in the install log.
bool RunInstallerBatch(const String& textA, bool hidden, const wchar_t* title);

// The installer variables that SETUPBAT.BAT sets, in the order of its SET lines.
constexpr int kBatchVariableCount = 53;
struct BatchVariable {
  const wchar_t* name;
  bool quoted;  // SET "Name=value" rather than SET Name=value
};
const BatchVariable* BatchVariables();
// The run's values of those variables (UTF-16), in the same order.
void GetBatchVariableValues(String (&values)[kBatchVariableCount]);

// A value as a SET line must hold it for the interpreter to give the value back: every '%'
// doubled, each of & | < > ^ outside double quotes (the quoted line's own quote counts)
// behind a caret, and CR and LF, which would start a command line of their own, blanks.
String EscapeBatchValue(const String& valueW, bool quoted);

// The bytes of SETUPBAT.BAT: the code-page line, "@echo off", the SET lines of the values,
// then the 8-bit (code page 1252) batch text, without its PAUSE lines when asked, with CR LF
// breaks throughout and a final one. False, the bytes emptied, when the encoding fails.
bool BuildSetupBatch(const String (&valuesW)[kBatchVariableCount], const String& textA, bool removePause,
                     const OsVersionInfo& windows, String& bytes);

// The run's batches: phase 23's Pre-Installation (with /b1:), Upgrade and Reinstall
// batches, each by its own condition; then the completion's Post-Installation (with /b2:)
// and Installation-Exit (with /b3:) batches. A failed batch never ends the run.
bool RunPreInstallationBatches();
void RunPostInstallationBatch();
void RunInstallationExitBatch();
