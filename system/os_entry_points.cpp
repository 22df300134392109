// The optional system functions that the OS-information family binds by name.
#include "system/os_entry_points.h"

#include "core/init_order.h"
#include "system/dynamic_library.h"

namespace {

// Fills one process-wide table of function addresses from kernel32, psapi and ntdll. The static
// owner's constructor and other callers go through the same accessor, so whichever comes first
// does the binding. These variables are constant-initialised, so a call from an early constructor
// finds them ready.
constinit OsEntryPoints entryPoints;
constinit bool entryPointsBound = false;
constinit HMODULE ntdllModule = nullptr;
constinit HMODULE psapiModule = nullptr;

void BindAll() {
  const ProcTableRow kernel32Rows[] = {
      {"SetThreadExecutionState", &entryPoints.setThreadExecutionState, true},
      {"GetModuleFileNameExW", &entryPoints.getModuleFileNameEx, true},
      {nullptr, nullptr, false},
  };
  ResolveProcTable(GetKernel32Handle(), kernel32Rows);
  // psapi is loaded only when kernel32 lacks the export; otherwise psapiModule stays null.
  if (entryPoints.getModuleFileNameEx == nullptr) {
    psapiModule = LoadLibraryWithFlags("psapi.dll", kLoadFromSystemFolder);
    GetProcFromModule(psapiModule, "GetModuleFileNameExW", &entryPoints.getModuleFileNameEx);
  }
  ntdllModule = LoadLibraryWithFlags("ntdll.dll", kLoadFromSystemFolder);
  const ProcTableRow ntdllRows[] = {
      {"wine_get_version", &entryPoints.wineGetVersion, true},
      {"RtlGetVersion", &entryPoints.rtlGetVersion, true},
      {nullptr, nullptr, false},
  };
  ResolveProcTable(ntdllModule, ntdllRows);
}

// Binds at start-up and gives the libraries back when the process ends.
struct OsEntryPointsOwner {
  OsEntryPointsOwner() { GetOsEntryPoints(); }
  ~OsEntryPointsOwner() {
    // The slots are emptied before the libraries are given back, so none outlives its module. The
    // bound flag stays set: a later call gets the empty table.
    entryPoints = OsEntryPoints();
    FreeModuleHandle(psapiModule);
    FreeModuleHandle(ntdllModule);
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
