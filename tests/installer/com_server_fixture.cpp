// A COM server for the registration runs: registering writes its CLSID key, unregistering
// removes it. VQ_COM_FIXTURE makes it fail: "regsvr32" fails only inside regsvr32.exe,
// "always" fails everywhere, "fault" fails inside regsvr32.exe and faults anywhere else.
#include "core/platform.h"

#include <olectl.h>

namespace {

const wchar_t kClsidKey[] = L"Software\\Classes\\CLSID\\{7C3E9A41-5B2D-4F60-8E17-A94B0C6D2E53}";
HINSTANCE Module = nullptr;

bool ModeIs(const wchar_t* mode) {
  // An unset variable gives n = 0, and a value of 32 characters or more gives the size it would
  // need, so only 1 to 31 characters can match a mode.
  wchar_t value[32] = {};
  DWORD n = GetEnvironmentVariableW(L"VQ_COM_FIXTURE", value, 32);
  return n > 0 && n < 32 && lstrcmpiW(value, mode) == 0;
}

bool InRegsvr32() {
  wchar_t path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const wchar_t name[] = L"regsvr32.exe";
  const DWORD length = sizeof(name) / sizeof(name[0]) - 1;
  // Compares the last 11 characters of the path without regard to case; n >= length keeps the
  // pointer inside the buffer.
  return n >= length && lstrcmpiW(path + n - length, name) == 0;
}

bool Refused() {
  if (ModeIs(L"always")) return true;
  // Outside regsvr32.exe "fault" is no refusal, so DllRegisterServer goes on to its own check of
  // that mode.
  if (!InRegsvr32()) return false;
  return ModeIs(L"regsvr32") || ModeIs(L"fault");
}

bool SetDefault(HKEY key, const wchar_t* subkey, const wchar_t* text) {
  HKEY opened;
  if (RegCreateKeyExW(key, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, &opened, nullptr) != ERROR_SUCCESS) return false;
  LONG status = RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                               DWORD(lstrlenW(text) + 1) * sizeof(wchar_t));
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // DllRegisterServer needs this handle for the DLL's own path; a null one would give the host
  // program's.
  if (reason == DLL_PROCESS_ATTACH) Module = instance;
  return TRUE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllRegisterServer() {
  if (Refused()) return E_FAIL;
  // Inside regsvr32.exe Refused has already answered for this mode, so the write to null happens
  // only in other hosts; volatile keeps the compiler from dropping it.
  if (ModeIs(L"fault")) *static_cast<volatile int*>(nullptr) = 1;
  wchar_t path[MAX_PATH + 1] = {};
  GetModuleFileNameW(Module, path, MAX_PATH);
  HKEY classes;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kClsidKey, 0, nullptr, 0, KEY_WRITE, nullptr, &classes, nullptr) != ERROR_SUCCESS)
    return SELFREG_E_CLASS;
  bool written = SetDefault(classes, nullptr, L"Vexamo test server") && SetDefault(classes, L"InprocServer32", path);
  RegCloseKey(classes);
  return written ? S_OK : SELFREG_E_CLASS;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllUnregisterServer() {
  if (Refused()) return E_FAIL;
  LONG status = RegDeleteTreeW(HKEY_LOCAL_MACHINE, kClsidKey);
  // A key that is already gone counts as success, so unregistering twice still gives S_OK.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? S_OK : SELFREG_E_CLASS;
}
