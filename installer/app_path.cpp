// The App Paths entry of the product's program: a new key only, never another registration's.
#include "installer/app_path.h"

#include "core/delimited_records.h"
#include "installer/install_log.h"
#include "installer/product_registry.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "system/error_text.h"
#include "system/file_ops.h"
#include "system/paths.h"
#include "system/registry_key.h"

namespace {

constexpr const wchar_t* kAppPathsKey = L"\\HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

// Writes the value and, when that worked, records its deletion at uninstall.
bool WriteRecordedValue(RegistryKey& key, const String& keyPath, const wchar_t* name, const String& text) {
  // A failed write returns before anything else runs, so the caller reads the last error right
  // after it, and no record is left for a value that was not written.
  if (!key.WriteStringObjectW(name, text, kRegWide)) return false;
  AppendDelimitedRecordW(Registry2Text, kRecordUtf16LE, 0, keyPath.TextW(), name, L"", L"", L"2", nullptr);
  return true;
}

void LogFailure(const wchar_t* before, DWORD error) {
  // Ends the log line that RegisterAppPath opened without a line break.
  InstallLog::WriteManyW(before, ErrorTextW(error).TextW(), L"\r\n", nullptr);
}

}  // namespace

void RegisterAppPath() {
  const String& program = Settings.appPathsProgram;
  if (program.LengthW() == 0 || RemovableInstallDrive || !RegistryStepsRun()) return;
  InstallLog::WriteCStringW(L"Registering exe path...");
  String path = JoinPathW(InstallDirW, program);
  if (!FileExistsW(path.TextW())) {
    InstallLog::WriteManyW(L"FAILED, \"", path.TextW(), L"\" does not exist.\r\n", nullptr);
    return;
  }
  // The key is named after the file alone: for bin\app.exe the path ends in App Paths\app.exe.
  String keyPath(kAppPathsKey, GetFileNameW(path.TextW()));
  RegistryKey key;
  // An existing key fails here, before any record is appended, so uninstall gets no order from
  // this function to remove it.
  if (key.OpenByPath(keyPath.TextW(), kRegFailIfExists, kRegAccessReadWrite) == kRegOpenFailed) {
    // Read at once, since building the message and writing the log may change the last error.
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) {
      InstallLog::WriteCStringW(L"a registration already exists\r\n");
      return;
    }
    String before = String::FromManyW(L"FAILED to create \"", keyPath.TextW(), L"\": ", nullptr);
    LogFailure(before.TextW(), error);
    return;
  }
  String folder = GetDirectoryW(path);
  folder.EnsureTrailingCharW(L'\\');
  // The empty name is the key's default value, the program's full path; Path is tried only if that
  // write succeeded.
  if (!WriteRecordedValue(key, keyPath, L"", path) || !WriteRecordedValue(key, keyPath, L"Path", folder)) {
    LogFailure(L"FAILED to create value: ", GetLastError());
    return;
  }
  InstallLog::WriteCStringW(L"OK\r\n");
  // Reached only with both values written; this record holds the key path alone and follows those
  // of the values.
  AppendDelimitedRecordW(Registry2Text, kRecordUtf16LE, 0, keyPath.TextW(), nullptr);
}
