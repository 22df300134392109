// Environment variables and their expansion, the Windows and temporary folders, WOW64 file-system redirection.
#include "system/environment.h"

#include "system/directories.h"
#include "system/kernel32_functions.h"

namespace {

// Wraps the Windows calls for environment text and folders so that their differing length
// conventions end here and callers get a String or a plain failure. The temporary folder is chosen
// by FindTempDirectory and ChooseTempDirectory, and GetTempDirectory keeps the first answer in the
// two statics below. The redirection functions are looked up at run time and work as a pair: the
// value saved by the first goes back through the second, on the same thread.
constexpr int kMaxExpandedUnits = 32000;   // terminator included
constexpr DWORD kMaxVariableUnits = 65536;  // the value must be shorter

constinit String tempDirectory;
constinit bool tempDirectoryFound = false;

using Wow64DisableFunction = BOOL(WINAPI*)(void**);
using Wow64RevertFunction = BOOL(WINAPI*)(void*);

void RemoveTrailingBackslash(String& path) {
  int units = path.LengthW();
  if (units > 0 && path.CharAtW(units - 1) == L'\\') path.RemoveLastW(1);
}

}  // namespace

bool ExpandEnvironmentW(String& text) {
  String expanded;
  wchar_t* buffer = expanded.SetLengthExactW(kMaxExpandedUnits);
  DWORD n = ExpandEnvironmentStringsW(text.TextW(), buffer, kMaxExpandedUnits);
  // The count includes the terminator, and a count above the buffer size is the size needed, with
  // no usable result. For "abc" it is 4, and the next line keeps 3 units.
  if (n == 0 || n > static_cast<DWORD>(kMaxExpandedUnits)) return false;
  expanded.KeepRangeW(0, static_cast<int>(n) - 1);
  text.Take(expanded);
  return true;
}

bool GetEnvironmentVariableW(const wchar_t* name, String& out) {
  out.Free();
  // The value may change between the size query and the read: a bounded retry.
  for (int attempt = 0; attempt < 3; ++attempt) {
    DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
    // This size includes the terminator: 0 means missing and 1 means empty.
    if (needed <= 1 || needed > kMaxVariableUnits) return false;
    wchar_t* buffer = out.SetLengthExactW(static_cast<int>(needed));
    DWORD n = ::GetEnvironmentVariableW(name, buffer, needed);
    // A successful read excludes the terminator, so "abc" gives needed 4 and n 3. If n is not
    // below needed, the value has grown meanwhile and the loop asks for its size again.
    if (n > 0 && n < needed) {
      out.KeepRangeW(0, static_cast<int>(n));
      return true;
    }
    out.Free();
    if (n == 0) return false;
  }
  return false;
}

String GetWindowsDirectoryPathW() {
  wchar_t path[MAX_PATH + 1] = {};
  UINT n = GetWindowsDirectoryW(path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? String(path) : String();
}

String GetWindowsDirectoryPathA() {
  char path[MAX_PATH + 1] = {};
  UINT n = GetWindowsDirectoryA(path, MAX_PATH);
  return n > 0 && n < MAX_PATH ? String(path) : String();
}

String ChooseTempDirectory(const String& tempPath, const String& windowsFolder) {
  String folder(tempPath);
  RemoveTrailingBackslash(folder);
  // The variable behind GetTempPathW may name a folder that does not exist, as Windows does not
  // check it.
  if (folder.Length() > 0 && DirectoryExistsW(folder.TextW())) return folder;
  folder = windowsFolder;
  RemoveTrailingBackslash(folder);
  folder.AppendW(L"\\temp");
  if (DirectoryExistsW(folder.TextW())) return folder;
  // No folder of the drive's root serves instead: any user can make "c:\\temp" first and
  // then read and replace what others put there.
  SetLastError(ERROR_PATH_NOT_FOUND);
  return String();
}

String FindTempDirectory() {
  wchar_t path[MAX_PATH + 2] = {};
  DWORD n = GetTempPathW(MAX_PATH + 1, path);
  // A result above MAX_PATH is the size needed, not a path; it is passed on as empty text, which
  // leads to the Windows folder's choice.
  return ChooseTempDirectory(String(n > 0 && n <= MAX_PATH ? path : L""), GetWindowsDirectoryPathW());
}

String GetTempDirectory() {
  if (!tempDirectoryFound) {
    // An empty result is kept as well: the search is not repeated, and later calls return it
    // without setting the last error.
    tempDirectoryFound = true;
    tempDirectory = FindTempDirectory();
  }
  return tempDirectory;
}

bool DisableWow64Redirection(void** saved) {
  if (saved) *saved = nullptr;
  auto disable = FindKernel32FunctionAs<Wow64DisableFunction>(Kernel32Function::Wow64DisableWow64FsRedirection);
  if (disable == nullptr) return false;
  // A local receives the value because saved may be null, while the Windows function needs a place
  // to write to.
  void* value = nullptr;
  BOOL done = disable(&value);
  if (saved) *saved = value;
  return done != FALSE;
}

// Redirection is a per-thread state, so this must run on the thread that disabled it, with the
// value saved there.
bool RevertWow64Redirection(void* saved) {
  auto revert = FindKernel32FunctionAs<Wow64RevertFunction>(Kernel32Function::Wow64RevertWow64FsRedirection);
  if (revert == nullptr) return false;
  return revert(saved) != FALSE;
}
