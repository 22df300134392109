// The pruning of PendingFileRenameOperations against the paths a run installed or deleted.
#include "installer/pending_operations.h"

#include "core/ptr_vector.h"
#include "installer/install_log.h"
#include "installer/run_state.h"
#include "system/file_ops.h"
#include "system/registry_key.h"

namespace {

// Prunes the registry list in which Windows keeps moves and deletions for the next boot, stored as
// pairs of source and destination. RemovePendingFileOperations reads the list, lets KeepPair judge
// each pair against the caller's set, and writes back the survivors in their old order. Set keys
// and list paths must both be lower-case, or the lookups miss.
constexpr wchar_t kSessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr wchar_t kPendingValue[] = L"PendingFileRenameOperations";

bool DeleteToRecycleBin(const String& path) { return DeleteFileWithOptions(path.TextW(), kDeleteToRecycleBin); }

PendingSourceDeleter sourceDeleter = DeleteToRecycleBin;

// Without "\??\", a destination's "!" replace mark and any other leading '\', '?' or '!'.
String ComparablePath(const String& path) {
  String s(path);
  s.TrimStartCharsW(L"\\?!");
  s.MakeLowerW();
  return s;
}

String WithoutObjectPrefix(const String& path) {
  String s(path);
  s.RemovePrefixW(L"\\??\\");
  return s;
}

bool Logging() { return !UninstallMode; }

// True when the pair stays in the list.
bool KeepPair(const String& source, const String& destination, HashTable<bool, String>& paths) {
  // A filled destination means a move; an empty one asks Windows to delete the source.
  if (destination.LengthW() > 0) {
    String target = ComparablePath(destination);
    // Only presence in the set counts; the stored bool is not looked at.
    if (paths.FindValue(target) == nullptr) return true;
    if (Logging()) InstallLog::PrintfW(L"File \"%s\" was removed from the list of pending moves.\r\n", target.TextW());
    sourceDeleter(WithoutObjectPrefix(source));
    return false;
  }
  String doomed = ComparablePath(source);
  // A pair with both names empty falls through and is dropped without a log line.
  if (doomed.LengthW() > 0 && paths.FindValue(doomed) == nullptr) return true;
  if (Logging() && doomed.LengthW() > 0) {
    InstallLog::PrintfW(L"File \"%s\" was removed from the list of pending deletions.\r\n", doomed.TextW());
  }
  return false;
}

}  // namespace

void SetPendingSourceDeleter(PendingSourceDeleter deleter) {
  sourceDeleter = deleter != nullptr ? deleter : DeleteToRecycleBin;
}

void RemovePendingFileOperations(HashTable<bool, String>& paths) {
  RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kSessionManager, kRegOpenOnly, kRegAccessReadWrite) == kRegOpenFailed) return;
  PtrVector<String> items;
  if (!key.ReadMultiStringW(kPendingValue, items, 0) || items.count == 0) return;
  if (Logging()) InstallLog::WriteA("\r\n");
  // An odd list gets an empty destination, so its last source counts as a deletion and At(i + 1)
  // stays in range.
  if (items.count % 2 != 0) items.AppendDefault();
  PtrVector<String> kept;
  for (int i = 0; i < items.count; i += 2) {
    if (!KeepPair(items.At(i), items.At(i + 1), paths)) continue;
    kept.Add(items.At(i));
    kept.Add(items.At(i + 1));
  }
  if (kept.count != items.count) key.WriteMultiStringW(kPendingValue, kept, 0);
}

String PendingSetKey(const String& pathW) {
  String lower(pathW);
  lower.MakeLowerW();
  return lower;
}
