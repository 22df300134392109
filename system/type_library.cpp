// Type-library registration over the lazily bound oleaut32 entry points.
#include "system/type_library.h"

#include "system/error_text.h"
#include "system/paths.h"

#include <oleauto.h>

namespace {

using LoadTypeLibFunction = HRESULT(WINAPI*)(const OLECHAR*, ITypeLib**);
using RegisterTypeLibFunction = HRESULT(WINAPI*)(ITypeLib*, const OLECHAR*, const OLECHAR*);
using UnRegisterTypeLibFunction = HRESULT(WINAPI*)(REFGUID, WORD, WORD, LCID, SYSKIND);

// Registers and unregisters type libraries through oleaut32 functions looked up by name on first
// use. Each operation binds its own function, loads the library from the path, does its work and
// releases what it took. The 8-bit variants convert the path and then run the wide ones. The slots
// are shared by the whole process and keep the addresses found.
OleAutLibrary oleAut;
void* loadTypeLibSlot = nullptr;
void* registerTypeLibSlot = nullptr;
void* unRegisterTypeLibSlot = nullptr;

// Function must match the real signature of the named entry point, because the cast from the
// untyped slot checks nothing.
template <class Function> Function Bound(const char* name, void** slot) {
  if (!oleAut.GetProcLazy(name, slot)) return nullptr;
  return reinterpret_cast<Function>(*slot);
}

bool Missing() {
  SetLastErrorCode(ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}

bool FailWith(HRESULT result) {
  SetLastErrorCode(static_cast<DWORD>(result));
  return false;
}

// The loaded library, or null with the last error set.
ITypeLib* LoadLibraryOf(const wchar_t* path) {
  auto load = Bound<LoadTypeLibFunction>("LoadTypeLib", &loadTypeLibSlot);
  if (load == nullptr) {
    Missing();
    return nullptr;
  }
  ITypeLib* library = nullptr;
  HRESULT result = load(path, &library);
  if (FAILED(result) || library == nullptr) {
    // A success code with no library is turned into E_FAIL, so that the last error does not hold a
    // success value for a failed call.
    FailWith(FAILED(result) ? result : E_FAIL);
    return nullptr;
  }
  // The reference goes to the caller, who must call Release on it.
  return library;
}

template <class Operation> bool WithWidePath(const char* path, Operation operation) {
  String wide;
  if (!NarrowPathToWide(String(path), wide, 0)) return false;
  return operation(wide.TextW());
}

}  // namespace

bool RegisterTypeLibrary(const wchar_t* path) {
  auto registerLibrary = Bound<RegisterTypeLibFunction>("RegisterTypeLib", &registerTypeLibSlot);
  // Checked before the file is loaded, so a missing entry point fails without reading the library
  // at all.
  if (registerLibrary == nullptr) return Missing();
  ITypeLib* library = LoadLibraryOf(path);
  if (library == nullptr) return false;
  HRESULT result = registerLibrary(library, path, nullptr);
  library->Release();
  // FailWith runs after the release, so the last error holds the registration's HRESULT and not
  // something the release left.
  return SUCCEEDED(result) || FailWith(result);
}

bool UnregisterTypeLibrary(const wchar_t* path) {
  auto unregisterLibrary = Bound<UnRegisterTypeLibFunction>("UnRegisterTypeLib", &unRegisterTypeLibSlot);
  if (unregisterLibrary == nullptr) return Missing();
  ITypeLib* library = LoadLibraryOf(path);
  if (library == nullptr) return false;
  TLIBATTR* attributes = nullptr;
  HRESULT result = library->GetLibAttr(&attributes);
  if (FAILED(result) || attributes == nullptr) {
    library->Release();
    return FailWith(FAILED(result) ? result : E_FAIL);
  }
  result = unregisterLibrary(attributes->guid, attributes->wMajorVerNum, attributes->wMinorVerNum, attributes->lcid,
                             attributes->syskind);
  // The attributes belong to the library, so they are given back while it is still held, and after
  // the call above has read the identity from them.
  library->ReleaseTLibAttr(attributes);
  library->Release();
  return SUCCEEDED(result) || FailWith(result);
}

bool RegisterTypeLibraryA(const char* path) { return WithWidePath(path, RegisterTypeLibrary); }

bool UnregisterTypeLibraryA(const char* path) { return WithWidePath(path, UnregisterTypeLibrary); }
