// Registry paths with a root prefix: opening by path, root parsing, splitting, and the by-path operations.
#include "system/registry_key.h"

#include "core/code_pages.h"
#include "system/registry_roots.h"

namespace {

// The two widths of the String operations the path matching needs.
bool StartsNoCase(const String& s, const char* prefix) { return s.StartsWithNoCaseA(prefix); }
bool StartsNoCase(const String& s, const wchar_t* prefix) { return s.StartsWithNoCaseW(prefix); }
// Length counts bytes: L"\\HKLM" is 10 bytes long but 5 units.
template <typename Unit> int Units(const String& s) { return s.Length() / static_cast<int>(sizeof(Unit)); }
template <typename Unit> Unit UnitAt(const String& s, int index) {
  if constexpr (sizeof(Unit) == 1) return s.CharAtA(index);
  else return s.CharAtW(index);
}
template <typename Unit> void RemoveFirstUnits(String& s, int n) {
  if constexpr (sizeof(Unit) == 1) s.RemoveFirstA(n);
  else s.RemoveFirstW(n);
}
// The null pointer ends the argument list, so a part to be left out must be empty text, such as
// kNone, and not null.
template <typename Unit> String Joined(const Unit* a, const Unit* b, const Unit* c) {
  if constexpr (sizeof(Unit) == 1) return String::FromManyA(a, b, c, nullptr);
  else return String::FromManyW(a, b, c, nullptr);
}
// The pointer leads into the String, so it is good only while that object lives unchanged.
template <typename Unit> const Unit* TextOf(const String& s) {
  if constexpr (sizeof(Unit) == 1) return s.TextA();
  else return s.TextW();
}
template <typename Unit> int TextUnits(const Unit* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

// Root, then what follows it; null root when no form matches.
template <typename Unit> HKEY MatchPathRoot(const String& path, String& rest) {
  constexpr Unit kSlash[] = {'\\', 0};
  constexpr Unit kNone[] = {0};
  // Short names followed by '\' come first. For "\HKLM\Software" the prefix "\HKLM\" has 6 units,
  // and removing them leaves "Software". The '\' at its end keeps a name such as "\HKLMX" from
  // matching.
  for (const RegistryRoot& root : kRegistryRoots) {
    String prefix = Joined<Unit>(kSlash, ShortName<Unit>(root), kSlash);
    if (StartsNoCase(path, TextOf<Unit>(prefix))) {
      rest = path;
      RemoveFirstUnits<Unit>(rest, Units<Unit>(prefix));
      return root.key;
    }
  }
  for (const RegistryRoot& root : kRegistryRoots) {
    String whole = Joined<Unit>(kSlash, ShortName<Unit>(root), kNone);
    // Equal length together with a matching prefix means equal text without regard to case, so
    // only the bare root passes here.
    if (Units<Unit>(path) == Units<Unit>(whole) && StartsNoCase(path, TextOf<Unit>(whole))) {
      rest.Free();
      return root.key;
    }
  }
  for (const RegistryRoot& root : kRegistryRoots) {
    String prefix = Joined<Unit>(kSlash, LongName<Unit>(root), kNone);
    // For "\HKEY_LOCAL_MACHINE\Software" n is 19. The unit at index 19 is the '\' after the name,
    // so 20 units are removed and "Software" remains.
    int n = Units<Unit>(prefix);
    if (!StartsNoCase(path, TextOf<Unit>(prefix))) continue;
    if (Units<Unit>(path) == n) {
      rest.Free();
      return root.key;
    }
    if (UnitAt<Unit>(path, n) == '\\') {
      rest = path;
      RemoveFirstUnits<Unit>(rest, n + 1);
      return root.key;
    }
  }
  return nullptr;
}

// Works on the caller's text in place. Unlike MatchPathRoot it doesn't need the leading '\', which
// is taken off first so that both spellings meet the same comparison.
template <typename Unit> HKEY ParseRoot(String& path) {
  bool hadSlash = UnitAt<Unit>(path, 0) == '\\';
  if (hadSlash) RemoveFirstUnits<Unit>(path, 1);
  for (const RegistryRoot& root : kRegistryRoots) {
    for (const Unit* name : {LongName<Unit>(root), ShortName<Unit>(root)}) {
      int n = TextUnits(name);
      if (!StartsNoCase(path, name)) continue;
      bool atEnd = Units<Unit>(path) == n;
      // The name must end at a '\' or at the end of the text, or "HKCUX" would pass for HKCU. From
      // "HKCU\Console" 5 units are removed, leaving "Console"; from "HKCU" just the 4 of the name.
      if (!atEnd && UnitAt<Unit>(path, n) != '\\') continue;
      RemoveFirstUnits<Unit>(path, atEnd ? n : n + 1);
      return root.key;
    }
  }
  // Puts back the '\' removed above, so that an unknown root leaves the text as it came.
  if (hadSlash) {
    if constexpr (sizeof(Unit) == 1) path.PrependA("\\");
    else path.InsertCharW(L'\\', 0);
  }
  return nullptr;
}

// At the last '\' of 8-bit text; false, both untouched, without one.
bool SplitAtLastBackslashA(const String& text, String& before, String& after) {
  int at = text.FindCharBackA('\\', text.Length(), 0);
  return at >= 0 && text.SplitAtIndexA(at, before, after);
}

}  // namespace

template <typename Unit> int RegistryKey::OpenByPathOf(const Unit* path, int options, REGSAM access) {
  String rest;
  // A null path takes the same way out as an unknown root. For a bare root the rest is empty, and
  // the open then reaches the root itself.
  HKEY root = path != nullptr ? MatchPathRoot<Unit>(String(path), rest) : nullptr;
  if (root == nullptr) {
    SetLastError(ERROR_BAD_PATHNAME);
    return kRegOpenFailed;
  }
  if constexpr (sizeof(Unit) == 1) return OpenA(root, rest.TextA(), options, access);
  else return Open(root, rest.TextW(), options, access);
}

int RegistryKey::OpenByPath(const wchar_t* path, int options, REGSAM access) {
  return OpenByPathOf<wchar_t>(path, options, access);
}
int RegistryKey::OpenByPathA(const char* path, int options, REGSAM access) {
  return OpenByPathOf<char>(path, options, access);
}

HKEY ParseRegistryRootA(String& path) { return ParseRoot<char>(path); }
HKEY ParseRegistryRootW(String& path) { return ParseRoot<wchar_t>(path); }

HKEY SplitRegistryPathW(const wchar_t* path, String& parent, String& name) {
  String rest(path);
  HKEY root = ParseRegistryRootW(rest);
  if (root == nullptr) return nullptr;
  // Must come before the split, or a path ending in '\' would give an empty name.
  // "HKLM\Software\App\" becomes "Software\App", then parent "Software" and name "App".
  rest.RemoveTrailingCharW(L'\\');
  if (!rest.SplitAtLastCharW(L'\\', parent, name)) {
    // With a single component, as in "HKLM\Software", the key lies directly under the root: the
    // name is "Software" and the parent empty.
    name.Take(rest);
    parent.Free();
  }
  return root;
}

int RegistryKey::DeleteKeyByPathW(const wchar_t* path, int options, int wow64Bits) {
  String parent, name;
  HKEY root = SplitRegistryPathW(path, parent, name);
  // An unknown root gets kRegBadPath, which callers can tell from the kRegNotFound of a missing
  // key.
  if (root == nullptr) {
    SetLastError(ERROR_BAD_PATHNAME);
    return kRegBadPath;
  }
  return DeleteSubkeyAt(root, parent.TextW(), name.TextW(), options, wow64Bits);
}

int DeleteKeyByPathA(const char* path, int options, int wow64Bits) {
  String wide;
  // Null becomes empty text, which matches no root and so ends as kRegBadPath.
  MultiByteToUtf16(path != nullptr ? path : "", kMeasureLength, wide, kAnsiCodePage);
  return RegistryKey::DeleteKeyByPathW(wide.TextW(), options, wow64Bits);
}

int DeleteValueByPathA(const char* pathAndName) {
  String keyPath, name;
  // The value name is cut off before the root is parsed: "HKCU\Software\App\Version" gives the
  // name "Version", and parsing then shortens the key path to "Software\App".
  if (!SplitAtLastBackslashA(String(pathAndName), keyPath, name)) {
    SetLastError(ERROR_BAD_PATHNAME);
    return kRegBadPath;
  }
  HKEY root = ParseRegistryRootA(keyPath);
  if (root == nullptr) {
    SetLastError(ERROR_BAD_PATHNAME);
    return kRegBadPath;
  }
  RegistryKey key;
  // Opens without creating, so deleting a value under a missing key doesn't leave a new key
  // behind.
  if (key.OpenA(root, keyPath.TextA(), kRegOpenOnly, kRegAccessDelete) == kRegOpenFailed) {
    // Open has stored the Windows error, which separates a missing key from one that can't be
    // opened.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? kRegNotFound : kRegDeleteFailed;
  }
  return key.DeleteValueA(name.TextA());
}

bool WriteRegistryStringByPath(const char* pathAndName, const String& text, int options) {
  String keyPath, name;
  if (!SplitAtLastBackslashA(String(pathAndName), keyPath, name)) {
    SetLastError(ERROR_BAD_PATHNAME);
    return false;
  }
  RegistryKey key;
  // Options 0 creates a missing key. OpenByPathA needs the leading '\', as in
  // "\HKCU\Software\App\Version", while DeleteValueByPathA also takes the path without it.
  if (key.OpenByPathA(keyPath.TextA(), 0, kRegAccessReadWrite) == kRegOpenFailed) return false;
  if ((options & kRegWide) == 0) return key.WriteStringA(name.TextA(), text.TextA(), 0);
  String wideName;
  // The name comes from 8-bit text even when the value is UTF-16, so it is widened for the wide
  // write.
  MultiByteStringToUtf16(name, wideName, kAnsiCodePage);
  return key.WriteStringW(wideName.TextW(), text.TextW(), 0);
}

void ReadRegistryStringByPath(String& out, const char* pathAndName, const String& defaultText, int options) {
  String keyPath, name;
  RegistryKey key;
  // The split must run first, because it fills the key path that the open uses. When both succeed,
  // ReadString supplies the default for an unreadable value; otherwise the branch below does.
  if (SplitAtLastBackslashA(String(pathAndName), keyPath, name) &&
      key.OpenByPathA(keyPath.TextA(), kRegOpenOnly, kRegAccessRead) != kRegOpenFailed) {
    key.ReadString(out, name.TextA(), defaultText, options);
  } else {
    out = defaultText;
  }
}
