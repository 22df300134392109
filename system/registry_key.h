// RegistryKey: the registry navigator over a stack of open keys, with typed reads and writes, deletions and the all-users operations.
#pragma once
#include <cstdint>

#include "core/collection.h"
#include "core/list.h"
#include "core/platform.h"
#include "core/string_buffer.h"
#include "system/path_walker.h"
#include "system/registry_value.h"

// Open results.
constexpr int kRegOpenFailed = 0;
constexpr int kRegOpenedExisting = 1;
constexpr int kRegCreatedNew = 2;
// Deletion results.
constexpr int kRegDeleted = 1;
constexpr int kRegNotFound = 2;
constexpr int kRegDeleteFailed = 3;
constexpr int kRegNotEmpty = 4;
constexpr int kRegBadPath = 5;

// Open options (the WOW64 bits 0x300 pass into the access mask).
constexpr int kRegReplaceCurrent = 0x1;
constexpr int kRegShowError = 0x10;
constexpr int kRegOpenOnly = 0x40;
constexpr int kRegWow64Bits = KEY_WOW64_64KEY | KEY_WOW64_32KEY;
// Kept for callers that ask for no Everyone entry: that is the default now.
constexpr int kRegNoEveryoneAccess = 0x800;
constexpr int kRegFailIfExists = 0x10000;
// A created key gets a DACL with one Everyone entry of full access instead of the
// security it inherits. Only for a caller that needs other users to rewrite the key.
constexpr int kRegGrantEveryone = 0x20000;
// KeyExists: test with KEY_READ instead of KEY_ALL_ACCESS.
constexpr int kRegExistsReadOnly = 0x4;
// DeleteSubkeyW: only an empty key is deleted.
constexpr int kRegDeleteOnlyEmpty = 0x20;

// Value options.
constexpr int kRegRequired = 0x2;
constexpr int kRegDeleteEmpty = 0x8;
constexpr int kRegAsBinary = 0x80;
constexpr int kRegAsExpandable = 0x100;
constexpr int kRegUnquoteItems = 0x200;
constexpr int kRegQuoteItems = 0x400;
constexpr int kRegWide = 0x1000;
constexpr int kRegKeepTerminator = 0x2000;
// DeleteValueForAllUsers: then the subkey goes when it has become empty.
constexpr int kRegDeleteEmptiedKey = 0x4000;
constexpr int kRegKeepExisting = 0x8000;

// Access masks.
constexpr REGSAM kRegAccessRead = 0x20009;
constexpr REGSAM kRegAccessReadWrite = 0x2000f;
constexpr REGSAM kRegAccessDelete = 0x3000f;

// Values larger than this are never read.
constexpr int kRegMaxValueSize = 0x100000;

class RegistryKey : public PathWalker {
public:
  RegistryKey() = default;
  ~RegistryKey() override;

  // Slots of PathWalker: Exchange reads (writes in write mode) with options 0; GoUp
  // closes; OpenChild opens only (read access) or, in write mode, creates.
  bool Exchange(const char* name, RegistryValue& value) override;
  void GoUp() override;
  int OpenChild(const char* name) override;

  // Opening and closing. 0 failed (the current key unchanged, the Windows error as last
  // error), 1 an existing key opened, 2 a new key created.
  int Open(HKEY root, const wchar_t* subkey, int options, REGSAM access);
  int OpenA(HKEY root, const char* subkey, int options, REGSAM access);
  // No current key: 0 with last error 6.
  int OpenSubkeyW(const wchar_t* subkey, int options, REGSAM access);
  int OpenSubkeyA(const char* subkey, int options, REGSAM access);
  // "\HKLM\sub", "\HKLM", "\HKEY_LOCAL_MACHINE\sub" or "\HKEY_LOCAL_MACHINE", without
  // case; anything else 0 with last error 161.
  int OpenByPath(const wchar_t* path, int options, REGSAM access);
  int OpenByPathA(const char* path, int options, REGSAM access);
  // The key before the last Open becomes current again, with its path text.
  void Close();
  void CloseAll();

  static bool KeyExists(HKEY root, const wchar_t* subkey, int options);
  // -1 on failure.
  int CountSubkeys() const;
  bool IsEmpty() const;
  bool IsSubkeyEmpty(const wchar_t* subkey, int wow64Bits) const;
  // Adds the names of the current key's subkeys; gives their number.
  int EnumSubkeyNamesW(Collection<String>& names) const;
  int EnumSubkeyNamesA(Collection<String>& names) const;

  HKEY Handle() const { return current_; }
  // UTF-16: the root's long name, '\', the subkeys, always ending in '\'.
  const String& PathText() const { return pathText_; }
  String GetPathTextA() const;

  // Reading; without a current key false (or the default) with last error 6. A text
  // value loses its terminating NUL when it has one, unless kRegKeepTerminator. After a
  // failed read the value may hold part of what was read.
  bool ReadValue(const char* name, RegistryValue& value, int options);
  bool ReadValueW(const wchar_t* name, RegistryValue& value, int options);
  void ReadString(String& out, const char* name, const String& defaultText, int options);
  void ReadStringW(String& out, const wchar_t* name, const String& defaultText, int options);
  bool TryReadStringW(const wchar_t* name, String& out, int options);
  // The items are split over the whole value: empty items are kept, the final
  // terminator ends the list. The collection is emptied first.
  bool ReadMultiString(const char* name, Collection<String>& items, int options);
  bool ReadMultiStringW(const wchar_t* name, Collection<String>& items, int options);
  static bool ReadStringAt(HKEY root, const char* subkey, const char* name, String& out, int options);
  static bool ReadStringAtW(HKEY root, const wchar_t* subkey, const wchar_t* name, String& out, int options);
  // The subkey path and the value name joined by '\', split at the last '\'; the
  // default when the split or the read fails.
  static void ReadStringByPath(String& out, HKEY root, const char* pathAndName, const String& defaultText,
                               int options);
  static void ReadStringByPathW(String& out, HKEY root, const wchar_t* pathAndName, const String& defaultText,
                                int options);
  // The value converted (ToInt32, ToUInt64, ToBool, ToDouble), or the default when it
  // can't be read.
  int32_t ReadInt(const char* name, int32_t defaultValue, int options);
  int32_t ReadIntW(const wchar_t* name, int32_t defaultValue, int options);
  uint64_t ReadUInt64(const char* name, uint64_t defaultValue, int options);
  bool ReadBool(const char* name, bool defaultValue, int options);
  double ReadDouble(const char* name, double defaultValue, int options);
  bool ValueExistsA(const char* name) const;
  bool ValueExistsW(const wchar_t* name) const;

  // Writing; without a current key false with last error 6.
  bool WriteRawA(const char* name, DWORD type, const void* data, int size, int options);
  bool WriteRawW(const wchar_t* name, DWORD type, const void* data, int size, int options);
  bool WriteStringA(const char* name, const char* text, int options);
  bool WriteStringW(const wchar_t* name, const wchar_t* text, int options);
  bool WriteStringObjectA(const char* name, const String& text, int options);
  bool WriteStringObjectW(const wchar_t* name, const String& text, int options);
  bool WriteDword(const char* name, DWORD value, int options);
  bool WriteDwordW(const wchar_t* name, DWORD value, int options);
  bool WriteBool(const char* name, bool value);
  bool WriteQword(const char* name, uint64_t value, int options);
  bool WriteDouble(const char* name, double value);
  bool WriteMultiStringA(const char* name, Collection<String>& items, int options);
  bool WriteMultiStringW(const wchar_t* name, Collection<String>& items, int options);
  bool WriteTypedValueA(const char* name, const RegistryValue& value, int options);
  bool WriteTypedValueW(const wchar_t* name, const RegistryValue& value, int options);

  // Deleting: the deletion results.
  int DeleteValueA(const char* name);
  int DeleteValueW(const wchar_t* name);
  // The whole tree unless kRegDeleteOnlyEmpty; the WOW64 bits choose the view.
  int DeleteSubkeyW(const wchar_t* subkey, int options, int wow64Bits);
  int DeleteSubkeyA(const char* subkey, int options, int wow64Bits);
  // Every subkey of the current key: 2 when there are none, 1 when all went, else 3.
  int DeleteAllSubkeys(int options, int wow64Bits);
  static int DeleteSubkeyAt(HKEY root, const wchar_t* parent, const wchar_t* subkey, int options, int wow64Bits);
  static int DeleteSubkeyAtA(HKEY root, const char* parent, const char* subkey, int options, int wow64Bits);
  static int DeleteKeyPathAt(HKEY root, const wchar_t* path, int options, int wow64Bits);
  static int DeleteKeyPathAtA(HKEY root, const char* path, int options, int wow64Bits);
  static int DeleteKeyByPathW(const wchar_t* path, int options, int wow64Bits);

private:
  template <typename Unit> int OpenByPathOf(const Unit* path, int options, REGSAM access);
  bool ReadInto(const void* name, bool wide, RegistryValue& value, int options, bool required);
  template <typename Unit> bool ReadMultiStringOf(const void* name, bool wide, Collection<String>& items, int options);
  template <typename Unit> bool WriteMultiStringOf(const void* name, Collection<String>& items, int options);
  bool WriteRawOf(const void* name, bool wide, DWORD type, const void* data, int size, int options);
  bool WriteTypedValueOf(const void* name, bool wide, const RegistryValue& value, int options);
  bool WriteTextBytes(const void* name, bool wide, const void* bytes, int size, int options);
  int DeleteValueOf(const void* name, bool wide);
  template <typename Unit> int EnumSubkeyNames(Collection<String>& names) const;
  void Push(HKEY key, const String& path);

  HKEY current_ = nullptr;
  String pathText_;
  List<HKEY> keyStack_;
  List<String> textStack_;
};

int DeleteKeyByPathA(const char* path, int options, int wow64Bits);
int DeleteValueByPathA(const char* pathAndName);

// The root at the start of the path (one leading '\' optional, long or short name,
// followed by '\' or the end) is removed with one '\' after it; null, path unchanged,
// when no root matches.
HKEY ParseRegistryRootA(String& path);
HKEY ParseRegistryRootW(String& path);
// The root parsed, a trailing '\' dropped, the last component cut off as the name (the
// whole rest when there is no '\'). Null for an unknown root.
HKEY SplitRegistryPathW(const wchar_t* path, String& parent, String& name);

// The user SIDs: ProfileList's subkeys, else those of HKEY_USERS without ".DEFAULT" and
// the "_Classes" hives.
bool ListUserSids(Collection<String>& sids);
// Options: the WOW64 bits choose the view; kRegGrantEveryone gives the keys it creates the
// Everyone entry instead of the security they would inherit.
bool CreateKeyForAllUsers(const wchar_t* subkey, int options);
bool WriteValueForAllUsers(const wchar_t* subkey, const wchar_t* name, DWORD type, const void* data, int size,
                           int wow64Bits, int options);
bool DeleteValueForAllUsers(const wchar_t* subkey, const wchar_t* name, int options, int wow64Bits);
bool DeleteKeyForAllUsers(const wchar_t* path, int options, int wow64Bits);

// Root path and value name joined by '\'. The text is UTF-16 with kRegWide, else 8-bit.
bool WriteRegistryStringByPath(const char* pathAndName, const String& text, int options);
void ReadRegistryStringByPath(String& out, const char* pathAndName, const String& defaultText, int options);

// Readers for other families; false when nothing was read.
bool GetInternetExplorerVersion(String& out);
// year (may be null) receives the release's year text ("97", "2000", "XP", ...).
bool GetWordVersion(String& out, String* year);
bool GetWindowsReleaseId(String& out, int options);

// The creation call, replaceable so that tests can see what a creation passes
// (Wine ignores a passed security descriptor). Null restores RegCreateKeyExW.
using RegistryCreateFunction = LONG(WINAPI*)(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM,
                                             SECURITY_ATTRIBUTES*, HKEY*, DWORD*);
void SetRegistryCreateFunction(RegistryCreateFunction function);
RegistryCreateFunction GetRegistryCreateFunction();
