// The functions of shell32 and shlwapi that the program calls, bound from the system folder at first use.
#pragma once
#include "core/platform.h"

#include <shellapi.h>
#include <shlobj.h>

// Static imports of shell32 and shlwapi would have the loader find them, and what they
// import (shlwapi's shcore.dll under Wine), by its search before the program restricts it:
// a planted shcore.dll beside the installer was loaded. Bound here instead, after the
// restriction, from the system folder. A missing function fails with last error 120.

// PathCanonicalizeW; FALSE when unbound.
BOOL ShellPathCanonicalizeW(wchar_t* out, const wchar_t* path);
// PathIsRootW; FALSE when unbound.
BOOL ShellPathIsRootW(const wchar_t* path);
// SHFileOperationW; ERROR_CALL_NOT_IMPLEMENTED when unbound.
int ShellFileOperationW(SHFILEOPSTRUCTW* operation);
// ShellExecuteW; a null instance (no success) when unbound.
HINSTANCE ShellExecuteBoundW(HWND window, const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                             const wchar_t* folder, int show);
// SHBrowseForFolderW; null (none chosen) when unbound.
PIDLIST_ABSOLUTE ShellBrowseForFolderW(BROWSEINFOW* info);
// SHGetPathFromIDListW; FALSE when unbound.
BOOL ShellGetPathFromIdListW(PCIDLIST_ABSOLUTE item, wchar_t* path);
// SHGetSpecialFolderLocation; E_NOTIMPL when unbound.
HRESULT ShellGetSpecialFolderLocation(HWND owner, int folder, PIDLIST_ABSOLUTE* item);
// SHGetMalloc; E_NOTIMPL when unbound.
HRESULT ShellGetMalloc(IMalloc** allocator);
// ShellExecuteA; a null instance (no success) when unbound.
HINSTANCE ShellExecuteBoundA(HWND window, const char* verb, const char* file, const char* parameters,
                             const char* folder, int show);
