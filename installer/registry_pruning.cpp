// Removing the product's own registry key and the parents that it leaves empty.
#include "installer/registry_pruning.h"

#include "installer/product_registry.h"
#include "system/registry_key.h"

namespace {

constexpr int kMaxPrunedKeys = 20;

// The name less its last component (and a trailing '\'); false when nothing is left.
bool DropLastComponent(String& name) {
  name.RemoveTrailingCharW(L'\\');
  int slash = name.FindCharBackW(L'\\', name.LengthW() - 1, 0);
  name.KeepRangeW(0, slash < 0 ? 0 : slash);
  return name.LengthW() > 0;
}

template <typename DeleteKey> void PruneWith(const String& productRegistry, DeleteKey deleteKey) {
  if (productRegistry.LengthW() == 0 || !IsProductRegistryNameValid(productRegistry)) return;
  String name(productRegistry);
  for (int i = 0; i < kMaxPrunedKeys; ++i) {
    String path(L"Software\\", name);
    if (!deleteKey(path, i == 0 ? 0 : kRegDeleteOnlyEmpty)) return;
    if (!DropLastComponent(name)) return;
  }
}

}  // namespace

void PruneEmptyRegistryKeys(const String& name, bool currentUser, REGSAM access) {
  HKEY root = currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  int view = int(access) & kRegWow64Bits;
  PruneWith(name, [root, view](const String& path, int options) {
    return RegistryKey::DeleteKeyPathAt(root, path.TextW(), options, view) == kRegDeleted;
  });
}

void PruneEmptyRegistryKeysForAllUsers(const String& name, REGSAM access) {
  int view = int(access) & kRegWow64Bits;
  PruneWith(name, [view](const String& path, int options) {
    return DeleteKeyForAllUsers(path.TextW(), options, view);
  });
}
