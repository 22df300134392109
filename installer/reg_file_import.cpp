// Importing the settings' .reg text with regedit, which is started and not waited for.
#include "installer/reg_file_import.h"

#include "installer/install_log.h"
#include "installer/product_registry.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "system/error_text.h"
#include "system/file_ops.h"
#include "system/process.h"

// Hands the settings' .reg text to regedit through a temporary file and reports whether regedit
// could be started, not whether the import succeeded. The steps run in order: write the file,
// start regedit, then mark the file for deletion whether or not the start worked.
void ImportRegFile() {
  const String& text = Settings.regFile;
  if (text.Length() == 0 || !RegistryStepsRun()) return;
  String file = CreateTempFileWithData(text, L"reg");
  if (file.LengthW() == 0) {
    FailureText.AppendW(L"Failed to create the registry merge file: ");
    FailureText.Append(LastErrorTextW());
    FailureText.AppendW(L"\r\n");
    return;
  }
  InstallLog::WriteCStringW(L"Merging registry file...");
  String command = String::FromManyW(L"regedit /s \"", file.TextW(), L"\"", nullptr);
  if (RunProcess(command.TextW(), 0, nullptr, nullptr) == kRunStarted) {
    InstallLog::WriteCStringW(L"OK\r\n");
  } else {
    // Taken before the log is written, since later calls may replace the last error; both reports
    // then show the same text.
    String error = LastErrorTextW();
    InstallLog::WriteManyW(L"FAILED!\r\n", error.TextW(), L"\r\n", nullptr);
    FailureText.AppendW(L"Failed to import the registry merge file: ");
    FailureText.Append(error);
    FailureText.AppendW(L"\r\n");
  }
  DeleteFileWithOptions(file.TextW(), kDeleteAtReboot);
}
