// Registration and unregistration of type libraries through oleaut32, bound on first use.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"
#include "system/dynamic_library.h"

// "oleaut32.dll" from the system folder, loaded when its first entry point is asked for.
class OleAutLibrary : public DynamicLibrary {
public:
  OleAutLibrary() : DynamicLibrary(kLoadFromSystemFolder) {}
  const char* LibraryName() const override { return "oleaut32.dll"; }
};

// These call into the type library's loader, which reads outside data: callers run them
// under the catch-all guard (system/outside_call.h), so that a crash is theirs to report.
// On failure the last error holds the failing HRESULT, or 120 when an entry point of
// oleaut32 is missing.

// LoadTypeLib, then RegisterTypeLib for the library's own path (no help folder).
bool RegisterTypeLibrary(const wchar_t* path);
// LoadTypeLib, GetLibAttr, then UnRegisterTypeLib of the library's GUID, version,
// locale and system kind.
bool UnregisterTypeLibrary(const wchar_t* path);
// The same for an 8-bit path (ANSI, or '|' and UTF-8).
bool RegisterTypeLibraryA(const char* path);
bool UnregisterTypeLibraryA(const char* path);
