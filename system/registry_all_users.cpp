// Registry operations repeated in every user's hive under HKEY_USERS.
#include "system/registry_key.h"

namespace {

// The operations repeat one registry change under each listed user's SID in HKEY_USERS. Key
// creation, value writing and value deletion run as callbacks of ForEachUserHive and gather their
// outcome in FirstFailure, while DeleteKeyForAllUsers walks the SIDs itself with full paths. A
// failure for one user does not stop the others, and changes already made are not undone.
constexpr wchar_t kProfileList[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// Calls visit (hive key, SID) for every user hive that opens; false when there are no users.
template <typename Visit> bool ForEachUserHive(int wow64Bits, REGSAM access, Visit visit) {
  List<String> sids;
  if (!ListUserSids(sids)) return false;
  Enumerator<String> walk;
  for (walk.Start(sids); walk.MoveNext();) {
    RegistryKey hive;
    // The profile list also names users whose hive is not loaded, so a failed open is expected and
    // skipped. The mask matters because CreateKeyForAllUsers passes its whole options value here.
    if (hive.Open(HKEY_USERS, walk.current->TextW(), kRegOpenOnly | (wow64Bits & kRegWow64Bits), access) ==
        kRegOpenFailed) {
      continue;
    }
    // The callback may move hive on to a subkey; each round has its own RegistryKey, so the next
    // user starts from the hive root again.
    visit(hive, *walk.current);
  }
  return true;
}

// Keeps the first failure's Windows error for the caller.
struct FirstFailure {
  bool failed = false;
  DWORD error = 0;
  void Note(bool ok) {
    if (ok || failed) return;
    failed = true;
    // Note must directly follow the registry call it judges, before another call can change the
    // last error.
    error = GetLastError();
  }
  bool Result(bool visited) const {
    // Set again because work for later users may have overwritten it.
    if (failed) SetLastError(error);
    return visited && !failed;
  }
};

}  // namespace

bool ListUserSids(Collection<String>& sids) {
  sids.Clear();
  RegistryKey profiles;
  if (profiles.Open(HKEY_LOCAL_MACHINE, kProfileList, kRegOpenOnly, kRegAccessRead) != kRegOpenFailed) {
    // Once the profile list opens, its count decides; HKEY_USERS is read only when that key does
    // not open.
    return profiles.EnumSubkeyNamesW(sids) > 0;
  }
  RegistryKey users;
  List<String> names;
  if (users.Open(HKEY_USERS, L"", kRegOpenOnly, kRegAccessRead) == kRegOpenFailed || users.EnumSubkeyNamesW(names) == 0) {
    return false;
  }
  Enumerator<String> walk;
  for (walk.Start(names); walk.MoveNext();) {
    const String& name = *walk.current;
    // .DEFAULT is the system account's hive, and a name such as S-1-5-21-1-2-3-1001_Classes is the
    // class registrations of a user already listed by the plain SID.
    if (name.EqualsW(L".DEFAULT") || name.EndsWithW(L"_Classes")) continue;
    sids.Add(name);
  }
  return true;
}

bool CreateKeyForAllUsers(const wchar_t* subkey, int options) {
  FirstFailure failure;
  int creation = options & (kRegWow64Bits | kRegGrantEveryone);
  bool visited = ForEachUserHive(options, kRegAccessReadWrite, [&](RegistryKey& hive, const String&) {
    failure.Note(hive.OpenSubkeyW(subkey, creation, kRegAccessRead) != kRegOpenFailed);
  });
  return failure.Result(visited);
}

bool WriteValueForAllUsers(const wchar_t* subkey, const wchar_t* name, DWORD type, const void* data, int size,
                           int wow64Bits, int options) {
  FirstFailure failure;
  bool visited = ForEachUserHive(wow64Bits, kRegAccessReadWrite, [&](RegistryKey& hive, const String&) {
    // Opening moves hive to the subkey, so the value is written there; when opening fails, the
    // write is not tried.
    bool ok = hive.OpenSubkeyW(subkey, wow64Bits & kRegWow64Bits, kRegAccessReadWrite) != kRegOpenFailed &&
              hive.WriteRawW(name, type, data, size, options);
    failure.Note(ok);
  });
  return failure.Result(visited);
}

bool DeleteValueForAllUsers(const wchar_t* subkey, const wchar_t* name, int options, int wow64Bits) {
  FirstFailure failure;
  bool visited = ForEachUserHive(wow64Bits, kRegAccessDelete, [&](RegistryKey& hive, const String&) {
    int bits = wow64Bits & kRegWow64Bits;
    {
      // This key lives only in the inner block, so it is gone before the subkey itself may be
      // deleted below.
      RegistryKey key;
      // A subkey that does not open counts as nothing to delete: no failure is noted and the
      // clean-up is skipped for this user.
      if (key.Open(hive.Handle(), subkey, kRegOpenOnly | bits, kRegAccessReadWrite) == kRegOpenFailed) return;
      int result = key.DeleteValueW(name);
      failure.Note(result == kRegDeleted || result == kRegNotFound);
    }
    if ((options & kRegDeleteEmptiedKey) == 0) return;
    String parent, leaf;
    // Software\App\Settings splits into the parent Software\App, opened first, and the leaf
    // Settings; a name without a backslash is deleted straight from the hive. The result of this
    // clean-up is not noted.
    if (!String(subkey).SplitAtLastCharW(L'\\', parent, leaf)) {
      hive.DeleteSubkeyW(subkey, kRegDeleteOnlyEmpty, bits);
    } else if (hive.OpenSubkeyW(parent.TextW(), kRegOpenOnly | bits, kRegAccessDelete) != kRegOpenFailed) {
      hive.DeleteSubkeyW(leaf.TextW(), kRegDeleteOnlyEmpty, bits);
    }
  });
  return failure.Result(visited);
}

bool DeleteKeyForAllUsers(const wchar_t* path, int options, int wow64Bits) {
  List<String> sids;
  if (!ListUserSids(sids)) return false;
  bool ok = true;
  Enumerator<String> walk;
  for (walk.Start(sids); walk.MoveNext();) {
    String userPath = *walk.current;
    userPath.AppendW(L"\\", path);
    // The path starts with the SID, as in SID\Software\App, so no hive is opened first; a failure
    // is remembered and the loop goes on.
    if (RegistryKey::DeleteKeyPathAt(HKEY_USERS, userPath.TextW(), options, wow64Bits) == kRegDeleteFailed) ok = false;
  }
  return ok;
}
