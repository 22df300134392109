// The product's registry key and the name rule that keeps it below Software.
#include "installer/product_registry.h"

#include "core/cstring.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "system/error_text.h"
#include "system/registry_key.h"

namespace {

constexpr uint32_t kSkipRegistryOnRemovable = 0x8000;
constexpr REGSAM kAccess64 = 0x2010F;

bool IsBlankRange(const wchar_t* text, int units) {
  for (int i = 0; i < units; ++i)
    if (text[i] != L' ' && text[i] != L'\t' && text[i] != L'\r' && text[i] != L'\n') return false;
  return true;
}

}  // namespace

REGSAM RegistryStepAccess() { return Settings.bitness == 1 ? kAccess64 : kRegAccessReadWrite; }

bool RegistryStepsRun() { return !(RemovableInstallDrive && HasFlagF(kSkipRegistryOnRemovable)); }

bool IsProductRegistryNameValid(const String& name) {
  const wchar_t* text = name.TextW();
  int start = 0;
  for (int i = 0; i <= name.LengthW(); ++i) {
    if (i < name.LengthW() && text[i] != L'\\') continue;
    if (name.LengthW() > 0 && IsBlankRange(text + start, i - start)) return false;
    start = i + 1;
  }
  return true;
}

void WriteProductRegistryKey() {
  const String& name = Settings.productRegistry;
  if (name.LengthW() == 0 || !RegistryStepsRun()) return;
  String subkey(L"Software\\", name);
  // The keys in the users' hives are made by an administrator's run, so each gets the
  // Everyone entry: the product's programs write their settings there as that user.
  bool ok = CreateKeyForAllUsers(subkey.TextW(),
                                 static_cast<int>(RegistryStepAccess() & kRegWow64Bits) | kRegGrantEveryone);
  DWORD error = ok ? 0 : GetLastError();
  RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, subkey.TextW(), 0, RegistryStepAccess()) == kRegOpenFailed) {
    ok = false;
    error = GetLastError();
  }
  if (ok) return;
  FailureText.AppendFormatW(L"Error creating registry keys at \\Software\\%s\r\nCode %d: %s\r\n\r\n", name.TextW(),
                            static_cast<int>(error), ErrorTextW(error).TextW());
}
