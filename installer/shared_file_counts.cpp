// SharedDLLs reference counts of the shared files a run installed.
#include "installer/shared_file_counts.h"

#include "installer/install_log.h"
#include "system/error_text.h"
#include "system/os_version.h"
#include "system/paths.h"
#include "system/registry_key.h"

namespace {

// Adds one to the registry counter of each listed shared file that the product has not counted
// before. The public loop compares entries with their marks still on, and only the helper that
// writes a counter cuts the mark to get the path. Trouble with the key goes to the caller's
// failure text, trouble with one counter to the install log.
void NoteCountsUnavailable(DWORD error, String& failureText) {
  failureText.AppendManyW(L"Registry error: unable to increment shared file reference counts.\r\nHKLM\\",
                          kSharedDllsKey, L"\r\nCode ", ErrorNumberTextW(int32_t(error)).TextW(), L": ",
                          ErrorTextW(error).TextW(), L"\r\nOS: ", GetOsNameW(0).TextW(), L"\r\n\r\n", nullptr);
}

void CountOnce(RegistryKey& key, const String& entry) {
  String path = SharedFilePath(entry);
  // The counter is named by the path as Windows spells it, so a '|' path counts under its
  // UTF-16 form.
  String name;
  NarrowPathToWide(path, name, 0);
  int32_t count = key.ReadIntW(name.TextW(), 0, 0);
  // The addition is done unsigned, so a stored 0x7FFFFFFF becomes 0x80000000 without signed
  // overflow.
  if (!key.WriteDwordW(name.TextW(), DWORD(count) + 1, 0)) {
    String line = String::FromManyW(L"Failed to increment reference count of shared file \"", name.TextW(), L"\" : ",
                                    LastErrorTextW().TextW(), L"\r\n", nullptr);
    InstallLog::WriteW(line);
  }
}

}  // namespace

String SharedFilePath(const String& entry) {
  String path = entry;
  // The order matters: from "a.dll", 0xA9, ' ', '^' all three go, but from "a.dll", ' ', 0xA9 only
  // the last, which leaves the space.
  if (path.EndsWithCharA('^')) path.RemoveLastA(1);
  if (path.EndsWithCharA(' ')) path.RemoveLastA(1);
  if (path.EndsWithCharA('\xA9')) path.RemoveLastA(1);
  return path;
}

void IncrementSharedFileCounts(PtrVector<String>& list, String& sharedFiles, String& failureText) {
  if (list.count == 0) return;
  RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kSharedDllsKey, kRegOpenOnly, kRegAccessReadWrite) == kRegOpenFailed) {
    NoteCountsUnavailable(GetLastError(), failureText);
    return;
  }
  for (int i = 0; i < list.count; ++i) {
    const String& entry = list.At(i);
    // The quotes make the search match whole entries; without them "C:\a.dll" would be found
    // inside "C:\a.dll.bak".
    String quoted = String::FromManyA("\"", entry.TextA(), "\"", nullptr);
    if (sharedFiles.ContainsNoCaseA(quoted.TextA())) continue;
    CountOnce(key, entry);
    if (sharedFiles.Length() > 0) sharedFiles.AppendCharA(';');
    sharedFiles.Append(quoted);
  }
  key.Close();
}
