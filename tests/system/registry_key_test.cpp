// Tests of RegistryKey under a sandboxed key: paths, open results, the key stack, typed values, deletions, security and views.
#include "system/registry_key.h"

#include <cstring>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "core/list.h"
#include "system/os_version.h"
#include "system/registry_entry_points.h"
#include "tests/support/child_process.h"
#include "tests/system/registry_sandbox.h"

#include <gtest/gtest.h>

namespace {

// Built from text plus length, not from the pointer alone, so characters behind an embedded NUL
// and a kept terminator still show up in comparisons. LengthW counts UTF-16 units, while Length,
// used for the 8-bit form below, counts bytes.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }
std::string Narrow(const String& s) { return std::string(s.TextA(), s.Length()); }
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The raw value as Windows holds it.
struct RawValue {
  // Starts as a non-zero code, so a RawValue that QueryRaw has not filled cannot be mistaken for
  // ERROR_SUCCESS.
  LONG error = -1;
  DWORD type = 0;
  std::vector<BYTE> bytes;
};

// Asks twice: the first call passes no buffer and gets just the type and the size, the second
// fetches the data. A missing value returns early with its error code and no bytes. It goes
// straight to the Windows API, so the tests can check what RegistryKey stored without relying on
// RegistryKey's own reads.
RawValue QueryRaw(HKEY key, const wchar_t* name) {
  RawValue raw;
  DWORD size = 0;
  raw.error = RegQueryValueExW(key, name, nullptr, &raw.type, nullptr, &size);
  if (raw.error != ERROR_SUCCESS) return raw;
  raw.bytes.resize(size);
  raw.error = RegQueryValueExW(key, name, nullptr, &raw.type, raw.bytes.data(), &size);
  // The second call writes back the number of bytes it delivered, and the vector is cut to that so
  // that bytes.size() is the stored size.
  raw.bytes.resize(size);
  return raw;
}

// The size is in bytes and goes through unchanged, which lets tests store texts without a
// terminator or with an odd byte count. ASSERT_EQ needs a void function and leaves only this
// helper when it fails; the calling test goes on with the value unset.
void SetRaw(HKEY key, const wchar_t* name, DWORD type, const void* data, DWORD size) {
  ASSERT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
}

// The enumerator stands before the first item after Start, so MoveNext has to succeed before
// current may be read. An empty list therefore gives an empty vector. The items are copied into
// standard strings so that a whole list can be compared with ==.
std::vector<std::wstring> Items(List<String>& list) {
  std::vector<std::wstring> out;
  Enumerator<String> walk;
  for (walk.Start(list); walk.MoveNext();) out.push_back(Wide(*walk.current));
  return out;
}

std::vector<std::string> ItemsA(List<String>& list) {
  std::vector<std::string> out;
  Enumerator<String> walk;
  for (walk.Start(list); walk.MoveNext();) out.push_back(Narrow(*walk.current));
  return out;
}

// ---- paths ----

struct PathRow {
  const char* path;  // "<box>" stands for the sandbox's subkey below HKCU
  // What OpenByPath and OpenByPathA must return: 1 for an opened key, 0 for a failure.
  int result;
  DWORD lastError;   // for failures
  // The expected PathText, with the root's long name and a closing backslash. It is empty for
  // failures, since each attempt starts with a fresh RegistryKey.
  const char* pathText;
};

// Replaces the first "<box>" only; 5 is the length of that marker. Paths and expected texts both
// pass through here, so a row stays valid whatever name the sandbox got. A pattern without the
// marker, such as "\\HKLM\\Software", comes back unchanged.
std::string Expand(const char* pattern, const RegistrySandbox& box) {
  std::string text = pattern;
  size_t at = text.find("<box>");
  if (at != std::string::npos) text.replace(at, 5, Narrow(box.Subkey()));
  return text;
}

TEST(RegistryPath, OpenByPathMatchesRootsAndRefusesOthers) {
  RegistrySandbox box;
  // The rows fix three rules: a path to open must begin with a backslash, the root name is matched
  // without regard to case, and it must end at a backslash or at the end of the text. So
  // "\\HKCUSoftware" is a bad path although it begins with a known root, while a good root with a
  // missing subkey gives ERROR_FILE_NOT_FOUND.
  const PathRow rows[] = {
      {"\\HKCU\\<box>", 1, 0, "HKEY_CURRENT_USER\\<box>\\"},
      {"\\hkcu\\<box>", 1, 0, "HKEY_CURRENT_USER\\<box>\\"},
      {"\\HKEY_CURRENT_USER\\<box>", 1, 0, "HKEY_CURRENT_USER\\<box>\\"},
      {"\\hkey_current_user\\<box>", 1, 0, "HKEY_CURRENT_USER\\<box>\\"},
      {"\\HKEY_CURRENT_USER", 1, 0, "HKEY_CURRENT_USER\\"},
      {"\\HKCU", 1, 0, "HKEY_CURRENT_USER\\"},
      {"\\HKLM\\Software", 1, 0, "HKEY_LOCAL_MACHINE\\Software\\"},
      {"\\HKEY_LOCAL_MACHINE\\Software", 1, 0, "HKEY_LOCAL_MACHINE\\Software\\"},
      {"\\HKEY_LOCAL_MACHINE", 1, 0, "HKEY_LOCAL_MACHINE\\"},
      {"HKCU\\<box>", 0, ERROR_BAD_PATHNAME, ""},
      {"HKEY_CURRENT_USER\\<box>", 0, ERROR_BAD_PATHNAME, ""},
      {"\\HKEY_CURRENT_USERS\\<box>", 0, ERROR_BAD_PATHNAME, ""},
      {"\\HKEY_LOCAL_MACHINEX", 0, ERROR_BAD_PATHNAME, ""},
      {"\\HKCUSoftware", 0, ERROR_BAD_PATHNAME, ""},
      {"\\HKXX\\Software", 0, ERROR_BAD_PATHNAME, ""},
      {"", 0, ERROR_BAD_PATHNAME, ""},
      {"\\HKCU\\<box>\\Missing", 0, ERROR_FILE_NOT_FOUND, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string path = Expand(rows[i].path, box);
    std::wstring wide(path.begin(), path.end());
    // Form 0 goes through the UTF-16 entry point and form 1 through the 8-bit one; both have to
    // agree on every row.
    for (int form = 0; form < 2; ++form) {
      RegistryKey key;
      // A marker no expected row uses. If a failing call forgot to set the last error, the marker
      // would still be there and the comparison would fail instead of passing on a leftover code.
      SetLastError(0xdeadbeef);
      int result = form == 0 ? key.OpenByPath(wide.c_str(), kRegOpenOnly, kRegAccessRead)
                             : key.OpenByPathA(path.c_str(), kRegOpenOnly, kRegAccessRead);
      // Taken before the first expectation, because calls made in between could change the
      // thread's last error.
      DWORD error = GetLastError();
      EXPECT_EQ(result, rows[i].result) << "row " << i << " form " << form;
      if (result == 0) {
        EXPECT_EQ(error, rows[i].lastError) << "row " << i << " form " << form;
      }
      EXPECT_EQ(Narrow(Wide(key.PathText())), Expand(rows[i].pathText, box)) << "row " << i << " form " << form;
      EXPECT_EQ(key.Handle() != nullptr, result != 0) << "row " << i;
    }
  }
}

struct RootRow {
  const char* path;
  HKEY root;
  const char* rest;
};

// The parser works in place: on a match it returns the root and cuts the root name and its
// backslash from the string, so "\\HKCU\\a\\b" becomes "a\\b". Without a match it returns null and
// leaves the text as it was, leading backslash included. Unlike OpenByPath, it also takes a root
// without the backslash in front.
TEST(RegistryPath, ParseRootTakesEitherNameWithOrWithoutTheBackslash) {
  const RootRow rows[] = {
      {"\\HKCU\\a\\b", HKEY_CURRENT_USER, "a\\b"},
      {"HKCU\\a", HKEY_CURRENT_USER, "a"},
      {"\\HKEY_LOCAL_MACHINE\\Software\\x", HKEY_LOCAL_MACHINE, "Software\\x"},
      {"hkey_classes_root", HKEY_CLASSES_ROOT, ""},
      {"\\hku\\S-1", HKEY_USERS, "S-1"},
      {"HKCC\\", HKEY_CURRENT_CONFIG, ""},
      {"\\HKDD\\x", HKEY_DYN_DATA, "x"},
      {"\\HKCUX\\a", nullptr, "\\HKCUX\\a"},
      {"HKEY_LOCAL_MACHINEX", nullptr, "HKEY_LOCAL_MACHINEX"},
      {"Software\\x", nullptr, "Software\\x"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // A new String for each row and form, because the parser changes its argument.
    String narrow(rows[i].path);
    EXPECT_EQ(ParseRegistryRootA(narrow), rows[i].root) << "row " << i;
    EXPECT_EQ(Narrow(narrow), rows[i].rest) << "row " << i;
    std::string p = rows[i].path;
    String wide(std::wstring(p.begin(), p.end()).c_str());
    EXPECT_EQ(ParseRegistryRootW(wide), rows[i].root) << "row " << i;
    EXPECT_EQ(Narrow(Wide(wide)), rows[i].rest) << "row " << i;
  }
  String parent, name;
  // A closing backslash does not count as an empty last component: the name is "c" and the parent
  // "a\\b". The second call uses the same two strings again, so an empty parent also shows that
  // the old "a\\b" was overwritten.
  EXPECT_EQ(SplitRegistryPathW(L"\\HKCU\\a\\b\\c\\", parent, name), HKEY_CURRENT_USER);
  EXPECT_EQ(Wide(parent), L"a\\b");
  EXPECT_EQ(Wide(name), L"c");
  EXPECT_EQ(SplitRegistryPathW(L"HKLM\\top", parent, name), HKEY_LOCAL_MACHINE);
  EXPECT_EQ(Wide(parent), L"");
  EXPECT_EQ(Wide(name), L"top");
}

// ---- opening and the key stack ----

TEST(RegistryOpen, ResultsTellCreatedFromOpened) {
  // Declared before the key, so it is destroyed after it. The other tests keep the same order.
  RegistrySandbox box;
  RegistryKey key;
  // With options 0 a missing key is created and an existing one is opened, and the result tells
  // which happened. The same call twice therefore gives two different results.
  EXPECT_EQ(key.Open(box.Key(), L"New", 0, kRegAccessReadWrite), kRegCreatedNew);
  EXPECT_EQ(key.Open(box.Key(), L"New", 0, kRegAccessReadWrite), kRegOpenedExisting);
  EXPECT_EQ(key.Open(box.Key(), L"New", kRegOpenOnly, kRegAccessRead), kRegOpenedExisting);

  SetLastError(0xdeadbeef);
  // kRegFailIfExists turns the existing key into a failure, but still creates a key that is
  // missing, as the call for "Other" shows.
  EXPECT_EQ(key.Open(box.Key(), L"New", kRegFailIfExists, kRegAccessReadWrite), kRegOpenFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(key.Open(box.Key(), L"Other", kRegFailIfExists, kRegAccessReadWrite), kRegCreatedNew);

  // A failed open must leave the current key in place. The handle is remembered to prove that the
  // attempt on "Missing" neither replaced nor closed off the key opened before it.
  HKEY before = key.Handle();
  SetLastError(0xdeadbeef);
  EXPECT_EQ(key.Open(box.Key(), L"Missing", kRegOpenOnly, kRegAccessRead), kRegOpenFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(key.Handle(), before);
  EXPECT_FALSE(box.Exists(L"Missing"));

  EXPECT_EQ(key.Open(nullptr, L"x", 0, kRegAccessRead), kRegOpenFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  // With no key open there is nothing to open a subkey of. That is reported as an invalid handle,
  // whereas a null root passed to Open is an invalid parameter.
  RegistryKey none;
  EXPECT_EQ(none.OpenSubkeyW(L"x", 0, kRegAccessRead), kRegOpenFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(RegistryOpen, PathTextFollowsTheKeyStack) {
  RegistrySandbox box;
  std::wstring base = L"HKEY_CURRENT_USER\\" + box.Subkey();
  RegistryKey key;
  // A predefined root starts the path text from its long name. The later subkey opens add one
  // component each, and each successful open puts the previous key on the stack.
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, box.Below(L"A").c_str(), 0, kRegAccessReadWrite), kRegCreatedNew);
  EXPECT_EQ(Wide(key.PathText()), base + L"\\A\\");
  ASSERT_EQ(key.OpenSubkeyW(L"B", 0, kRegAccessReadWrite), kRegCreatedNew);
  EXPECT_EQ(Wide(key.PathText()), base + L"\\A\\B\\");
  EXPECT_EQ(Narrow(key.GetPathTextA()), Narrow(base + L"\\A\\B\\"));
  // A root that is not predefined continues the current path text.
  ASSERT_EQ(key.Open(box.Key(), L"C", 0, kRegAccessReadWrite), kRegCreatedNew);
  // The text is bookkeeping, not a query of the key's real place. "C" was created directly below
  // the sandbox key, yet the text puts it below A\\B because that was the current text when it was
  // opened.
  EXPECT_EQ(Wide(key.PathText()), base + L"\\A\\B\\C\\");
  // Each Close goes back one open, restoring both the earlier handle and its path text. After
  // three of them nothing is left, and one more must leave the handle null.
  key.Close();
  EXPECT_EQ(Wide(key.PathText()), base + L"\\A\\B\\");
  key.Close();
  EXPECT_EQ(Wide(key.PathText()), base + L"\\A\\");
  EXPECT_NE(key.Handle(), nullptr);
  key.Close();
  EXPECT_EQ(Wide(key.PathText()), L"");
  EXPECT_EQ(key.Handle(), nullptr);
  key.Close();
  EXPECT_EQ(key.Handle(), nullptr);

  // Replacing the current key pushes nothing; the caller closes the old handle.
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, box.Below(L"A").c_str(), 0, kRegAccessRead), kRegOpenedExisting);
  // The handle has to be saved before the replacing open, since the object no longer holds it
  // afterwards and could not close it.
  HKEY old = key.Handle();
  ASSERT_EQ(key.Open(HKEY_CURRENT_USER, box.Below(L"R").c_str(), kRegReplaceCurrent, kRegAccessRead), kRegCreatedNew);
  RegCloseKey(old);
  EXPECT_EQ(Wide(key.PathText()), base + L"\\R\\");
  // One Close is enough to empty the object, which proves that the replacing open left no entry
  // for "A" on the stack.
  key.Close();
  EXPECT_EQ(key.Handle(), nullptr);
  EXPECT_EQ(Wide(key.PathText()), L"");
}

TEST(RegistryOpen, WalkOpensEachComponentButTheLast) {
  RegistrySandbox box;
  RegistryKey key;
  // An empty subkey name opens the given root itself. Only failure is ruled out, because the tests
  // that start this way do not care whether the result says created or opened.
  ASSERT_NE(key.Open(box.Key(), L"", kRegOpenOnly, kRegAccessReadWrite), kRegOpenFailed);
  EXPECT_FALSE(key.Walk("\\A"));  // a registry key has no root to go to
  EXPECT_FALSE(key.Walk("A\\B\\value"));  // read mode opens only
  // writeMode decides what Walk and Exchange do. At 0 Walk stops at a missing key and Exchange
  // fills the value from the registry; at 1 Walk creates the missing keys and Exchange stores the
  // value.
  key.writeMode = 1;
  // The last component is taken as a value name and left alone: "A\\B\\value" creates A and A\\B
  // and makes B current, so the Exchange that follows writes "n" into B.
  EXPECT_TRUE(key.Walk("A\\B\\value"));
  EXPECT_TRUE(box.Exists(L"A\\B"));
  EXPECT_FALSE(box.Exists(L"A\\B\\value"));
  RegistryValue value;
  value.SetInt32(7);
  EXPECT_TRUE(key.Exchange("n", value));
  // Goes back to A so that B can be opened anew in read mode. The 7 read there has then come from
  // the registry and not from the value object that was written.
  key.GoUp();
  EXPECT_TRUE(Wide(key.PathText()).ends_with(L"\\A\\"));
  key.writeMode = 0;
  ASSERT_EQ(key.OpenChild("B"), kRegOpenedExisting);
  RegistryValue back;
  EXPECT_TRUE(key.Exchange("n", back));
  EXPECT_EQ(back.integer, 7);
}

TEST(RegistryOpen, SubkeyNamesUpTo255CharactersAreListed) {
  RegistrySandbox box;
  // 255 characters is the longest key name Windows allows, so an enumeration buffer needs room for
  // 256 units with the terminator. One unit less would lose this key.
  std::wstring longName(255, L'k');
  box.CreateClosed(longName);
  box.CreateClosed(L"short");
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", kRegOpenOnly, kRegAccessRead), kRegOpenFailed);
  List<String> names;
  EXPECT_EQ(key.EnumSubkeyNamesW(names), 2);
  // Running out of subkeys is how an enumeration ends normally, so it must leave no error code
  // behind.
  EXPECT_EQ(GetLastError(), 0u);
  std::vector<std::wstring> found = Items(names);
  // Searched for, not compared by position, so the test does not depend on the order in which the
  // names are listed.
  EXPECT_NE(std::find(found.begin(), found.end(), longName), found.end());
  List<String> narrow;
  EXPECT_EQ(key.EnumSubkeyNamesA(narrow), 2);
  EXPECT_EQ(key.CountSubkeys(), 2);
  EXPECT_FALSE(key.IsEmpty());
  EXPECT_TRUE(key.IsSubkeyEmpty(L"short", 0));
  // An absent key does not count as empty. False from IsSubkeyEmpty can therefore mean either that
  // the key has contents or that there is no such key.
  EXPECT_FALSE(key.IsSubkeyEmpty(L"absent", 0));
  EXPECT_TRUE(RegistryKey::KeyExists(box.Key(), L"short", 0));
  EXPECT_FALSE(RegistryKey::KeyExists(box.Key(), L"absent", kRegExistsReadOnly));
  SetLastError(0xdeadbeef);
  // An empty name is refused as a bad argument and does not report on the root itself, although
  // the root exists.
  EXPECT_FALSE(RegistryKey::KeyExists(box.Key(), L"", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// ---- security ----

struct CreateCall {
  bool withAttributes = false;
  bool everyoneOnly = false;  // a DACL of one Everyone entry with every right
};
// Global because RecordingCreate has to fit the signature of RegCreateKeyExW, which has no room
// for a context pointer. A test must clear it before installing the recorder, or entries of an
// earlier run would shift the indexes.
std::vector<CreateCall> createCalls;

// Accepts exactly one form: a DACL that is present, not null, and holds a single allow entry for
// Everyone. A null DACL also lets everybody in, but it is rejected here because it is not the
// entry the code is supposed to build.
bool IsEveryoneFullDacl(const SECURITY_ATTRIBUTES* attributes) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(attributes->lpSecurityDescriptor, &present, &dacl, &defaulted) || !present ||
      dacl == nullptr || dacl->AceCount != 1) {
    return false;
  }
  ACCESS_ALLOWED_ACE* ace = nullptr;
  if (!GetAce(dacl, 0, reinterpret_cast<void**>(&ace)) || ace->Header.AceType != ACCESS_ALLOWED_ACE_TYPE) return false;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  // SidStart is the first part of a SID stored inside the entry, so its address serves as the SID
  // pointer. The mask must have all 32 bits set; a narrower one such as KEY_ALL_ACCESS does not
  // count.
  bool same = EqualSid(&ace->SidStart, everyone) && ace->Mask == 0xFFFFFFFF;
  FreeSid(everyone);
  return same;
}

// Notes what it needs about the attributes while the call is running and then forwards every
// argument, so the key is really created. Keeping two flags instead of the pointer means nothing
// depends on how long the caller's descriptor lives.
LONG WINAPI RecordingCreate(HKEY root, LPCWSTR subkey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                            SECURITY_ATTRIBUTES* attributes, HKEY* key, DWORD* disposition) {
  CreateCall call;
  call.withAttributes = attributes != nullptr;
  call.everyoneOnly = attributes != nullptr && IsEveryoneFullDacl(attributes);
  createCalls.push_back(call);
  return RegCreateKeyExW(root, subkey, reserved, keyClass, options, access, attributes, key, disposition);
}

// True when some entry lets Everyone change the key or its security.
bool EveryoneMayWrite(HKEY key) {
  DWORD size = 0;
  // With no buffer this call is expected to fail and only report the size needed, so its result is
  // ignored and the size is checked below.
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, buffer.data(), &size) != ERROR_SUCCESS) {
    ADD_FAILURE() << "RegGetKeySecurity failed";
    // A descriptor that cannot be read counts as writable, so a caller expecting false fails too
    // and does not pass by accident.
    return true;
  }
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorDacl(buffer.data(), &present, &dacl, &defaulted);
  if (!present || dacl == nullptr) return true;  // no DACL: everyone may do everything
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  // Besides the rights to add, change or delete, this includes WRITE_DAC and WRITE_OWNER, because
  // whoever holds those can grant himself the rest.
  constexpr DWORD kWriteRights = KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_ALL |
                                 GENERIC_WRITE;
  bool mayWrite = false;
  // Looks only at allow entries for Everyone. A deny entry that would cancel one is not weighed,
  // so the answer leans towards true, and rights of other groups do not influence it.
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACCESS_ALLOWED_ACE* ace = nullptr;
    if (GetAce(dacl, i, reinterpret_cast<void**>(&ace)) && ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE &&
        EqualSid(&ace->SidStart, everyone) && (ace->Mask & kWriteRights) != 0) {
      mayWrite = true;
    }
  }
  FreeSid(everyone);
  return mayWrite;
}

TEST(RegistrySecurity, CreatedKeysInheritUnlessEveryoneIsAskedFor) {
  RegistrySandbox box;
  createCalls.clear();
  // The replacement applies to every RegistryKey until it is reset, so it has to be set back to
  // null before later code opens keys.
  SetRegistryCreateFunction(&RecordingCreate);
  {
    RegistryKey key;
    EXPECT_EQ(key.Open(box.Key(), L"Plain", 0, kRegAccessReadWrite), kRegCreatedNew);
    EXPECT_EQ(key.Open(box.Key(), L"Old", kRegNoEveryoneAccess, kRegAccessReadWrite), kRegCreatedNew);
    EXPECT_EQ(key.Open(box.Key(), L"Shared", kRegGrantEveryone, kRegAccessReadWrite), kRegCreatedNew);
  }
  SetRegistryCreateFunction(nullptr);
  // An assertion, not an expectation, because the lines below index the vector. Entries 0, 1 and 2
  // belong to "Plain", "Old" and "Shared" in the order of the opens above.
  ASSERT_EQ(createCalls.size(), 3u);
  EXPECT_FALSE(createCalls[0].withAttributes);
  // kRegNoEveryoneAccess passes no attributes either, so it creates the key in the same way as
  // options 0.
  EXPECT_FALSE(createCalls[1].withAttributes);
  EXPECT_TRUE(createCalls[2].everyoneOnly);

  RegistryKey key;
  ASSERT_EQ(key.Open(box.Key(), L"Plain", kRegOpenOnly, kRegAccessRead), kRegOpenedExisting);
  EXPECT_FALSE(EveryoneMayWrite(key.Handle()));
}

// The DACL a key holds, as RegGetKeySecurity gives it.
std::vector<BYTE> KeyDescriptor(HKEY key) {
  DWORD size = 0;
  RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, nullptr, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || RegGetKeySecurity(key, DACL_SECURITY_INFORMATION, buffer.data(), &size) != ERROR_SUCCESS) {
    buffer.clear();
  }
  return buffer;
}

// A creation that drops the descriptor, as some systems' registries do.
LONG WINAPI CreateDroppingTheDescriptor(HKEY root, LPCWSTR subkey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                        REGSAM access, SECURITY_ATTRIBUTES*, HKEY* key, DWORD* disposition) {
  // Forwards everything but the attributes, which leaves the new key with inherited security. If
  // the grant existed only in the create call, "Shared" would end up without it.
  return RegCreateKeyExW(root, subkey, reserved, keyClass, options, access, nullptr, key, disposition);
}

// The grant is there on the key itself, whatever the creation did with the descriptor;
// a key that was already there keeps its own.
TEST(RegistrySecurity, EveryoneGrantIsOnTheCreatedKey) {
  RegistrySandbox box;
  {
    RegistryKey key;
    // Created before the replacement goes in and with no grant, so that the later open with
    // kRegGrantEveryone meets a key that already exists.
    ASSERT_EQ(key.Open(box.Key(), L"Plain", 0, kRegAccessReadWrite), kRegCreatedNew);
  }
  SetRegistryCreateFunction(&CreateDroppingTheDescriptor);
  RegistryKey key;
  EXPECT_EQ(key.Open(box.Key(), L"Shared", kRegGrantEveryone, kRegAccessReadWrite), kRegCreatedNew);
  EXPECT_EQ(key.Open(box.Key(), L"Plain", kRegGrantEveryone, kRegAccessReadWrite), kRegOpenedExisting);
  SetRegistryCreateFunction(nullptr);
  // Drops the handles from the creation so that the security is read through a newly opened one.
  key.CloseAll();
  ASSERT_EQ(key.Open(box.Key(), L"Shared", kRegOpenOnly, kRegAccessRead), kRegOpenedExisting);
  std::vector<BYTE> applied = KeyDescriptor(key.Handle());
  ASSERT_FALSE(applied.empty());
  // Wraps the descriptor read from the key in the structure that a create call receives, so the
  // same check serves both. It only points into applied, which must stay alive and unchanged until
  // the check is done.
  SECURITY_ATTRIBUTES read = {sizeof read, applied.data(), FALSE};
  EXPECT_TRUE(IsEveryoneFullDacl(&read));
  ASSERT_EQ(key.Open(box.Key(), L"Plain", kRegOpenOnly | kRegReplaceCurrent, kRegAccessRead), kRegOpenedExisting);
  EXPECT_FALSE(EveryoneMayWrite(key.Handle()));
}

// ---- typed values ----

TEST(RegistryValues, TextsGoWithoutTerminatorAndComeBackWithout) {
  RegistrySandbox box;
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", 0, kRegAccessReadWrite), kRegOpenFailed);
  // Six bytes go to RegSetValueExW; Windows, and Wine, count in the terminator that the
  // caller left out when the unit after the data is NUL, so eight are stored.
  ASSERT_TRUE(key.WriteStringW(L"s", L"abc", 0));
  RawValue raw = QueryRaw(box.Key(), L"s");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(raw.bytes.size(), 8u);
  String text;
  // The default differs from the stored text, so getting "abc" proves that the value was read.
  key.ReadStringW(text, L"s", String(L"default"), 0);
  EXPECT_EQ(Wide(text), L"abc");

  // Another program's text with its terminator loses it, unless asked to keep it.
  SetRaw(box.Key(), L"t", REG_SZ, L"abc", 8);
  RegistryValue value;
  ASSERT_TRUE(key.ReadValueW(L"t", value, 0));
  EXPECT_EQ(value.kind, RegistryValue::kKindTextW);
  EXPECT_EQ(Wide(value.text), L"abc");
  // The eight stored bytes are four units. Without the option the NUL is dropped and three remain;
  // with it the length is 4.
  ASSERT_TRUE(key.ReadValueW(L"t", value, kRegKeepTerminator));
  EXPECT_EQ(value.text.LengthW(), 4);
  ASSERT_TRUE(key.ReadValue("t", value, 0));
  EXPECT_EQ(value.kind, RegistryValue::kKindTextA);
  EXPECT_EQ(Narrow(value.text), "abc");

  struct TypeRow {
    int options;
    DWORD type;
    size_t stored;  // text types as UTF-16 with the terminator Windows adds
  };
  // Text types are stored as UTF-16: "xyz" takes three units plus the terminator, 8 bytes. Binary
  // keeps the three 8-bit characters as they are. When both options are given, kRegAsBinary wins.
  const TypeRow types[] = {{0, REG_SZ, 8},
                           {kRegAsExpandable, REG_EXPAND_SZ, 8},
                           {kRegAsBinary, REG_BINARY, 3},
                           {kRegAsBinary | kRegAsExpandable, REG_BINARY, 3}};
  for (size_t i = 0; i < std::size(types); ++i) {
    ASSERT_TRUE(key.WriteStringA("typed", "xyz", types[i].options)) << "row " << i;
    raw = QueryRaw(box.Key(), L"typed");
    EXPECT_EQ(raw.type, types[i].type) << "row " << i;
    EXPECT_EQ(raw.bytes.size(), types[i].stored) << "row " << i;
    String back;
    // A REG_BINARY value is accepted as text too, so the writer's options need not be known when
    // reading.
    key.ReadString(back, "typed", String("none"), 0);
    EXPECT_EQ(Narrow(back), "xyz") << "row " << i;
  }

  // Longer than the first query's buffer.
  std::wstring longText(100, L'q');
  ASSERT_TRUE(key.WriteStringW(L"long", longText.c_str(), 0));
  key.ReadStringW(text, L"long", String(L""), 0);
  EXPECT_EQ(Wide(text), longText);
  // kRegWide makes the call with the 8-bit name deliver UTF-16 text, hence the check through Wide.
  key.ReadString(text, "long", String(""), kRegWide);
  EXPECT_EQ(Wide(text), longText);

  key.ReadString(text, "absent", String("fallback"), 0);
  EXPECT_EQ(Narrow(text), "fallback");
}

// Another program may store an odd number of bytes as UTF-16 text: the byte left over
// is no character, and the text's terminator is a whole unit inside its block.
TEST(RegistryValues, OddSizedTextsLoseTheirDanglingByte) {
  RegistrySandbox box;
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", 0, kRegAccessReadWrite), kRegOpenFailed);
  // Halving the byte count gives the whole units: 65 bytes hold 32, 7 hold three, and 1 holds none
  // and reads as an empty text. Of the 9 bytes, the fourth unit is a real terminator and goes as
  // well, leaving "abc".
  const struct {
    int bytes;
    const wchar_t* text;  // units stored before the dangling byte
    const wchar_t* read;
  } rows[] = {{65, L"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", L"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
              {7, L"abc", L"abc"},
              {9, L"abc\0", L"abc"},
              {1, L"", L""}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    // The source goes on past the stored bytes without a zero unit.
    std::vector<BYTE> data(rows[i].bytes + 8, 'y');
    std::memcpy(data.data(), rows[i].text, (rows[i].bytes / 2) * sizeof(wchar_t));
    SetRaw(box.Key(), L"odd", REG_SZ, data.data(), static_cast<DWORD>(rows[i].bytes));
    ASSERT_EQ(QueryRaw(box.Key(), L"odd").bytes.size(), static_cast<size_t>(rows[i].bytes)) << "row " << i;
    const std::wstring expected = rows[i].read;
    RegistryValue value;
    ASSERT_TRUE(key.ReadValueW(L"odd", value, 0)) << "row " << i;
    // Length counts bytes even for UTF-16 text, so three characters give 6.
    EXPECT_EQ(value.text.Length(), static_cast<int>(expected.size() * 2)) << "row " << i;
    EXPECT_EQ(Wide(value.text), expected) << "row " << i;
    // wcslen runs to the first NUL unit, whatever length the String claims. It matches only if a
    // full zero unit directly follows the text; a single zero byte would let it run on.
    EXPECT_EQ(std::wcslen(value.text.TextW()), expected.size()) << "row " << i;
    ASSERT_TRUE(key.ReadValue("odd", value, kRegWide)) << "row " << i;
    EXPECT_EQ(std::wcslen(value.text.TextW()), expected.size()) << "row " << i;
    String text;
    key.ReadStringW(text, L"odd", String(L"default"), 0);
    EXPECT_EQ(Wide(text), expected) << "row " << i;
    EXPECT_EQ(std::wcslen(text.TextW()), expected.size()) << "row " << i;
  }
}

TEST(RegistryValues, NumbersMustHaveTheirExactSize) {
  RegistrySandbox box;
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", 0, kRegAccessReadWrite), kRegOpenFailed);
  // REG_DWORD is read as a signed 32-bit number, so the highest unsigned value comes back as -1
  // and is formatted that way.
  ASSERT_TRUE(key.WriteDword("d", 0xFFFFFFFF, 0));
  RegistryValue value;
  ASSERT_TRUE(key.ReadValue("d", value, 0));
  EXPECT_EQ(value.kind, RegistryValue::kKindInt32);
  EXPECT_EQ(value.integer, -1);
  String text;
  value.FormatA(text);
  EXPECT_EQ(Narrow(text), "-1");

  ASSERT_TRUE(key.WriteQword("q", 0x123456789ABCDEF0ull, 0));
  RawValue raw = QueryRaw(box.Key(), L"q");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_QWORD));
  ASSERT_TRUE(key.ReadValueW(L"q", value, 0));
  EXPECT_EQ(value.kind, RegistryValue::kKindInt64);
  EXPECT_EQ(static_cast<uint64_t>(value.integer), 0x123456789ABCDEF0ull);

  // The sizes lie just beside the valid ones: 3 and 5 around the 4 bytes of a REG_DWORD, 7 and 9
  // around the 8 of a REG_QWORD. Such values are refused, neither padded nor cut. "other" has a
  // type the reader does not take at all.
  const BYTE bytes[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  SetRaw(box.Key(), L"d3", REG_DWORD, bytes, 3);
  SetRaw(box.Key(), L"d5", REG_DWORD, bytes, 5);
  SetRaw(box.Key(), L"q7", REG_QWORD, bytes, 7);
  SetRaw(box.Key(), L"q9", REG_QWORD, bytes, 9);
  SetRaw(box.Key(), L"other", REG_RESOURCE_LIST, bytes, 9);
  for (const wchar_t* name : {L"d3", L"d5", L"q7", L"q9", L"other"}) {
    EXPECT_FALSE(key.ReadValueW(name, value, 0)) << Narrow(std::wstring(name));
  }

  ASSERT_TRUE(key.WriteBool("b", true));
  ASSERT_TRUE(key.ReadValue("b", value, 0));
  EXPECT_EQ(value.integer, 1);
  ASSERT_TRUE(key.WriteDouble("f", 2.5));
  // A double comes back as text with six decimals.
  key.ReadString(text, "f", String(""), 0);
  EXPECT_EQ(Narrow(text), "2.500000");
}

TEST(RegistryValues, ValuesAboveOneMebibyteAreNotRead) {
  RegistrySandbox box;
  std::vector<BYTE> big(2 * 1024 * 1024, 'x');
  SetRaw(box.Key(), L"big", REG_BINARY, big.data(), static_cast<DWORD>(big.size()));
  // The limit itself is still allowed: a value of exactly kRegMaxValueSize bytes is read in full,
  // and the 2 MiB one is refused. Binary data is used so that no terminator changes the count.
  SetRaw(box.Key(), L"edge", REG_BINARY, big.data(), kRegMaxValueSize);
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", kRegOpenOnly, kRegAccessRead), kRegOpenFailed);
  RegistryValue value;
  EXPECT_FALSE(key.ReadValueW(L"big", value, 0));
  EXPECT_FALSE(key.ReadValue("big", value, 0));
  ASSERT_TRUE(key.ReadValue("edge", value, 0));
  EXPECT_EQ(value.text.Length(), kRegMaxValueSize);
}

TEST(RegistryValues, DeleteAndKeepOptions) {
  RegistrySandbox box;
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", 0, kRegAccessReadWrite), kRegOpenFailed);
  ASSERT_TRUE(key.WriteDword("d", 5, 0));
  // With kRegDeleteEmpty a zero or an empty text means that the value should not exist. With
  // options 0 the same zero is stored as an ordinary number.
  EXPECT_TRUE(key.WriteDword("d", 0, kRegDeleteEmpty));
  EXPECT_FALSE(key.ValueExistsA("d"));
  EXPECT_TRUE(key.WriteDword("d", 0, kRegDeleteEmpty));  // nothing there: still done
  EXPECT_TRUE(key.WriteDwordW(L"d", 0, 0));
  EXPECT_TRUE(key.ValueExistsW(L"d"));

  ASSERT_TRUE(key.WriteStringA("s", "x", 0));
  EXPECT_TRUE(key.WriteStringA("s", "", kRegDeleteEmpty));
  EXPECT_FALSE(key.ValueExistsA("s"));
  // Unlike WriteDword, which reports success when there is nothing to delete, this write returns
  // false in that case.
  EXPECT_FALSE(key.WriteStringA("s", nullptr, kRegDeleteEmpty));  // the delete found nothing

  ASSERT_TRUE(key.WriteStringA("keep", "first", 0));
  // The existing value stays and the call still returns true, so the result does not tell whether
  // anything was written.
  EXPECT_TRUE(key.WriteStringA("keep", "second", kRegKeepExisting));
  String text;
  key.ReadString(text, "keep", String(""), 0);
  EXPECT_EQ(Narrow(text), "first");

  // A value that was given no content has nothing to store, so writing it removes the one already
  // there, even with options 0.
  RegistryValue none;
  ASSERT_TRUE(key.WriteStringA("typed", "x", 0));
  EXPECT_TRUE(key.WriteTypedValueA("typed", none, 0));
  EXPECT_FALSE(key.ValueExistsA("typed"));

  RegistryKey closed;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(closed.WriteStringA("x", "y", 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  RegistryValue value;
  EXPECT_FALSE(closed.ReadValue("x", value, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(RegistryValues, TypedValuesTakeTheirTypeFromTheKind) {
  RegistrySandbox box;
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", 0, kRegAccessReadWrite), kRegOpenFailed);
  struct TypedRow {
    void (*set)(RegistryValue&);
    DWORD type;
    // The stored size for numbers, but for texts the number of characters without the terminator.
    // The check below turns it into UTF-16 bytes: "four" gives (4 + 1) * 2 = 10, and the nine
    // characters of the date give 20.
    int bytes;
  };
  const TypedRow rows[] = {
      {[](RegistryValue& v) { v.SetInt32(-2); }, REG_DWORD, 4},
      {[](RegistryValue& v) { v.SetUInt32(7); }, REG_DWORD, 4},
      {[](RegistryValue& v) { v.SetInt64(1, 2); }, REG_QWORD, 8},
      {[](RegistryValue& v) {
         v.SetInt64(1, 0);
         v.kind = RegistryValue::kKindUInt64;
       },
       REG_QWORD, 8},
      {[](RegistryValue& v) { v.SetTextA("four", 4); }, REG_SZ, 4},
      {[](RegistryValue& v) { v.SetWideString(L"four"); }, REG_SZ, 4},
      {[](RegistryValue& v) {
         // Kind and storage are set by hand here, and they have to agree with the member that is
         // filled, which is when.
         v.kind = RegistryValue::kKindDate;
         v.storage = RegistryValue::kStorageWhen;
         v.when.SetDate(2024, 5, 17);
       },
       REG_SZ, 9},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    RegistryValue value;
    rows[i].set(value);
    // The same value goes through both name forms. The types are compared for both, the size only
    // for the value written through the UTF-16 name.
    ASSERT_TRUE(key.WriteTypedValueA("a", value, 0)) << "row " << i;
    ASSERT_TRUE(key.WriteTypedValueW(L"w", value, 0)) << "row " << i;
    RawValue a = QueryRaw(box.Key(), L"a");
    RawValue w = QueryRaw(box.Key(), L"w");
    EXPECT_EQ(a.type, rows[i].type) << "row " << i;
    EXPECT_EQ(w.type, rows[i].type) << "row " << i;
    bool text = rows[i].type == REG_SZ;
    EXPECT_EQ(static_cast<int>(w.bytes.size()), text ? (rows[i].bytes + 1) * 2 : rows[i].bytes) << "row " << i;
  }
  RegistryValue zero;
  zero.SetInt32(0);
  EXPECT_TRUE(key.WriteTypedValueA("a", zero, kRegDeleteEmpty));
  EXPECT_FALSE(key.ValueExistsA("a"));
}

TEST(RegistryValues, NumberReadsConvertOrGiveTheDefault) {
  RegistrySandbox box;
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", 0, kRegAccessReadWrite), kRegOpenFailed);
  DWORD dword = 0xFFFFFFFFu;
  SetRaw(box.Key(), L"dword", REG_DWORD, &dword, 4);
  // Sizes are in bytes with the terminator: nine characters and a NUL make 20, two and a NUL make
  // 6.
  SetRaw(box.Key(), L"text", REG_SZ, L"size 12.5", 20);
  SetRaw(box.Key(), L"no", REG_SZ, L"No", 6);
  EXPECT_EQ(key.ReadInt("dword", 7, 0), -1);
  // The number is found behind the leading word, and the integer read drops the fraction: "size
  // 12.5" gives 12, while ReadDouble gives 12.5.
  EXPECT_EQ(key.ReadIntW(L"text", 7, 0), 12);
  // A REG_DWORD reads as a signed 32-bit value.
  EXPECT_EQ(key.ReadUInt64("dword", 7, 0), 18446744073709551615ULL);
  EXPECT_EQ(key.ReadDouble("text", 7.0, 0), 12.5);
  // Both boolean reads are given the opposite default, so the results can only come from the
  // values: "No" is false and any non-zero number, here -1, is true.
  EXPECT_FALSE(key.ReadBool("no", true, 0));
  EXPECT_TRUE(key.ReadBool("dword", false, 0));
  EXPECT_EQ(key.ReadInt("missing", 7, 0), 7);
  EXPECT_TRUE(key.ReadBool("missing", true, 0));
  EXPECT_EQ(key.ReadDouble("missing", 2.5, 0), 2.5);
}

TEST(RegistryValues, StringByPathSplitsAtTheLastBackslash) {
  RegistrySandbox box;
  RegistryKey key;
  ASSERT_EQ(key.Open(box.Key(), L"Sub", 0, kRegAccessReadWrite), kRegCreatedNew);
  ASSERT_TRUE(key.WriteStringW(L"Name", L"value", 0));
  key.Close();
  String out;
  // The part before the last backslash names the key and the rest the value. kRegOpenOnly keeps a
  // read from creating a missing key, which the check with RegOpenKeyExW at the end confirms.
  RegistryKey::ReadStringByPathW(out, box.Key(), L"Sub\\Name", String(L"default"), kRegWide | kRegOpenOnly);
  EXPECT_EQ(Wide(out), L"value");
  RegistryKey::ReadStringByPath(out, box.Key(), "Sub\\Name", String("default"), kRegOpenOnly);
  EXPECT_EQ(Narrow(out), "value");
  RegistryKey::ReadStringByPath(out, box.Key(), "Sub\\Other", String("default"), kRegOpenOnly);
  EXPECT_EQ(Narrow(out), "default");
  RegistryKey::ReadStringByPathW(out, box.Key(), L"Missing\\Name", String(L"default"), kRegWide | kRegOpenOnly);
  EXPECT_EQ(Wide(out), L"default");
  HKEY missing = nullptr;
  EXPECT_NE(RegOpenKeyExW(box.Key(), L"Missing", 0, KEY_READ, &missing), ERROR_SUCCESS) << "an open-only read made a key";
}

TEST(RegistryValues, AMissingRequiredValueIsFatal) {
  RegistrySandbox box;
  // The body runs in two processes. In the child this branch makes the required read, which should
  // end the process with the fatal exit code; the return is reached only if it did not.
  if (InChildCase()) {
    RegistryKey key;
    // Opened from the predefined root and not from box.Key(), because only then does the path text
    // begin with HKEY_CURRENT_USER, as the message checked below must show.
    key.Open(HKEY_CURRENT_USER, box.Subkey().c_str(), kRegOpenOnly, kRegAccessRead);
    RegistryValue value;
    key.ReadValue("NeededValue", value, kRegRequired);
    return;
  }
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", kRegOpenOnly, kRegAccessRead), kRegOpenFailed);
  RegistryValue value;
  EXPECT_FALSE(key.ReadValueW(L"NeededValue", value, kRegRequired));  // the UTF-16 read never ends the run
  ChildOutcome r = RunCaseInChild();
  EXPECT_EQ(r.exitCode, kFatalExitCode);
  // A position of 0 means that the message starts with this text. The rest is searched in pieces,
  // since the program's name and the end of the sandbox path vary.
  EXPECT_EQ(r.fatalText.find("The following registry key is required by "), 0u) << r.fatalText;
  EXPECT_NE(r.fatalText.find(", but is invalid or does not exist:\n\nHKEY_CURRENT_USER\\Software\\VexamoTests\\"),
            std::string::npos)
      << r.fatalText;
  EXPECT_NE(r.fatalText.find("\\NeededValue\n\nIf you have tried moving this program to a different computer by "
                             "copying files, this will not work.  This program must be reinstalled."),
            std::string::npos)
      << r.fatalText;
}

// ---- multi-strings ----

TEST(RegistryMultiString, UnicodeItemsAndEmptyItemsSurviveARoundTrip) {
  RegistrySandbox box;
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", 0, kRegAccessReadWrite), kRegOpenFailed);
  // The empty item in the middle is the hard case: in the stored form it looks like the end of the
  // list. The other items bring in characters outside ASCII.
  const std::vector<std::wstring> items = {L"\\??\\C:\\t\\a\u00e9\u4e2d.tmp", L"", L"\\??\\C:\\x", L"\u2603"};
  List<String> list;
  for (const std::wstring& item : items) list.Add(String(item.c_str()));
  ASSERT_TRUE(key.WriteMultiStringW(L"m", list, 0));
  RawValue raw = QueryRaw(box.Key(), L"m");
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_MULTI_SZ));
  // One unit ends the list and each item takes its length plus a NUL. Here that is 1 + 17 + 1 + 9
  // + 2 = 30 units, or 60 bytes.
  size_t units = 1;
  for (const std::wstring& item : items) units += item.size() + 1;
  EXPECT_EQ(raw.bytes.size(), units * 2);
  List<String> back;
  // A read replaces the list; if it appended, "stale" would still be the first item.
  back.Add(String(L"stale"));
  ASSERT_TRUE(key.ReadMultiStringW(L"m", back, 0));
  EXPECT_EQ(Items(back), items);

  // Written by another program, with a final terminator pair.
  SetRaw(box.Key(), L"other", REG_MULTI_SZ, L"a\0\0b\0", 12);
  ASSERT_TRUE(key.ReadMultiStringW(L"other", back, 0));
  EXPECT_EQ(Items(back), (std::vector<std::wstring>{L"a", L"", L"b"}));

  List<String> none;
  // An empty list is stored as zero bytes, without even the closing NUL, and reading it succeeds
  // with no items.
  ASSERT_TRUE(key.WriteMultiStringW(L"empty", none, 0));
  EXPECT_EQ(QueryRaw(box.Key(), L"empty").bytes.size(), 0u);
  ASSERT_TRUE(key.ReadMultiStringW(L"empty", back, 0));
  EXPECT_EQ(back.count, 0);
}

TEST(RegistryMultiString, EightBitItemsRoundTripWithQuotes) {
  RegistrySandbox box;
  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", 0, kRegAccessReadWrite), kRegOpenFailed);
  List<String> list;
  for (const char* item : {"one", "", "two words"}) list.Add(String(item));
  ASSERT_TRUE(key.WriteMultiStringA("m", list, 0));
  List<String> back;
  ASSERT_TRUE(key.ReadMultiString("m", back, 0));
  EXPECT_EQ(ItemsA(back), (std::vector<std::string>{"one", "", "two words"}));

  ASSERT_TRUE(key.WriteMultiStringA("q", list, kRegQuoteItems));
  RawValue raw = QueryRaw(box.Key(), L"q");
  std::wstring stored(reinterpret_cast<const wchar_t*>(raw.bytes.data()), raw.bytes.size() / 2);
  // The length is given because the text contains NULs: 6 units for the quoted "one", 3 for the
  // empty item, 12 for "two words" and 1 to end the list make 22. The quotes are part of the
  // stored data and stay there on reading unless kRegUnquoteItems is given.
  EXPECT_EQ(stored, std::wstring(L"\"one\"\0\"\"\0\"two words\"\0\0", 22));
  ASSERT_TRUE(key.ReadMultiString("q", back, 0));
  EXPECT_EQ(ItemsA(back), (std::vector<std::string>{"\"one\"", "\"\"", "\"two words\""}));
  ASSERT_TRUE(key.ReadMultiString("q", back, kRegUnquoteItems));
  EXPECT_EQ(ItemsA(back), (std::vector<std::string>{"one", "", "two words"}));

  // A missing value returns false, which sets it apart from a stored empty list, and it clears the
  // items left from the previous read.
  EXPECT_FALSE(key.ReadMultiString("absent", back, 0));
  EXPECT_EQ(back.count, 0);
}

// ---- deletions ----

TEST(RegistryDelete, ResultCodes) {
  RegistrySandbox box;
  box.CreateClosed(L"Tree\\A\\B");
  box.CreateClosed(L"Tree\\C");
  SetRaw(box.Key(), L"v", REG_SZ, L"x", 2);
  // box.Create hands over an open handle, which the test has to close itself. The value stored
  // here makes the later tree deletion deal with a key that holds data.
  HKEY b = box.Create(L"Tree\\A\\B");
  SetRaw(b, L"deep", REG_SZ, L"x", 2);
  RegCloseKey(b);
  box.CreateClosed(L"Empty");

  RegistryKey key;
  ASSERT_NE(key.Open(box.Key(), L"", kRegOpenOnly, kRegAccessDelete), kRegOpenFailed);
  EXPECT_EQ(key.DeleteValueW(L"v"), kRegDeleted);
  EXPECT_EQ(key.DeleteValueA("v"), kRegNotFound);

  SetLastError(0xdeadbeef);
  // The refusal has to come before anything is removed, so the innermost key is checked
  // afterwards. With options 0 the same call deletes the whole tree.
  EXPECT_EQ(key.DeleteSubkeyW(L"Tree", kRegDeleteOnlyEmpty, 0), kRegNotEmpty);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(box.Exists(L"Tree\\A\\B"));
  EXPECT_EQ(key.DeleteSubkeyW(L"Empty", kRegDeleteOnlyEmpty, 0), kRegDeleted);
  EXPECT_EQ(key.DeleteSubkeyW(L"Tree", 0, 0), kRegDeleted);
  EXPECT_FALSE(box.Exists(L"Tree"));
  EXPECT_EQ(key.DeleteSubkeyA("Tree", 0, 0), kRegNotFound);
  EXPECT_EQ(key.DeleteSubkeyW(nullptr, 0, 0), kRegBadPath);

  RegistryKey closed;
  // Having no open key counts as not found here, while a null name is a bad path.
  EXPECT_EQ(closed.DeleteSubkeyW(L"x", 0, 0), kRegNotFound);
  EXPECT_EQ(closed.DeleteValueW(L"x"), kRegNotFound);

  // A handle without the right to change values.
  SetRaw(box.Key(), L"locked", REG_SZ, L"x", 2);
  RegistryKey reader;
  // Deleting a value needs KEY_SET_VALUE, and this handle may only query. That gives
  // kRegDeleteFailed, distinct from kRegNotFound, and leaves the reason in the last error.
  ASSERT_NE(reader.Open(box.Key(), L"", kRegOpenOnly, KEY_QUERY_VALUE), kRegOpenFailed);
  EXPECT_EQ(reader.DeleteValueW(L"locked"), kRegDeleteFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST(RegistryDelete, ByPathWithEitherRootForm) {
  RegistrySandbox box;
  std::string sub = Narrow(box.Subkey());
  for (const char* k : {"One", "Two\\Inner", "Three", "Four"}) box.CreateClosed(std::wstring(k, k + strlen(k)));
  SetRaw(box.Key(), L"v", REG_SZ, L"x", 2);

  EXPECT_EQ(RegistryKey::DeleteKeyByPathW((L"\\HKCU\\" + box.Subkey() + L"\\One").c_str(), 0, 0), kRegDeleted);
  EXPECT_EQ(DeleteKeyByPathA(("HKEY_CURRENT_USER\\" + sub + "\\Two").c_str(), 0, 0), kRegDeleted);
  // Not found is the expected result: the call before it already deleted "Two" with everything
  // below, and this one names the same key with a backslash in front.
  EXPECT_EQ(DeleteKeyByPathA(("\\HKEY_CURRENT_USER\\" + sub + "\\Two").c_str(), 0, 0), kRegNotFound);
  SetLastError(0xdeadbeef);
  EXPECT_EQ(RegistryKey::DeleteKeyByPathW(L"\\HKXX\\Software\\x", 0, 0), kRegBadPath);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));
  EXPECT_EQ(RegistryKey::DeleteKeyPathAt(HKEY_CURRENT_USER, (box.Subkey() + L"\\Three").c_str(), 0, 0), kRegDeleted);
  // Takes the parent path and the child's name separately, whereas DeleteKeyPathAt takes them as
  // one path. A missing parent gives not found, not a bad path.
  EXPECT_EQ(RegistryKey::DeleteSubkeyAtA(HKEY_CURRENT_USER, sub.c_str(), "Four", 0, 0), kRegDeleted);
  EXPECT_EQ(RegistryKey::DeleteSubkeyAtA(HKEY_CURRENT_USER, (sub + "\\Absent").c_str(), "Four", 0, 0), kRegNotFound);
  EXPECT_FALSE(box.Exists(L"One") || box.Exists(L"Two") || box.Exists(L"Three") || box.Exists(L"Four"));

  // The last component is the value's name. Repeating the path without the leading backslash shows
  // that both root forms reach the same value, since it is now gone.
  EXPECT_EQ(DeleteValueByPathA(("\\HKCU\\" + sub + "\\v").c_str()), kRegDeleted);
  EXPECT_EQ(DeleteValueByPathA(("HKCU\\" + sub + "\\v").c_str()), kRegNotFound);
  EXPECT_EQ(DeleteValueByPathA(("\\HKCU\\" + sub + "\\Absent\\v").c_str()), kRegNotFound);
  EXPECT_EQ(DeleteValueByPathA("\\NOPE\\x\\v"), kRegBadPath);
}

TEST(RegistryByPath, WriteAndReadAStringThroughItsPath) {
  RegistrySandbox box;
  std::string path = "\\HKCU\\" + Narrow(box.Subkey()) + "\\Made\\Name";
  ASSERT_TRUE(WriteRegistryStringByPath(path.c_str(), String("eight"), 0));
  RawValue raw;
  {
    // The write has already created "Made" on its way to the value, so this only gets a handle to
    // it.
    HKEY made = box.Create(L"Made");
    raw = QueryRaw(made, L"Name");
    RegCloseKey(made);
  }
  // Five characters and the terminator are six units, 12 bytes, although the text was passed as
  // 8-bit.
  EXPECT_EQ(raw.bytes.size(), 12u);
  String text;
  ReadRegistryStringByPath(text, path.c_str(), String("default"), 0);
  EXPECT_EQ(Narrow(text), "eight");
  ASSERT_TRUE(WriteRegistryStringByPath(path.c_str(), String(L"\u00e9\u4e2d"), kRegWide));
  ReadRegistryStringByPath(text, path.c_str(), String(L""), kRegWide);
  EXPECT_EQ(Wide(text), L"\u00e9\u4e2d");
  // Even with options 0 this read does not create the missing key, which the check on "Absent"
  // confirms. The write through a path does create it.
  ReadRegistryStringByPath(text, ("\\HKCU\\" + Narrow(box.Subkey()) + "\\Absent\\Name").c_str(), String("default"), 0);
  EXPECT_EQ(Narrow(text), "default");
  EXPECT_FALSE(box.Exists(L"Absent"));
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(WriteRegistryStringByPath("NoBackslash", String("x"), 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_PATHNAME));

  String at;
  // Reports by its return value whether the text was found, where the by-path functions take a
  // default instead.
  EXPECT_TRUE(RegistryKey::ReadStringAtW(HKEY_CURRENT_USER, box.Below(L"Made").c_str(), L"Name", at, kRegOpenOnly));
  EXPECT_EQ(Wide(at), L"\u00e9\u4e2d");
  EXPECT_FALSE(RegistryKey::ReadStringAt(HKEY_CURRENT_USER, Narrow(box.Below(L"Gone")).c_str(), "Name", at,
                                         kRegOpenOnly));
  EXPECT_FALSE(box.Exists(L"Gone"));
}

// ---- WOW64 views: separate in the 64-bit prefix, one in the 32-bit prefix ----

class RegistryView : public testing::Test {
protected:
  void SetUp() override {
    // Lies below HKEY_LOCAL_MACHINE\\Software because 64-bit Windows keeps separate 32-bit and
    // 64-bit views there. The process id keeps runs going on at the same time apart.
    parent_ = L"Software\\VexamoTests." + std::to_wstring(GetCurrentProcessId());
  }
  void TearDown() override {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, parent_.c_str(), 0, KEY_ALL_ACCESS | view, &key) == ERROR_SUCCESS) {
        // With a null subkey this removes what is inside the key but not the key itself, so that
        // follows separately, with the view named again. Where both views are one, the second
        // round finds nothing and its results are ignored.
        RegDeleteTreeW(key, nullptr);
        RegCloseKey(key);
      }
      RegDeleteKeyExW(HKEY_LOCAL_MACHINE, parent_.c_str(), view, 0);
    }
  }
  std::wstring parent_;
};

std::vector<REGSAM> deleteViews;

// Called through an untyped pointer, so its signature and calling convention have to match
// RegDeleteKeyExW exactly; the compiler cannot check that.
LONG WINAPI RecordingDeleteKeyEx(HKEY parent, const wchar_t* subkey, REGSAM view, DWORD reserved) {
  deleteViews.push_back(view);
  return RegDeleteKeyExW(parent, subkey, view, reserved);
}

TEST_F(RegistryView, DeletionReachesTheChosenView) {
  const bool separateViews = Is64BitWindows();
  // Kept so that the entry point can be put back after each replacement; the table is shared with
  // other code in the process.
  void* bound = GetRegistryEntryPoints().regDeleteKeyExW;
  ASSERT_NE(bound, nullptr);
  std::wstring node = parent_ + L"\\Node";
  for (int view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
    // Turns one view flag into the other, so each round can look for the key from the opposite
    // side.
    int other = view ^ kRegWow64Bits;
    RegistryKey key;
    ASSERT_NE(key.Open(HKEY_LOCAL_MACHINE, parent_.c_str(), view, kRegAccessDelete), kRegOpenFailed);
    ASSERT_NE(key.OpenSubkeyW(L"Node\\Leaf", view, kRegAccessReadWrite), kRegOpenFailed);
    // Goes back from the leaf to the parent key, which is the one "Node" must be deleted from.
    key.Close();
    EXPECT_TRUE(RegistryKey::KeyExists(HKEY_LOCAL_MACHINE, node.c_str(), view)) << "view " << view;
    // On 64-bit Windows the other view must not show the key; with a single view it must.
    EXPECT_EQ(RegistryKey::KeyExists(HKEY_LOCAL_MACHINE, node.c_str(), other), !separateViews) << "view " << view;
    deleteViews.clear();
    GetRegistryEntryPoints().regDeleteKeyExW = reinterpret_cast<void*>(&RecordingDeleteKeyEx);
    EXPECT_EQ(key.DeleteSubkeyW(L"Node", 0, view), kRegDeleted) << "view " << view;
    GetRegistryEntryPoints().regDeleteKeyExW = bound;
    // Two calls are expected because RegDeleteKeyExW does not remove a key that has subkeys: first
    // Leaf, then Node. The view must be passed for both, or a deletion could go to the wrong side.
    EXPECT_EQ(deleteViews, (std::vector<REGSAM>{static_cast<REGSAM>(view), static_cast<REGSAM>(view)})) << "view " << view;
    EXPECT_FALSE(RegistryKey::KeyExists(HKEY_LOCAL_MACHINE, node.c_str(), view)) << "view " << view;
  }
  // Without RegDeleteKeyExW (older Windows) the program's own view still works.
  RegistryKey key;
  ASSERT_NE(key.Open(HKEY_LOCAL_MACHINE, parent_.c_str(), 0, kRegAccessDelete), kRegOpenFailed);
  ASSERT_NE(key.OpenSubkeyW(L"Node\\Leaf", 0, kRegAccessReadWrite), kRegOpenFailed);
  key.Close();
  // A null entry stands for a system without the function. View 0 is used here because, without
  // it, no view can be chosen for the deletion.
  GetRegistryEntryPoints().regDeleteKeyExW = nullptr;
  EXPECT_EQ(key.DeleteSubkeyW(L"Node", 0, 0), kRegDeleted);
  GetRegistryEntryPoints().regDeleteKeyExW = bound;
  EXPECT_FALSE(RegistryKey::KeyExists(HKEY_LOCAL_MACHINE, node.c_str(), 0));
}

// ---- readers ----

TEST(RegistryReaders, WordVersionAndItsYear) {
  RegistrySandbox box;
  HKEY classes = box.Create(L"Classes");
  // Redirects HKEY_CLASSES_ROOT to the sandbox key, so GetWordVersion reads the rows below and not
  // what is installed on the machine.
  RootOverride override(HKEY_CLASSES_ROOT, classes);
  ASSERT_TRUE(override.Ok());
  struct WordRow {
    const wchar_t* curVer;
    const char* number;
    const char* year;
  };
  const WordRow rows[] = {{L"Word.Application.8", "8", "98"},      {L"Word.Application.9", "9", "2000"},
                          {L"Word.Application.10", "10", "XP"},    {L"Word.Application.16", "16", "2016"},
                          {L"Word.Application.13", "13", "unset"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    HKEY curVer = box.Create(L"Classes\\Word.Application\\CurVer");
    // A null name writes the key's default value. The size is in bytes and leaves out the
    // terminator, and each row overwrites the value of the one before.
    SetRaw(curVer, nullptr, REG_SZ, rows[i].curVer, static_cast<DWORD>(wcslen(rows[i].curVer) * 2));
    RegCloseKey(curVer);
    // Preset so that an untouched year can be recognised. Version 13 has no year: the call still
    // succeeds and gives the number, but leaves "unset" in place.
    String number, year("unset");
    EXPECT_TRUE(GetWordVersion(number, &year)) << "row " << i;
    EXPECT_EQ(Narrow(number), rows[i].number) << "row " << i;
    EXPECT_EQ(Narrow(year), rows[i].year) << "row " << i;
  }
  RegCloseKey(classes);
}

}  // namespace
