// The modules loaded in a process, as the crash report lists them.
#include "net/process_modules.h"

#include <tlhelp32.h>

#include "system/dynamic_library.h"
#include "system/outside_call.h"

namespace {

using CreateSnapshotFn = HANDLE(WINAPI*)(DWORD, DWORD);
using ModuleWalkFn = BOOL(WINAPI*)(HANDLE, tagMODULEENTRY32*);
using EnumModulesFn = BOOL(WINAPI*)(HANDLE, HMODULE*, DWORD, DWORD*);
using ModuleTextFn = DWORD(WINAPI*)(HANDLE, HMODULE, char*, DWORD);
// The record GetModuleInformation fills, declared by hand, so field order and widths must match
// the system's. Three four-byte fields make the 12 bytes checked below, which ties this code to a
// 32-bit build.
struct ModuleInfo {
  void* base;
  DWORD size;
  void* entry;
};
static_assert(sizeof(ModuleInfo) == 12, "MODULEINFO");
using ModuleInfoFn = BOOL(WINAPI*)(HANDLE, HMODULE, ModuleInfo*, DWORD);

// The 8-bit record, whatever UNICODE maps the name to.
static_assert(sizeof(tagMODULEENTRY32) == 548, "MODULEENTRY32");
constexpr DWORD kSnapModules = 8;  // TH32CS_SNAPMODULE
// One less than the 1024-byte buffers in ListWithPsapi, so their last zero is never overwritten.
constexpr DWORD kModuleTextLimit = 1023;
// A process holds far fewer; the bound keeps a wrong answer from sizing the list.
constexpr DWORD kModuleHandleLimit = 65536;

// These pointers lead into the library BindToolhelp loaded and may be called only until that
// library is unloaded.
struct ToolhelpCalls {
  CreateSnapshotFn createSnapshot = nullptr;
  ModuleWalkFn first = nullptr;
  ModuleWalkFn next = nullptr;
};

// All three functions or none: calls is written only once each was found. After a missing one the
// library is unloaded again, so the caller can try another name with the same object.
bool BindToolhelp(DynamicLibrary& library, const char* name, ToolhelpCalls& calls) {
  if (!library.Load(name, kLoadFromSystemFolder)) return false;
  void* create = nullptr;
  void* first = nullptr;
  void* next = nullptr;
  if (!library.GetProc("CreateToolhelp32Snapshot", &create) || !library.GetProc("Module32First", &first) ||
      !library.GetProc("Module32Next", &next)) {
    library.Unload();
    return false;
  }
  calls.createSnapshot = reinterpret_cast<CreateSnapshotFn>(create);
  calls.first = reinterpret_cast<ModuleWalkFn>(first);
  calls.next = reinterpret_cast<ModuleWalkFn>(next);
  return true;
}

ProcessModule* AddModule(PtrVector<ProcessModule>* modules, const char* path, const char* name, uint32_t base,
                         uint32_t size) {
  ProcessModule* module = new ProcessModule();
  module->path = path;
  module->name = name;
  module->base = base;
  module->size = size;
  return modules->AddOwned(module);
}

int WalkSnapshot(const ToolhelpCalls& calls, HANDLE snapshot, PtrVector<ProcessModule>* modules) {
  int listed = 0;
  tagMODULEENTRY32 entry = {};
  // Module32First fails unless dwSize holds the record's size beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = calls.first(snapshot, &entry); more; more = calls.next(snapshot, &entry)) {
    // Both texts get a zero in their last element, so copying them into Strings cannot run past
    // the arrays.
    entry.szExePath[MAX_PATH - 1] = 0;
    entry.szModule[MAX_MODULE_NAME32] = 0;
    AddModule(modules, entry.szExePath, entry.szModule, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry.modBaseAddr)),
              entry.modBaseSize);
    ++listed;
  }
  return listed;
}

bool ListWithToolhelp(PtrVector<ProcessModule>* modules, DWORD processId) {
  DynamicLibrary library;
  ToolhelpCalls calls;
  // The second name is tried only when the first cannot be loaded or lacks one of the functions.
  if (!BindToolhelp(library, "kernel32.dll", calls) && !BindToolhelp(library, "tlhelp32.dll", calls)) return false;
  int listed = 0;
  HANDLE snapshot = calls.createSnapshot(kSnapModules, processId);
  if (snapshot != INVALID_HANDLE_VALUE && snapshot != nullptr) {
    listed = WalkSnapshot(calls, snapshot, modules);
    CloseHandle(snapshot);
  }
  library.Unload();
  // An empty walk and a failed snapshot both give false, which sends GetProcessModules on to
  // psapi.
  return listed > 0;
}

struct PsapiCalls {
  EnumModulesFn enumModules = nullptr;
  ModuleTextFn fileName = nullptr;
  ModuleTextFn baseName = nullptr;
  ModuleInfoFn information = nullptr;
};

// Unlike BindToolhelp, this leaves the library loaded on failure; GetProcessModulesPsapi unloads
// it either way.
bool BindPsapi(const DynamicLibrary& library, PsapiCalls& calls) {
  void* slots[4] = {};
  if (!library.GetProc("EnumProcessModules", &slots[0]) || !library.GetProc("GetModuleFileNameExA", &slots[1]) ||
      !library.GetProc("GetModuleBaseNameA", &slots[2]) || !library.GetProc("GetModuleInformation", &slots[3])) {
    return false;
  }
  calls.enumModules = reinterpret_cast<EnumModulesFn>(slots[0]);
  calls.fileName = reinterpret_cast<ModuleTextFn>(slots[1]);
  calls.baseName = reinterpret_cast<ModuleTextFn>(slots[2]);
  calls.information = reinterpret_cast<ModuleInfoFn>(slots[3]);
  return true;
}

bool ListWithPsapi(const PsapiCalls& calls, PtrVector<ProcessModule>* modules, HANDLE process) {
  DWORD needed = 0;
  // The first call passes no array and only learns the size in bytes: with four-byte handles, 160
  // means 40 modules.
  if (!calls.enumModules(process, nullptr, 0, &needed)) return false;
  DWORD count = needed / sizeof(HMODULE);
  if (count == 0 || count > kModuleHandleLimit) return false;
  HMODULE* handles = new HMODULE[count]();
  DWORD filled = 0;
  bool listed = calls.enumModules(process, handles, count * sizeof(HMODULE), &filled) != 0;
  DWORD got = listed ? filled / sizeof(HMODULE) : 0;
  // filled is the size the whole list needs, not what fitted. If a module was loaded since the
  // first call, 164 gives got = 41 while the array holds 40, so count must bound the loop too.
  for (DWORD i = 0; i < got && i < count; ++i) {
    ModuleInfo info = {};
    char path[kModuleTextLimit + 1] = {};
    char name[kModuleTextLimit + 1] = {};
    // A module whose range cannot be read is left out, as an entry without base and size could not
    // be matched to an address.
    if (!calls.information(process, handles[i], &info, sizeof info)) continue;
    calls.fileName(process, handles[i], path, kModuleTextLimit);
    calls.baseName(process, handles[i], name, kModuleTextLimit);
    AddModule(modules, path, name, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.base)), info.size);
  }
  delete[] handles;
  return got > 0;
}

// The list sorts pointers, so a and b point to pointers. The bases are compared, not subtracted:
// 0xF0000000 - 0x10000 does not fit a positive int and would turn the order round.
int CompareBases(const void* a, const void* b) {
  uint32_t left = (*static_cast<ProcessModule* const*>(a))->base;
  uint32_t right = (*static_cast<ProcessModule* const*>(b))->base;
  return left < right ? -1 : left > right ? 1 : 0;
}

int CompareBasesDescending(const void* a, const void* b) { return CompareBases(b, a); }

}  // namespace

// The sum is made in 64 bits so that a range reaching past 4 GB does not wrap: base 0xFFFF0000
// with size 0x20000 ends at 0x10000FFFF, not 0xFFFF. The size test matters for base 0 and size 0,
// where the subtraction wraps to the largest value and the range would hold everything.
bool ProcessModule::Holds(uint32_t address) const {
  return address >= base && uint64_t(address) <= uint64_t(base) + size - 1 && size > 0;
}

bool GetProcessModulesToolhelp(PtrVector<ProcessModule>* modules, DWORD processId) {
  bool listed = false;
  if (!CallGuarded([&] { listed = ListWithToolhelp(modules, processId); })) return false;
  return listed;
}

bool GetProcessModulesPsapi(PtrVector<ProcessModule>* modules, HANDLE process) {
  DynamicLibrary library;
  if (!library.Load("psapi.dll", kLoadFromSystemFolder)) return false;
  PsapiCalls calls;
  bool listed = false;
  if (BindPsapi(library, calls)) {
    // GetCurrentProcess gives a pseudo handle, which needs no closing.
    HANDLE target = process != nullptr ? process : GetCurrentProcess();
    if (!CallGuarded([&] { listed = ListWithPsapi(calls, modules, target); })) listed = false;
  }
  // Only after the last call through calls, whose pointers lead into this library.
  library.Unload();
  return listed;
}

// The id serves the first way and the handle the second, so both must name the same process.
// Entries already in the list stay.
bool GetProcessModules(PtrVector<ProcessModule>* modules, DWORD processId, HANDLE process) {
  if (GetProcessModulesToolhelp(modules, processId)) return true;
  return GetProcessModulesPsapi(modules, process);
}

void SortProcessModules(PtrVector<ProcessModule>* modules, bool descending) {
  modules->Sort(descending ? CompareBasesDescending : CompareBases);
}
