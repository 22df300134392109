// RegistryKey: opening, closing, the key stack, existence and emptiness tests, subkey enumeration.
#include "system/registry_key.h"

#include <type_traits>

#include "core/code_pages.h"
#include "system/error_text.h"
#include "system/registry_roots.h"
#include "system/security.h"

// NamedRoot and the path parsers search in this order and take the first match. The last field
// decides whether Open starts its path text with the root's long name; the parsers don't look at
// it, so they accept HKEY_DYN_DATA too.
const RegistryRoot kRegistryRoots[kRegistryRootCount] = {
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE", L"HKEY_LOCAL_MACHINE", "HKLM", L"HKLM", true},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER", L"HKEY_CURRENT_USER", "HKCU", L"HKCU", true},
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT", L"HKEY_CLASSES_ROOT", "HKCR", L"HKCR", true},
    {HKEY_USERS, "HKEY_USERS", L"HKEY_USERS", "HKU", L"HKU", true},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG", L"HKEY_CURRENT_CONFIG", "HKCC", L"HKCC", true},
    {HKEY_DYN_DATA, "HKEY_DYN_DATA", L"HKEY_DYN_DATA", "HKDD", L"HKDD", false},
};

namespace {

// Null stands for RegCreateKeyExW. Being initialized at compile time, it can be set or read by
// static constructors of other files.
constinit RegistryCreateFunction createFunction = nullptr;

// Compares handle values, so an ordinary opened key gives null. Open uses this to tell a path that
// starts at a root from one that continues the current key.
const RegistryRoot* NamedRoot(HKEY key) {
  for (const RegistryRoot& root : kRegistryRoots) {
    if (root.key == key && root.namesPathText) return &root;
  }
  return nullptr;
}

// A creation that fails with a descriptor is tried once more without one.
LONG CreateKey(HKEY root, const wchar_t* subkey, REGSAM access, SECURITY_ATTRIBUTES* attributes, HKEY& key,
               DWORD& disposition) {
  RegistryCreateFunction create = GetRegistryCreateFunction();
  // The class parameter is a pointer to non-const text, so a writable empty buffer is passed
  // instead of a literal.
  wchar_t noClass[1] = {0};
  LONG error = create(root, subkey, 0, noClass, REG_OPTION_NON_VOLATILE, access, attributes, &key, &disposition);
  if (error != ERROR_SUCCESS && attributes != nullptr) {
    error = create(root, subkey, 0, noClass, REG_OPTION_NON_VOLATILE, access, nullptr, &key, &disposition);
  }
  return error;
}

// Creates the key with the Everyone descriptor. RegCreateKeyExW may ignore a descriptor
// passed to it, so a key made new gets that DACL set on it afterwards, through a handle
// of its own with the right to change it; a key that was there keeps its security.
LONG CreateKeyForEveryone(HKEY root, const wchar_t* subkey, REGSAM access, REGSAM wow64Bits, HKEY& key,
                          DWORD& disposition) {
  EveryoneAccessDescriptor everyone;
  // The structure points into the descriptor object, which must therefore live until the last use
  // below. FALSE keeps child processes from inheriting the handle.
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, everyone.Get(), FALSE};
  LONG error = CreateKey(root, subkey, access, everyone.Get() != nullptr ? &attributes : nullptr, key, disposition);
  if (error != ERROR_SUCCESS || disposition != REG_CREATED_NEW_KEY || everyone.Get() == nullptr) return error;
  HKEY writer = nullptr;
  // The caller's access need not include WRITE_DAC (kRegAccessReadWrite, 0x2000f, doesn't). A null
  // subkey opens the same key a second time, with just that right.
  if (RegOpenKeyExW(key, nullptr, 0, WRITE_DAC | wow64Bits, &writer) == ERROR_SUCCESS) {
    RegSetKeySecurity(writer, DACL_SECURITY_INFORMATION, everyone.Get());
    RegCloseKey(writer);
  }
  return error;
}

}  // namespace

void SetRegistryCreateFunction(RegistryCreateFunction function) { createFunction = function; }

RegistryCreateFunction GetRegistryCreateFunction() {
  // Looked up at each creation, so a replacement works from the next call on, and callers never
  // get null.
  return createFunction != nullptr ? createFunction : &RegCreateKeyExW;
}

void ShowRegistryError(int options) {
  if ((options & kRegShowError) == 0) return;
  // Read first and put back at the end, because formatting the text and showing the box can change
  // it, and callers still read it after this function.
  DWORD error = GetLastError();
  String text = ErrorTextW(error);
  if (text.Length() > 0) MessageBoxW(nullptr, text.TextW(), L"Registry Error", MB_ICONERROR);
  SetLastError(error);
}

RegistryKey::~RegistryKey() { CloseAll(); }

bool RegistryKey::Exchange(const char* name, RegistryValue& value) {
  return writeMode != 0 ? WriteTypedValueA(name, value, 0) : ReadValue(name, value, 0);
}

// Undoes one successful OpenChild. A failed OpenChild pushes nothing, so a GoUp after it would
// close the parent instead.
void RegistryKey::GoUp() { Close(); }

int RegistryKey::OpenChild(const char* name) {
  if (writeMode != 0) return OpenSubkeyA(name, 0, kRegAccessReadWrite);
  return OpenSubkeyA(name, kRegOpenOnly, kRegAccessRead);
}

// The two stacks grow and shrink together, so equal positions belong to the same key. The first
// Open on a fresh object pushes a null key with empty text, and Close later restores that state.
void RegistryKey::Push(HKEY key, const String& path) {
  keyStack_.Add(key);
  textStack_.Add(path);
}

// The members change only after the system call has succeeded, so a failure leaves the current
// key, its text and the stacks as they were.
int RegistryKey::Open(HKEY root, const wchar_t* subkey, int options, REGSAM access) {
  if (root == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    ShowRegistryError(options);
    return kRegOpenFailed;
  }
  // KeyExists answers false for a null or empty subkey, so kRegFailIfExists has no effect when the
  // root itself is opened.
  if ((options & kRegFailIfExists) != 0 && KeyExists(root, subkey, kRegExistsReadOnly | (options & kRegWow64Bits))) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return kRegOpenFailed;
  }
  // Windows takes the view as part of the access mask: kRegAccessRead 0x20009 with the 32-bit view
  // 0x200 becomes 0x20209.
  access |= options & kRegWow64Bits;
  HKEY key = nullptr;
  // RegOpenKeyExW reports no disposition, so this initial value stands for the open-only branch.
  DWORD disposition = REG_OPENED_EXISTING_KEY;
  LONG error;
  if ((options & kRegOpenOnly) != 0) {
    error = RegOpenKeyExW(root, subkey, 0, access, &key);
  } else {
    if ((options & kRegGrantEveryone) != 0) {
      error = CreateKeyForEveryone(root, subkey, access, options & kRegWow64Bits, key, disposition);
    } else {
      error = CreateKey(root, subkey, access, nullptr, key, disposition);
    }
  }
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    ShowRegistryError(options);
    return kRegOpenFailed;
  }
  String path;
  const RegistryRoot* named = NamedRoot(root);
  // A predefined root starts the text afresh, any other handle extends the current text.
  // HKEY_CURRENT_USER with "Software" gives "HKEY_CURRENT_USER\Software\"; opening "App" from
  // there gives "HKEY_CURRENT_USER\Software\App\".
  if (named != nullptr) path.SetConcatW(named->longNameW, L"\\");
  else path = pathText_;
  if (subkey != nullptr) path.AppendW(subkey);
  // The text must end in '\', because the next subkey is appended to it directly. The test avoids
  // a second one when the subkey is null, empty or already ends in '\'.
  if (!path.EndsWithCharW(L'\\')) path.AppendCharW(L'\\');
  if ((options & kRegReplaceCurrent) == 0) Push(current_, pathText_);
  current_ = key;
  pathText_.Take(path);
  // Clears what the steps above may have left, such as the "not found" error that KeyExists stores
  // when kRegFailIfExists finds the way free.
  SetLastError(ERROR_SUCCESS);
  // RegCreateKeyExW's dispositions run the other way round from the open results.
  return disposition == REG_CREATED_NEW_KEY ? kRegCreatedNew : kRegOpenedExisting;
}

int RegistryKey::OpenA(HKEY root, const char* subkey, int options, REGSAM access) {
  String wide;
  if (subkey != nullptr) MultiByteToUtf16(subkey, kMeasureLength, wide, kAnsiCodePage);
  return Open(root, subkey != nullptr ? wide.TextW() : nullptr, options, access);
}

int RegistryKey::OpenSubkeyW(const wchar_t* subkey, int options, REGSAM access) {
  // Open would report a null root as ERROR_INVALID_PARAMETER; testing here gives the error that
  // stands for a missing current key. Passing current_ as the root below is what makes Open extend
  // the path text.
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kRegOpenFailed;
  }
  return Open(current_, subkey, options, access);
}

int RegistryKey::OpenSubkeyA(const char* subkey, int options, REGSAM access) {
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return kRegOpenFailed;
  }
  return OpenA(current_, subkey, options, access);
}

void RegistryKey::Close() {
  if (current_ != nullptr) {
    // Keeps the last error across the close, so the destructor of a local RegistryKey doesn't hide
    // the failure that its function is about to return.
    DWORD error = GetLastError();
    RegCloseKey(current_);
    SetLastError(error);
  }
  if (keyStack_.count > 0) {
    current_ = *keyStack_.Last();
    keyStack_.RemoveLast();
    // Take moves the text out of the stack's slot, so the slot is removed only afterwards.
    pathText_.Take(*textStack_.Last());
    textStack_.RemoveLast();
  } else {
    current_ = nullptr;
    pathText_.Free();
  }
}

// The loop ends because each Close either takes one entry off the stacks or, when they are empty,
// clears current_.
void RegistryKey::CloseAll() {
  while (current_ != nullptr || keyStack_.count > 0) Close();
}

bool RegistryKey::KeyExists(HKEY root, const wchar_t* subkey, int options) {
  // An empty subkey would open the root itself and so pass for an existing key.
  if (subkey == nullptr || *subkey == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // The test is an open with this access, so a key that exists but refuses it gives false, with
  // the reason as last error.
  REGSAM access = ((options & kRegExistsReadOnly) != 0 ? KEY_READ : KEY_ALL_ACCESS) | (options & kRegWow64Bits);
  HKEY key = nullptr;
  LONG error = RegOpenKeyExW(root, subkey, 0, access, &key);
  if (error != ERROR_SUCCESS) {
    SetLastError(error);
    return false;
  }
  RegCloseKey(key);
  return true;
}

int RegistryKey::CountSubkeys() const {
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  DWORD subkeys = 0;
  LONG error = RegQueryInfoKeyA(current_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr);
  SetLastError(error);
  return error == ERROR_SUCCESS ? static_cast<int>(subkeys) : -1;
}

// A failed query counts as not empty, so DeleteSubkeyW with kRegDeleteOnlyEmpty leaves a key alone
// when its content is unknown.
bool RegistryKey::IsEmpty() const {
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  DWORD subkeys = 0, values = 0;
  LONG error = RegQueryInfoKeyW(current_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr,
                                nullptr, nullptr, nullptr);
  SetLastError(error);
  return error == ERROR_SUCCESS && subkeys == 0 && values == 0;
}

bool RegistryKey::IsSubkeyEmpty(const wchar_t* subkey, int wow64Bits) const {
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // A separate object leaves this key's stacks untouched, which is why the method can be const;
  // its destructor closes the handle and keeps the last error.
  RegistryKey child;
  if (child.Open(current_, subkey, kRegOpenOnly | (wow64Bits & kRegWow64Bits), kRegAccessRead) == kRegOpenFailed) {
    return false;
  }
  return child.IsEmpty();
}

// Names up to 255 characters are legal, so the buffer holds 256 units (the 8-bit form
// twice as many bytes, for double-byte code pages).
template <typename Unit> int RegistryKey::EnumSubkeyNames(Collection<String>& names) const {
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  constexpr int kUnits = sizeof(Unit) == 1 ? 512 : 256;
  Unit buffer[kUnits];
  // Counts this call's additions, because the collection may already hold names.
  int found = 0;
  for (DWORD index = 0;; ++index) {
    LONG error;
    if constexpr (sizeof(Unit) == 1) error = RegEnumKeyA(current_, index, buffer, kUnits);
    else error = RegEnumKeyW(current_, index, buffer, kUnits);
    if (error != ERROR_SUCCESS) {
      // Running out of items is the normal end and becomes success. After any other error the
      // names found so far stay in the collection, and only the last error shows that the list is
      // incomplete.
      SetLastError(error == ERROR_NO_MORE_ITEMS ? ERROR_SUCCESS : error);
      return found;
    }
    String name;
    if constexpr (sizeof(Unit) == 1) name = buffer;
    else name.AssignW(buffer);
    names.Add(name);
    ++found;
  }
}

int RegistryKey::EnumSubkeyNamesW(Collection<String>& names) const { return EnumSubkeyNames<wchar_t>(names); }
int RegistryKey::EnumSubkeyNamesA(Collection<String>& names) const { return EnumSubkeyNames<char>(names); }

String RegistryKey::GetPathTextA() const {
  String out;
  // Characters that the code page lacks are lost here, so this text may not lead back to the same
  // key as PathText does.
  Utf16StringToMultiByte(pathText_, out, kAnsiCodePage, "?", 0);
  return out;
}
