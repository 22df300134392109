// The folders Windows keeps for programs, users and the machine, Program Files by bitness, and fixed key paths.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"
#include "system/system_folder.h"

// The shell32 functions, bound by name from the system folder's shell32.dll on first
// use and kept until the process ends. A null slot makes every source that needs it
// give nothing. Tests may empty or replace a slot and restore it.
struct ShellEntryPoints {
  using SHChangeNotifyFn = void(WINAPI*)(LONG, UINT, const void*, const void*);
  using SHGetSpecialFolderPathWFn = BOOL(WINAPI*)(HWND, wchar_t*, int, BOOL);
  using SHGetKnownFolderPathFn = HRESULT(WINAPI*)(const GUID&, DWORD, HANDLE, wchar_t**);

  void* shChangeNotify = nullptr;
  void* shGetSpecialFolderPathA = nullptr;  // bound, never called
  void* shGetSpecialFolderPathW = nullptr;
  void* shGetKnownFolderPath = nullptr;     // Vista and later
};
ShellEntryPoints& GetShellEntryPoints();

// Every folder is UTF-16; an empty String means no source gave one.
// The sources, each empty on any failure.
String GetSpecialFolderPath(int folderId);
String GetKnownFolderPath(const GUID& folderId);
// A value of Explorer's "Shell Folders" key of HKEY_LOCAL_MACHINE (common) or
// HKEY_CURRENT_USER; the key is only opened. One trailing '\' is removed from a text
// longer than three units, so "C:\" keeps it.
String ReadShellFolderValue(const wchar_t* name, bool common);
// The same for a value of HKEY_LOCAL_MACHINE "Software\Microsoft\Windows\CurrentVersion".
String ReadCurrentVersionValue(const wchar_t* name);

// Folder functions: the shell's folder, then the "Shell Folders" value, then a fixed
// fallback; they never give an empty text.
String GetDesktopDir();
String GetCommonDesktopDir();
String GetStartMenuDir();
String GetCommonStartMenuDir();
String GetProgramsDir();
String GetCommonProgramsDir();
String GetStartupDir();
String GetCommonStartupDir();
String GetPersonalDir();
String GetCommonDocumentsDir();
String GetFavoritesDir();
String GetCommonFavoritesDir();
String GetAppDataDir();
String GetCommonAppDataDir();
String GetFontsDir();
// The same three as 8-bit path text (ToNarrowPath, ANSI code page); empty when the
// folder is empty or does not convert.
String GetDesktopDirA();
String GetCommonDesktopDirA();
String GetFontsDirA();
String GetProfileDir();
// The folder that holds the users' profiles: GetProfileDir less its last component;
// empty when there is none.
String GetProfileDirTrimmed();
String GetSystemX86Dir();
// "MediaPath", else the Windows folder's "Media".
String GetMediaDir();
// The first entry of "DevicePath" with its "%SystemRoot%" expanded, else the Windows
// folder's "INF".
String GetDevicePathDir();
// IIS's "PathWWWRoot" (environment expanded), else "c:\Inetpub\wwwroot"; and its parent.
String GetWebRootDir();
String GetWebRootParentDir();
// The upper-case letter of the "BootDir" setup value when it reads "X:...", else 'C'.
char GetBootDriveLetter();

// Bitness selectors: 2 (or 4) the 64-bit folder, 1 the 32-bit folder, 3 the process's own
// view. On 64-bit Windows 4 becomes 2 and 1 becomes 3; on 32-bit Windows all become 3.
constexpr int kBitness64 = 2;
constexpr int kBitness32 = 1;
constexpr int kBitnessOwn = 3;
constexpr int kBitness64Too = 4;
void NormalizeBitnessSelector(int& selector);
String GetProgramFilesDir(int selector);
String GetCommonFilesDir(int selector);

// Fixed key paths.
const wchar_t* GetUninstallKeyPathW();
const char* GetSharedDllsKeyPathA();
const wchar_t* GetSharedDllsKeyPathW();
// The NT key on Windows NT, the Windows one otherwise.
const char* GetFontsKeyPath();
