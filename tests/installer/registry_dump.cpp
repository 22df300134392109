// Snapshots for the uninstall tests: every key and value of the registry, and every file of a drive.
#include "registry_dump.h"

#include <cwctype>

namespace {

// Flattens a registry tree or a folder tree into a sorted map of text, so that a state before and
// a state after can be compared entry by entry. DumpRegistry opens the starting key and DumpKey
// recurses from it, calling DumpValues at each key; SnapshotInto does the same for folders, with
// HashFile standing in for file contents. The map passed by reference is the only shared state,
// and the walks add to it without clearing it. The root and the subkeys are opened with the same
// access mask, which keeps the whole walk in one registry view.
constexpr REGSAM kDumpAccess = KEY_READ | KEY_WOW64_64KEY;

std::wstring Hex(const BYTE* data, DWORD size) {
  static const wchar_t digits[] = L"0123456789abcdef";
  std::wstring text;
  for (DWORD i = 0; i < size; ++i) {
    text += digits[data[i] >> 4];
    text += digits[data[i] & 15];
  }
  return text;
}

// Buffers of the key's own largest sizes: Wine's RegEnumValueW costs time in the size given.
void DumpValues(HKEY key, const std::wstring& label, Snapshot& out) {
  DWORD values = 0, longestName = 0, largestData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &longestName, &largestData,
                       nullptr, nullptr) != ERROR_SUCCESS) {
    out[L"VAL " + label + L"\\#"] = L"<no information>";
    return;
  }
  if (values == 0) return;
  // The reported longest name leaves out its terminating null, so the extra room is needed for the
  // call to succeed. The spare data bytes also keep the buffer non-empty when every value has zero
  // bytes.
  std::vector<wchar_t> name(longestName + 2);
  std::vector<BYTE> data(largestData + 2);
  for (DWORD i = 0;; ++i) {
    // Both lengths are overwritten with the actual sizes by each call, so they must be set back to
    // the full capacity every round.
    DWORD nameLength = DWORD(name.size());
    DWORD size = DWORD(data.size());
    DWORD type = 0;
    LONG status = RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size);
    if (status == ERROR_NO_MORE_ITEMS) return;
    if (status != ERROR_SUCCESS) {
      out[L"VAL " + label + L"\\#" + std::to_wstring(i)] = L"<unreadable>";
      continue;
    }
    // A REG_DWORD of 0x12345678 is stored as "4:78563412": the type number, then the bytes in
    // memory order.
    out[L"VAL " + label + L"\\" + std::wstring(name.data(), nameLength)] =
        std::to_wstring(type) + L":" + Hex(data.data(), size);
  }
}

// Links (CurrentControlSet, Wine's Wow6432Node links) are opened as themselves, never
// followed, so no key is walked twice and no loop is walked at all.
void DumpKey(HKEY key, const std::wstring& label, Snapshot& out, int depth) {
  // The key gets an entry of its own, so creating or deleting a key without values still shows as
  // a difference.
  out[L"KEY " + label] = L"";
  if (depth > 64) {
    out[L"KEY " + label] = L"<too deep>";
    return;
  }
  DumpValues(key, label, out);
  // Key names have at most 255 characters, so 256 holds the longest one with its null.
  std::vector<wchar_t> name(256);
  for (DWORD i = 0;; ++i) {
    DWORD nameLength = DWORD(name.size());
    LONG status = RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr);
    if (status != ERROR_SUCCESS) return;
    std::wstring subName(name.data(), nameLength);
    HKEY sub;
    if (RegOpenKeyExW(key, subName.c_str(), REG_OPTION_OPEN_LINK, kDumpAccess, &sub) != ERROR_SUCCESS) {
      // The key is recorded even though its contents can't be read, so its appearance or removal
      // is still noticed.
      out[L"KEY " + label + L"\\" + subName] = L"<unopened>";
      continue;
    }
    DumpKey(sub, label + L"\\" + subName, out, depth + 1);
    RegCloseKey(sub);
  }
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = wchar_t(towlower(c));
  return text;
}

// A text shorter than the prefix never matches, because substr just returns what there is; an
// empty prefix matches everything.
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

// Each byte is mixed in by xor and then multiplication, wrapping at 64 bits, so the order of bytes
// matters. A file that can't be opened gives 0 with read false; an empty file gives the starting
// constant with read true.
uint64_t HashFile(const std::wstring& path, bool& read) {
  uint64_t hash = 1469598103934665603ull;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  read = file != INVALID_HANDLE_VALUE;
  if (!read) return 0;
  std::vector<BYTE> buffer(1 << 16);
  DWORD got = 0;
  while (ReadFile(file, buffer.data(), DWORD(buffer.size()), &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; ++i) hash = (hash ^ buffer[i]) * 1099511628211ull;
  }
  CloseHandle(file);
  return hash;
}

void SnapshotInto(const std::wstring& folder, const std::vector<std::wstring>& leftOut, Snapshot& out) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    std::wstring name = found.cFileName;
    // Entering either of these would make the recursion run in circles.
    if (name == L"." || name == L"..") continue;
    std::wstring path = folder + L"\\" + name;
    bool skipped = false;
    // Inside this loop "out" is a path from the list, hiding the snapshot of the same name. The
    // whole path has to match, and since a skipped folder isn't entered, nothing below it is
    // recorded either.
    for (const std::wstring& out : leftOut) skipped = skipped || Lower(out) == Lower(path);
    if (skipped) continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      // The trailing backslash gives folders a different key from files, so a file replaced by a
      // folder of the same name shows as one removal and one addition.
      out[path + L"\\"] = L"folder";
      // A link is noted, never entered.
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) SnapshotInto(path, leftOut, out);
      continue;
    }
    // The high half is widened before the shift; high 1 and low 5 give 4294967301.
    uint64_t size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    bool read = false;
    uint64_t hash = HashFile(path, read);
    out[path] = std::to_wstring(size) + L" " + (read ? std::to_wstring(hash) : std::wstring(L"<unread>"));
  } while (FindNextFileW(find, &found));
  FindClose(find);
}

}  // namespace

void DumpRegistry(HKEY root, const std::wstring& subkey, const std::wstring& label, Snapshot& out) {
  HKEY key;
  if (RegOpenKeyExW(root, subkey.empty() ? nullptr : subkey.c_str(), 0, kDumpAccess, &key) != ERROR_SUCCESS) return;
  DumpKey(key, label, out, 0);
  RegCloseKey(key);
}

// HKCU is also reachable as a user's key below HKU, so one change there can appear under both
// labels.
Snapshot DumpWholeRegistry() {
  Snapshot out;
  DumpRegistry(HKEY_LOCAL_MACHINE, L"", L"HKLM", out);
  DumpRegistry(HKEY_CURRENT_USER, L"", L"HKCU", out);
  DumpRegistry(HKEY_USERS, L"", L"HKU", out);
  return out;
}

Snapshot SnapshotFolder(const std::wstring& folder, const std::vector<std::wstring>& leftOut) {
  Snapshot out;
  SnapshotInto(folder, leftOut, out);
  return out;
}

std::vector<std::wstring> SnapshotDifferences(const Snapshot& before, const Snapshot& after,
                                              const std::vector<std::wstring>& expected) {
  // The prefix is compared with the whole map key, including the leading "KEY " or "VAL ", so a
  // registry key and its values need separate prefixes. It isn't tied to a separator: "C:\Foo"
  // also covers "C:\Foobar".
  auto isExpected = [&](const std::wstring& path) {
    for (const std::wstring& prefix : expected) {
      if (StartsWithNoCase(path, prefix)) return true;
    }
    return false;
  };
  std::vector<std::wstring> lines;
  for (const auto& [path, text] : before) {
    if (isExpected(path)) continue;
    auto other = after.find(path);
    if (other == after.end()) lines.push_back(L"- " + path + L" = " + text);
    else if (other->second != text) lines.push_back(L"~ " + path + L" = " + text + L" -> " + other->second);
  }
  for (const auto& [path, text] : after) {
    if (!isExpected(path) && before.find(path) == before.end()) lines.push_back(L"+ " + path + L" = " + text);
  }
  return lines;
}

std::string SnapshotText(const Snapshot& snapshot) {
  std::wstring text;
  for (const auto& [path, value] : snapshot) text += path + L"\t" + value + L"\n";
  // The first call only measures. The length is passed explicitly, so no terminating null is
  // counted or written.
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(size_t(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

Snapshot SnapshotFromText(const std::string& bytes) {
  int size = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), nullptr, 0);
  std::wstring text(size_t(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, bytes.data(), int(bytes.size()), text.data(), size);
  Snapshot out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(L'\n', at);
    if (end == std::wstring::npos) end = text.size();
    std::wstring line = text.substr(at, end - at);
    size_t tab = line.find(L'\t');
    // Only the first tab separates, so a description may contain tabs but a path may not. Lines
    // without a tab are dropped.
    if (tab != std::wstring::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
    at = end + 1;
  }
  return out;
}
