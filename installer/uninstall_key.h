// The product's Uninstall registry key: its path, and the writer of every value the uninstaller and Windows read.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

class RegistryKey;
struct UninstallData;

// "Software\Microsoft\Windows\CurrentVersion\Uninstall\" and the key name, below HKLM.
String UninstallKeyPath(const String& keyName);

// What other steps of the run hand to the key.
struct UninstallKeyInputs {
  // The space the installation needs, in bytes.
  uint64_t requiredSpace = 0;
  // The installed fonts as pairs of double-quoted tokens, and the shared-file list (8-bit).
  String productFonts;
  String sharedFiles;
};

// Writes the key and every value in order, product.ico with DisplayIcon, the custom values
// and, in every case, the install folder to the settings' install-folder registry value.
// A key that cannot be created or whose UninstallString does not read back goes to
// FailureText, as does each custom value that cannot be written. A custom value of an
// unknown type is the fatal installer error 200.
void WriteUninstallKey(const UninstallKeyInputs& inputs);

// The parts of it.
// The uninstaller's command line: its path quoted, with "/a " for the quiet form, then
// /u: and the key name quoted.
String UninstallCommand(const String& uninstallerPath, const String& keyName, bool quiet);
// EstimatedSize: whole KiB, deleted when that is 0 or does not fit 32 bits.
void WriteEstimatedSize(RegistryKey& key, uint64_t requiredSpace);
// The background window's look, unless L 0x20000000 deletes nothing and writes nothing.
void WriteLookValues(RegistryKey& key);
// One custom value; false only for a type without a registry form (the caller's fatal
// error). A value behind a registry path appends its deletion record to Registry2Text.
bool WriteCustomUninstallValue(RegistryKey& uninstallKey, const UninstallData& record);
