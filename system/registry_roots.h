// The registry roots by handle, long and short name, shared by the registry sources.
#pragma once
#include "core/platform.h"

struct RegistryRoot {
  HKEY key;
  const char* longName;
  const wchar_t* longNameW;
  const char* shortName;
  const wchar_t* shortNameW;
  // The path text starts with the long name; for the others (HKEY_DYN_DATA) the
  // subkey is appended to the path text that was current.
  bool namesPathText;
};

constexpr int kRegistryRootCount = 6;
// In matching order.
extern const RegistryRoot kRegistryRoots[kRegistryRootCount];

template <typename Unit> const Unit* LongName(const RegistryRoot& root) {
  if constexpr (sizeof(Unit) == 1) return root.longName;
  else return root.longNameW;
}
template <typename Unit> const Unit* ShortName(const RegistryRoot& root) {
  if constexpr (sizeof(Unit) == 1) return root.shortName;
  else return root.shortNameW;
}

// With kRegShowError: the Windows error text of the last error in a "Registry Error"
// box, when there is a text. The last error is kept.
void ShowRegistryError(int options);
