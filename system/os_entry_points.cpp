// The optional system functions that the OS-information family binds by name.
#include "system/os_entry_points.h"

#include "core/cstring.h"
#include "core/entry_points.h"
#include "core/init_order.h"

namespace {

constinit OsEntryPoints entryPoints;
constinit bool entryPointsBound = false;
constinit HMODULE ntdllModule = nullptr;
constinit HMODULE psapiModule = nullptr;

// Only from the system folder: a bare name would be searched for in the program's own
// folder first, which for an installer is often a downloads folder.
HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t path[MAX_PATH + 32];
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  path[n] = L'\\';
  StrCopyNW(path + n + 1, name, 30);
  return LoadLibraryW(path);
}

void BindAll() {
  const EntryPoint kernel32Rows[] = {
      {"GetProductInfo", &entryPoints.getProductInfo, true},
      {"GetNativeSystemInfo", &entryPoints.getNativeSystemInfo, true},
      {"Wow64DisableWow64FsRedirection", &entryPoints.wow64DisableFsRedirection, true},
      {"Wow64RevertWow64FsRedirection", &entryPoints.wow64RevertFsRedirection, true},
      {"GetProcessTimes", &entryPoints.getProcessTimes, true},
      {"SetThreadExecutionState", &entryPoints.setThreadExecutionState, true},
      {"GetModuleFileNameExW", &entryPoints.getModuleFileNameEx, true},
  };
  BindEntryPoints(GetModuleHandleW(L"kernel32.dll"), kernel32Rows, 7);
  if (entryPoints.getModuleFileNameEx == nullptr) {
    psapiModule = LoadSystemLibrary(L"psapi.dll");
    const EntryPoint psapiRows[] = {{"GetModuleFileNameExW", &entryPoints.getModuleFileNameEx, true}};
    BindEntryPoints(psapiModule, psapiRows, 1);
  }
  ntdllModule = LoadSystemLibrary(L"ntdll.dll");
  const EntryPoint ntdllRows[] = {
      {"wine_get_version", &entryPoints.wineGetVersion, true},
      {"RtlGetVersion", &entryPoints.rtlGetVersion, true},
  };
  BindEntryPoints(ntdllModule, ntdllRows, 2);
}

// Binds at start-up and gives the libraries back when the process ends.
struct OsEntryPointsOwner {
  OsEntryPointsOwner() { GetOsEntryPoints(); }
  ~OsEntryPointsOwner() {
    entryPoints = OsEntryPoints();
    if (psapiModule) FreeLibrary(psapiModule);
    if (ntdllModule) FreeLibrary(ntdllModule);
    psapiModule = ntdllModule = nullptr;
  }
};

__attribute__((init_priority(VQ_INIT_CORE))) OsEntryPointsOwner entryPointsOwner;

}  // namespace

OsEntryPoints& GetOsEntryPoints() {
  if (!entryPointsBound) {
    entryPointsBound = true;
    BindAll();
  }
  return entryPoints;
}
