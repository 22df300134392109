// Registry readers for other families: the Internet Explorer and Word versions, the Windows release id.
#include "system/registry_key.h"

// Looks up program and system versions in the registry: each function reads from a fixed key
// through RegistryKey and returns false when the key or the value can't be read.
bool GetInternetExplorerVersion(String& out) {
  RegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Internet Explorer", kRegOpenOnly, kRegAccessRead) ==
      kRegOpenFailed) {
    return false;
  }
  RegistryValue value;
  // Internet Explorer 10 and later keep a 9.x number in Version and put the real one in
  // svcVersion, so svcVersion is tried first.
  if (!key.ReadValue("svcVersion", value, 0) && !key.ReadValue("Version", value, 0)) return false;
  value.ToTextA(out);
  return true;
}

namespace {

struct WordYear {
  const char* number;
  const char* year;
};

constexpr WordYear kWordYears[] = {
    {"7", "97"},    {"8", "98"},    {"9", "2000"},  {"10", "XP"},   {"11", "2003"},
    {"12", "2007"}, {"14", "2010"}, {"15", "2013"}, {"16", "2016"},
};

}  // namespace

bool GetWordVersion(String& out, String* year) {
  RegistryKey key;
  if (key.Open(HKEY_CLASSES_ROOT, L"Word.Application\\CurVer\\", kRegOpenOnly, kRegAccessRead) == kRegOpenFailed) {
    return false;
  }
  RegistryValue value;
  if (!key.ReadValue("", value, 0)) return false;
  value.ToTextA(out);
  int dot = out.FindCharBackA('.', out.Length(), 0);
  // The default value is a name such as "Word.Application.16"; cutting through its last dot leaves
  // "16".
  if (dot >= 0) out.RemoveFirstA(dot + 1);
  if (year == nullptr) return true;
  for (const WordYear& row : kWordYears) {
    // A number without a row leaves *year as the caller set it.
    if (out.EqualsA(row.number)) *year = row.year;
  }
  return true;
}

bool GetWindowsReleaseId(String& out, int options) {
  return RegistryKey::ReadStringAt(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion", "ReleaseId",
                                   out, options | kRegOpenOnly);
}
