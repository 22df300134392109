// The folder chains: shell folder id, then Explorer's "Shell Folders" values, then fixed fallbacks.
#include "system/shell_folders.h"

#include "core/code_pages.h"
#include "core/text_search.h"
#include "system/directories.h"
#include "system/dynamic_library.h"
#include "system/environment.h"
#include "system/os_version.h"
#include "system/paths.h"
#include "system/registry_key.h"

#include <knownfolders.h>
#include <shlobj.h>

namespace {

// Resolves the standard Windows folders by asking sources in turn until one gives a text; an empty
// String means "try the next". Most getters describe their sources in a FolderChain, and Chain
// asks shell32, then the registry, then a fallback. Fallbacks often call another getter, so a
// common folder can end at the user's folder and that one at a path below the Windows folder.
// Program Files and Common Files follow their own sequences, chosen by a normalized bitness
// selector. The shell32 slots are process-wide and bound on first use.
constinit ShellEntryPoints entryPoints;
constinit bool entryPointsBound = false;
// Kept until the process ends: the slots bound from it stay set.
constinit HMODULE shellModule = nullptr;

const wchar_t kShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t kCurrentVersionKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion";

// The registry texts lose one trailing '\' unless that would shorten a drive root.
String ReadFolderValue(HKEY root, const wchar_t* subkey, const wchar_t* name) {
  String text;
  if (!RegistryKey::ReadStringAtW(root, subkey, name, text, kRegWide | kRegOpenOnly)) return String();
  if (text.LengthW() > 3) text.RemoveTrailingCharW(L'\\');
  return text;
}

String InWindowsFolder(const wchar_t* name) { return JoinPathW(GetWindowsDirectoryPathW(), String(name)); }

// Cuts the text after its last '\' and then that '\'.
String RemoveLevel(String text) {
  int separator = text.FindCharBackW(L'\\', text.LengthW(), 0);
  // A text without '\' comes back unchanged, and "C:\A" becomes "C:" with no '\' left.
  if (separator >= 0) text.TruncateAtW(separator);
  return text;
}

// The first source that gives a text.
struct FolderChain {
  int folderId;                 // 0: none
  const wchar_t* shellValue;    // null: none
  bool common;
};

String FromShell(const FolderChain& chain) {
  String folder;
  if (chain.folderId != 0) folder = GetSpecialFolderPath(chain.folderId);
  // The registry is asked when the chain has no folder id or the shell gave nothing; a null
  // shellValue skips it.
  if (folder.Length() == 0 && chain.shellValue != nullptr) folder = ReadShellFolderValue(chain.shellValue, chain.common);
  return folder;
}

// The fallback is passed as a callable, so its own lookups run just when both sources are empty.
template <typename Fallback> String Chain(const FolderChain& chain, Fallback fallback) {
  String folder = FromShell(chain);
  return folder.Length() > 0 ? folder : fallback();
}

// The Common Startup value with levels removed stands in for the common menus.
String FromCommonStartup(int levels) {
  String folder = ReadShellFolderValue(L"Common Startup", true);
  // From "C:\Menu\Programs\Startup" one level gives the Programs folder and two levels give
  // "C:\Menu". An empty value stays empty, which sends the caller to its next source.
  for (int i = 0; i < levels && folder.Length() > 0; ++i) folder = RemoveLevel(folder);
  return folder;
}

// Cuts the six units of " (x86)" wherever they stand, so "C:\Program Files (x86)\Common Files"
// becomes "C:\Program Files\Common Files". A text without them is returned as it is.
String WithoutX86(String folder) {
  int at = folder.FindTextW(L" (x86)", 6, 0, 0);
  if (at >= 0) folder.DeleteW(at, 6);
  return folder;
}

}  // namespace

ShellEntryPoints& GetShellEntryPoints() {
  if (!entryPointsBound) {
    // Set before the binding, so a failed load is not repeated, and slots changed later are not
    // bound over again.
    entryPointsBound = true;
    const ProcTableRow rows[] = {
        {"SHChangeNotify", &entryPoints.shChangeNotify, true},
        {"SHGetSpecialFolderPathA", &entryPoints.shGetSpecialFolderPathA, true},
        {"SHGetSpecialFolderPathW", &entryPoints.shGetSpecialFolderPathW, true},
        {"SHGetKnownFolderPath", &entryPoints.shGetKnownFolderPath, true},
        {nullptr, nullptr, false},
    };
    shellModule = LoadLibraryWithFlags("shell32.dll", kLoadFromSystemFolder);
    ResolveProcTable(shellModule, rows);
  }
  return entryPoints;
}

String GetSpecialFolderPath(int folderId) {
  auto call = reinterpret_cast<ShellEntryPoints::SHGetSpecialFolderPathWFn>(GetShellEntryPoints().shGetSpecialFolderPathW);
  if (call == nullptr) return String();
  // The shell function takes no buffer size and expects room for MAX_PATH, 260 units. The last
  // unit is zeroed after the call so that the text surely ends inside the buffer.
  wchar_t buffer[262] = {};
  // The answer is not examined: a failing call leaves the zeroed buffer.
  call(nullptr, buffer, folderId, FALSE);
  buffer[261] = 0;
  return String(buffer);
}

String GetKnownFolderPath(const GUID& folderId) {
  auto call = reinterpret_cast<ShellEntryPoints::SHGetKnownFolderPathFn>(GetShellEntryPoints().shGetKnownFolderPath);
  if (call == nullptr) return String();
  wchar_t* path = nullptr;
  String folder;
  if (call(folderId, 0, nullptr, &path) == S_OK && path != nullptr) folder = String(path);
  // The path is the caller's to release whether or not the call succeeded, and CoTaskMemFree
  // accepts null. It must follow the copy into folder.
  CoTaskMemFree(path);
  return folder;
}

String ReadShellFolderValue(const wchar_t* name, bool common) {
  return ReadFolderValue(common ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER, kShellFoldersKey, name);
}

String ReadCurrentVersionValue(const wchar_t* name) {
  return ReadFolderValue(HKEY_LOCAL_MACHINE, kCurrentVersionKey, name);
}

String GetDesktopDir() {
  return Chain({CSIDL_DESKTOPDIRECTORY, L"Desktop", false}, [] { return InWindowsFolder(L"Desktop"); });
}

// The fallback is the whole chain of the user's desktop, so the last resort here is "Desktop"
// below the Windows folder.
String GetCommonDesktopDir() {
  return Chain({CSIDL_COMMON_DESKTOPDIRECTORY, L"Common Desktop", true}, GetDesktopDir);
}

String GetStartMenuDir() {
  return Chain({CSIDL_STARTMENU, L"Start Menu", false}, [] { return InWindowsFolder(L"Start Menu"); });
}

String GetCommonStartMenuDir() {
  return Chain({CSIDL_COMMON_STARTMENU, L"Common Start Menu", true}, [] {
    // The common Startup folder normally lies two levels below the common Start Menu, so its value
    // can supply this path before the user's own menu is taken.
    String folder = FromCommonStartup(2);
    return folder.Length() > 0 ? folder : GetStartMenuDir();
  });
}

String GetProgramsDir() {
  // The fallback appends to whatever GetStartMenuDir found, and GetStartupDir builds on this
  // result in the same way.
  return Chain({CSIDL_PROGRAMS, L"Programs", false}, [] { return JoinPathW(GetStartMenuDir(), String(L"Programs")); });
}

String GetCommonProgramsDir() {
  return Chain({CSIDL_COMMON_PROGRAMS, L"Common Programs", true}, [] {
    String folder = FromCommonStartup(1);
    return folder.Length() > 0 ? folder : GetProgramsDir();
  });
}

String GetStartupDir() {
  return Chain({CSIDL_STARTUP, L"Startup", false}, [] { return JoinPathW(GetProgramsDir(), String(L"StartUp")); });
}

String GetCommonStartupDir() { return Chain({CSIDL_COMMON_STARTUP, L"Common Startup", true}, GetStartupDir); }

String GetPersonalDir() {
  return Chain({CSIDL_PERSONAL, L"Personal", false}, [] { return String(L"c:\\My Documents"); });
}

String GetCommonDocumentsDir() {
  return Chain({CSIDL_COMMON_DOCUMENTS, L"Common Documents", true}, GetPersonalDir);
}

String GetFavoritesDir() {
  return Chain({CSIDL_FAVORITES, L"Favorites", false}, [] { return InWindowsFolder(L"Favorites"); });
}

String GetCommonFavoritesDir() {
  return Chain({CSIDL_COMMON_FAVORITES, L"Common Favorites", true}, GetFavoritesDir);
}

// With neither source available, application data goes to the Common Files folder in the process's
// own view, as it does for the common form below.
String GetAppDataDir() {
  return Chain({CSIDL_APPDATA, L"AppData", false}, [] { return GetCommonFilesDir(kBitnessOwn); });
}

String GetCommonAppDataDir() {
  return Chain({CSIDL_COMMON_APPDATA, L"Common AppData", true}, [] { return GetCommonFilesDir(kBitnessOwn); });
}

String GetFontsDir() {
  return Chain({CSIDL_FONTS, L"Fonts", false}, [] { return InWindowsFolder(L"Fonts"); });
}

String GetProfileDir() {
  return Chain({CSIDL_PROFILE, nullptr, false}, [] {
    wchar_t user[256] = {};
    DWORD size = 256;
    // size counts units including the terminator. When the call fails the name is emptied, so the
    // path is joined with an empty user part.
    if (!GetUserNameW(user, &size)) user[0] = 0;
    user[255] = 0;
    return JoinPath3W(GetWindowsDirectoryPathW(), String(L"Profiles"), String(user));
  });
}

namespace {

String Narrow(const String& folder) {
  String narrow;
  // A failed conversion drops whatever the output may hold, so callers see either a full path or
  // an empty text.
  if (!ToNarrowPath(folder, narrow, 0)) narrow.SetEmpty();
  return narrow;
}

}  // namespace

String GetDesktopDirA() { return Narrow(GetDesktopDir()); }
String GetCommonDesktopDirA() { return Narrow(GetCommonDesktopDir()); }
String GetFontsDirA() { return Narrow(GetFontsDir()); }

String GetProfileDirTrimmed() {
  String folder = GetProfileDir();
  if (folder.Length() == 0 || !RemoveLastPathComponentW(folder)) return String();
  return folder;
}

String GetSystemX86Dir() { return Chain({CSIDL_SYSTEMX86, nullptr, false}, GetSystemDirectoryPath); }

String GetMediaDir() {
  String folder = ReadCurrentVersionValue(L"MediaPath");
  return folder.Length() > 0 ? folder : InWindowsFolder(L"Media");
}

String GetDevicePathDir() {
  String folder = ReadCurrentVersionValue(L"DevicePath");
  if (folder.Length() == 0) return InWindowsFolder(L"INF");
  // DevicePath is a list separated by ';'. "%SystemRoot%\inf;D:\Drivers" is first cut to
  // "%SystemRoot%\inf" and then becomes "C:\Windows\inf" when the variable reads "C:\Windows".
  folder.TruncateAtCharW(L';');
  String root(L"%SystemRoot%");
  // An unset variable leaves its name in the text, so a result equal to the input counts as no
  // value and folder keeps the placeholder.
  if (ExpandEnvironmentW(root) && root.Length() > 0 && !root.EqualsW(L"%SystemRoot%")) {
    // 12 is the length of "%SystemRoot%" in units. The search ignores case because the registry
    // may spell the name differently; other variables in the entry stay as they are.
    int at = folder.FindTextW(L"%SystemRoot%", 12, 0, kSearchNoCase);
    if (at >= 0) folder.ReplaceRangeW(at, 12, root);
  }
  return folder;
}

String GetWebRootDir() {
  String narrow;
  if (RegistryKey::ReadStringAt(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\INetStp", "PathWWWRoot", narrow,
                                kRegOpenOnly) &&
      narrow.Length() > 0) {
    String folder;
    // The value is read as 8-bit text, so it needs converting first. One that does not convert, or
    // converts to nothing, falls through to the fixed path.
    if (MultiByteStringToUtf16(narrow, folder, kAnsiCodePage) && folder.Length() > 0) {
      ExpandEnvironmentW(folder);
      return folder;
    }
  }
  return String(L"c:\\Inetpub\\wwwroot");
}

String GetWebRootParentDir() { return RemoveLevel(GetWebRootDir()); }

char GetBootDriveLetter() {
  String value;
  RegistryKey::ReadStringAt(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Setup", "BootDir",
                            value, kRegOpenOnly);
  char letter = value.CharAtA(0);
  // The colon is what marks a drive: "d:\" gives 'D', while a text such as "\\server" gives 'C'.
  if (value.CharAtA(1) != ':') return 'C';
  if (letter >= 'a' && letter <= 'z') return static_cast<char>(letter - 'a' + 'A');
  return letter >= 'A' && letter <= 'Z' ? letter : 'C';
}

// Leaves two outcomes, kBitness64 and kBitnessOwn, which is why the callers test for kBitness64
// alone. On 32-bit Windows even a request for the 64-bit folder becomes the process's own view.
void NormalizeBitnessSelector(int& selector) {
  if (!Is64BitWindows()) selector = kBitnessOwn;
  else if (selector == kBitness64Too) selector = kBitness64;
  else if (selector == kBitness32) selector = kBitnessOwn;
}

String GetProgramFilesDir(int selector) {
  NormalizeBitnessSelector(selector);
  String folder;
  if (selector == kBitness64) {
    folder = GetKnownFolderPath(FOLDERID_ProgramFilesX64);
    if (folder.Length() == 0) GetEnvironmentVariableW(L"ProgramW6432", folder);
    // The inner call's kBitness32 is normalized to kBitnessOwn, so it takes the lower branch and
    // the recursion ends after one level. In a 32-bit process that branch normally gives
    // "C:\Program Files (x86)", from which the suffix is cut.
    return folder.Length() > 0 ? folder : WithoutX86(GetProgramFilesDir(kBitness32));
  }
  folder = GetSpecialFolderPath(CSIDL_PROGRAM_FILES);
  if (folder.Length() == 0) folder = GetKnownFolderPath(FOLDERID_ProgramFiles);
  if (folder.Length() == 0) folder = ReadCurrentVersionValue(L"ProgramFilesDir");
  return folder.Length() > 0 ? folder : String(L"c:\\Program Files");
}

String GetCommonFilesDir(int selector) {
  NormalizeBitnessSelector(selector);
  String folder;
  if (selector == kBitness64) {
    folder = GetKnownFolderPath(FOLDERID_ProgramFilesCommonX64);
    if (folder.Length() == 0) GetEnvironmentVariableW(L"CommonProgramW6432", folder);
    return folder.Length() > 0 ? folder : WithoutX86(GetCommonFilesDir(kBitness32));
  }
  folder = GetSpecialFolderPath(CSIDL_PROGRAM_FILES_COMMON);
  if (folder.Length() == 0) folder = GetKnownFolderPath(FOLDERID_ProgramFilesCommon);
  if (folder.Length() == 0) folder = ReadCurrentVersionValue(L"CommonFilesDir");
  // The last resort hangs "Common Files" below the Program Files folder of the same view, which
  // has a fixed path as its own end.
  return folder.Length() > 0 ? folder : JoinPathW(GetProgramFilesDir(kBitnessOwn), String(L"Common Files"));
}

const wchar_t* GetUninstallKeyPathW() { return L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"; }
const char* GetSharedDllsKeyPathA() { return "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"; }
const wchar_t* GetSharedDllsKeyPathW() { return L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs"; }

const char* GetFontsKeyPath() {
  return IsWindowsNT() ? "Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts"
                       : "Software\\Microsoft\\Windows\\CurrentVersion\\Fonts";
}
