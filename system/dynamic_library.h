// Libraries loaded at run time, their entry tables, module handles and resources by numeric id.
#pragma once
#include <cstdint>

#include "core/entry_points.h"
#include "core/platform.h"

// One row of an entry table {export name, slot, optional}. A table is a static array of
// rows that ends at the first row whose slot is null. Slots are process-wide pointers,
// null until bound, that every caller tests before use. The core's binder is the one
// that fills them, for the core's own tables and for these alike.
using ProcTableRow = EntryPoint;

// Load flags of DynamicLibrary::Load and LoadLibraryWithFlags.
// From the Windows system folder, never from the program's folder or the search path.
constexpr uint32_t kLoadFromSystemFolder = 0x1;
// Keep a module that is already held: the load succeeds at once, names not compared.
constexpr uint32_t kLoadKeepHeld = 0x2;
// As an image resource only (LOAD_LIBRARY_AS_IMAGE_RESOURCE): resources, no code.
constexpr uint32_t kLoadAsImageResource = 0x4;

// Binds every row of the table against module (null slots for a null module or a missing
// export; every row is processed). False when a row that is not optional stays empty,
// with the last error 120 (not implemented); the found slots are filled all the same.
// A null table, or one whose first row has no slot, binds nothing and gives true.
bool ResolveProcTable(HMODULE module, const ProcTableRow* table);
// No out pointer: false, nothing written. Otherwise *out receives the export's address
// (null for a null module or a missing export); true when it is not null.
bool GetProcFromModule(HMODULE module, const char* name, void** out);
// LoadLibraryExA of the name, from the system folder with kLoadFromSystemFolder. Null
// for a null name, and without any load when the system folder cannot be read or the
// path with its terminator does not fit in 1,024 bytes. Where Windows has the search flags
// (AddDllDirectory present), a library from the system folder is loaded with
// LOAD_LIBRARY_SEARCH_SYSTEM32, so that its own dependencies come from there too.
HMODULE LoadLibraryWithFlags(const char* name, uint32_t flags);
// LoadLibraryExA's flags for the load flags: LOAD_LIBRARY_AS_IMAGE_RESOURCE with
// kLoadAsImageResource; LOAD_LIBRARY_SEARCH_SYSTEM32 with kLoadFromSystemFolder when
// searchFlagsKnown (the system understands the search flags).
DWORD LoadLibraryExFlags(uint32_t flags, bool searchFlagsKnown);
// Whether LoadLibraryExW understands the LOAD_LIBRARY_SEARCH_* flags: Windows 8 and later,
// and Windows 7 and Vista with KB2533623, which all export AddDllDirectory.
bool LibrarySearchFlagsKnown();
// The process's library search without the program's own folder and the current folder:
// SetDefaultDllDirectories (LOAD_LIBRARY_SEARCH_SYSTEM32) where kernel32 has it, else
// SetDllDirectoryW (""), which drops only the current folder. Both are bound by name.
// False when neither took effect (the last error tells why).
bool RestrictLibrarySearchToSystemFolder();
// False for null, otherwise FreeLibrary's result.
bool FreeModuleHandle(HMODULE module);

// A library held at run time. Nothing frees the module on destruction: the owner calls
// Unload when it is done (a local holder at the end of its operation, a static owner in
// its own destructor at process end), because slots bound from it stay set until exit.
class DynamicLibrary {
public:
  constexpr DynamicLibrary() = default;
  explicit constexpr DynamicLibrary(uint32_t flags) : flags_(flags) {}
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  virtual ~DynamicLibrary() = default;

  // The file name GetProcLazy loads; the base has none (no lazy loading).
  virtual const char* LibraryName() const;

  // With kLoadKeepHeld and a module held: true at once. Otherwise the held module is
  // unloaded first and the named one loaded, so a failure leaves the holder empty. A
  // library that is not found gives false with the last error 1157.
  bool Load(const char* name, uint32_t flags);
  // FreeLibrary's result; false when nothing was held. The holder is empty afterwards.
  bool Unload();
  // GetProcFromModule on the held module.
  bool GetProc(const char* name, void** out) const;
  // True at once when *slot is already set (the slot is the cache). Otherwise loads
  // LibraryName () with the holder's flags when nothing is held (false, slot left null,
  // when that fails), then GetProc into the slot.
  bool GetProcLazy(const char* name, void** slot);
  // ResolveProcTable on the held module.
  bool ResolveTable(const ProcTableRow* table) const;

  HMODULE Handle() const { return module_; }
  uint32_t Flags() const { return flags_; }

private:
  HMODULE module_ = nullptr;
  uint32_t flags_ = 0;
};

// A library of the system folder known by its file name, loaded at its first GetProcLazy.
// Constant-initialized (constinit), a holder can serve callers that run during the static
// initializers of other files.
class SystemLibrary : public DynamicLibrary {
public:
  explicit constexpr SystemLibrary(const char* name) : DynamicLibrary(kLoadFromSystemFolder), name_(name) {}
  const char* LibraryName() const override { return name_; }

private:
  const char* name_;
};

// The library's export, bound at first use into slot (the slot is the cache); null with the
// last error 120 (not implemented) when the library or the export is missing.
template <class Function> Function BoundEntry(DynamicLibrary& library, const char* name, void** slot) {
  if (library.GetProcLazy(name, slot)) return reinterpret_cast<Function>(*slot);
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return nullptr;
}

// Module handles; none of these loads anything.
HMODULE GetExeModuleHandle();
HMODULE GetModuleHandleByName(const char* name);
HMODULE GetKernel32Handle();
HMODULE GetUser32Handle();
// GetModuleFileNameW's result (characters written); 0 for a null buffer or size <= 0.
int GetModulePath(HMODULE module, wchar_t* buffer, int size);

// Resources by numeric id (MAKEINTRESOURCEA): an id that is a name text gives null
// without a lookup. Type may be numeric or a name.
HRSRC FindResourceById(HMODULE module, const char* id, const char* type);
// The resource's bytes, or null; *size (when given) receives SizeofResource.
const void* LoadResourceData(HMODULE module, const char* id, const char* type, DWORD* size);
// Null for a null handle or when LoadResource fails, else LockResource's result.
const void* LockResourceData(HMODULE module, HRSRC resource);
DWORD GetResourceSize(HMODULE module, HRSRC resource);

// Returns 0: a do-nothing slot for tables of functions.
int ReturnZero();
