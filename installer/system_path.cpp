// Adding the installation's folder to the machine's PATH and removing it again.
#include "installer/system_path.h"

#include "core/cstring.h"
#include "installer/install_log.h"
#include "installer/run_state.h"
#include "system/directories.h"
#include "system/paths.h"
#include "system/registry_key.h"

namespace {

constexpr const wchar_t* kEnvironmentKey = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

// The length limits the comparison to the folder's own characters, so what follows it in the path
// is left for the caller to check. The caller also has to make sure that this many characters
// remain after the index.
bool MatchesAt(const String& path, int at, const String& folder) {
  return CompareNoCaseW(path.TextW() + at, folder.TextW(), folder.LengthW()) == 0;
}

bool StartsEntry(const String& path, int at) { return at == 0 || path.TextW()[at - 1] == L';'; }

// The index of the entry "folder;" in the text, or -1.
int FindEntryWithSeparator(const String& path, const String& folder) {
  // One character is kept back for the separator that is read behind the folder. With "C:\A;C:\B"
  // (9 characters) and "C:\A" (4), last is 4; a folder longer than the text makes it negative and
  // the loop never runs.
  int last = path.LengthW() - folder.LengthW() - 1;
  for (int at = 0; at <= last; ++at)
    if (StartsEntry(path, at) && MatchesAt(path, at, folder) && path.TextW()[at + folder.LengthW()] == L';')
      return at;
  return -1;
}

bool EndsWithEntry(const String& path, const String& folder) {
  int at = path.LengthW() - folder.LengthW();
  return at >= 0 && StartsEntry(path, at) && MatchesAt(path, at, folder);
}

String FolderForPath(const String& folder) {
  if (folder.LengthW() == 0) return InstallDirW;
  if (IsAbsolutePathW(folder.TextW())) return folder;
  return JoinPathW(InstallDirW, folder);
}

}  // namespace

bool EditPathText(String& path, const String& folder, bool add) {
  if (folder.LengthW() == 0) return false;
  int found = FindEntryWithSeparator(path, folder);
  if (found >= 0) {
    if (add) return false;
    // The entry goes together with the separator behind it, so its neighbours stay divided by one:
    // "A;B;C" without "B" becomes "A;C". Only the first match is removed per call.
    path.DeleteW(found, folder.LengthW() + 1);
    return true;
  }
  bool atEnd = EndsWithEntry(path, folder);
  if (add) {
    if (atEnd) return false;
    if (path.LengthW() > 0 && !path.EndsWithCharW(L';')) path.AppendCharW(L';');
    path.AppendW(folder.TextW(), folder.LengthW());
    return true;
  }
  if (!atEnd) return false;
  path.DeleteW(path.LengthW() - folder.LengthW(), folder.LengthW());
  // A last entry has no separator behind it, so the one before it is taken instead: "C:\A;C:\B"
  // becomes "C:\A;" and then "C:\A".
  if (path.EndsWithCharW(L';')) path.DeleteW(path.LengthW() - 1, 1);
  return true;
}

void EditSystemPath(bool add, const String& folder) {
  RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kEnvironmentKey, kRegOpenOnly, kRegAccessReadWrite) == kRegOpenFailed) return;
  String path;
  // Leaving here on a failed read matters when adding: going on with an empty text would replace
  // the whole PATH with this one folder.
  if (!key.TryReadStringW(L"Path", path, kRegWide) || path.LengthW() == 0) return;
  String entry = FolderForPath(folder);
  // Only adding asks for an existing folder; removal has to work after the folder is already gone.
  if (add && !DirectoryExistsW(entry.TextW())) {
    InstallLog::WriteManyW(L"Couldn't add \"", entry.TextW(), L"\" to the PATH because it does not exist.\r\n",
                           nullptr);
    return;
  }
  if (EditPathText(path, entry, add)) key.WriteStringObjectW(L"Path", path, kRegWide | kRegAsExpandable);
}
