// Font resources and the Fonts registry values.
#include "installer/font_registration.h"

#include "system/os_version.h"
#include "system/registry_key.h"

#include <wingdi.h>

namespace {

// Loads and unloads fonts in the running system, and separately writes and deletes their values in
// the machine-wide Fonts key. Neither pair calls the other, so a caller that wants both effects
// makes both calls.
const wchar_t* FontsKeyPath() {
  return IsWindowsNT() ? L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                       : L"Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
}

}  // namespace

bool AddFontResourceChecked(const wchar_t* fontFile) { return AddFontResourceW(fontFile) > 0; }

bool RemoveFontResourceChecked(const wchar_t* fontFile) { return RemoveFontResourceW(fontFile) != FALSE; }

bool RegisterFontFile(const wchar_t* valueName, const wchar_t* fileName) {
  RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, FontsKeyPath(), 0, kRegAccessReadWrite) == kRegOpenFailed) return false;
  return key.WriteStringW(valueName, fileName, 0);
}

bool UnregisterFontFile(const wchar_t* valueName) {
  RegistryKey key;
  // kRegOpenOnly keeps a removal from creating the key, and a missing key counts as success
  // because it holds no value to delete.
  if (key.Open(HKEY_LOCAL_MACHINE, FontsKeyPath(), kRegOpenOnly, kRegAccessDelete) == kRegOpenFailed)
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  int result = key.DeleteValueW(valueName);
  return result == kRegDeleted || result == kRegNotFound;
}
