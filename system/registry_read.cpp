// RegistryKey reads: the bounded value query, texts, multi-strings, reads at a root and existence tests.
#include "system/registry_key.h"

#include <cstring>

#include "core/code_pages.h"
#include "core/fatal.h"
#include "system/paths.h"

namespace {

// The first query's buffer: most values fit, larger ones are sized by the reply.
constexpr DWORD kFirstQueryBytes = 32;

// The name travels as an untyped pointer, so wide must match its real width; null names the key's
// default value. The width also decides the data: for REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ the A
// call returns text in the ANSI code page and the W call returns UTF-16. Sizes are bytes in both
// cases.
LONG QueryValue(HKEY key, const void* name, bool wide, DWORD* type, void* data, DWORD* size) {
  if (wide) return RegQueryValueExW(key, static_cast<const wchar_t*>(name), nullptr, type, static_cast<BYTE*>(data), size);
  return RegQueryValueExA(key, static_cast<const char*>(name), nullptr, type, static_cast<BYTE*>(data), size);
}

// REG_BINARY counts as text, so raw bytes are delivered in the String. These are also the types
// that ReadInto accepts for values larger than its first buffer.
bool IsTextType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_BINARY || type == REG_MULTI_SZ;
}

// Text data was stored without a terminator by this system, with one by most others.
// Any program may store an odd number of bytes as UTF-16 text: the byte left over is
// no character.
void EndText(RegistryValue& value, DWORD type, bool wide, int options) {
  String& text = value.text;
  if (wide) text.DropDanglingByteW();
  // Binary data and multi-strings keep their closing zeros: a zero there can be data, and
  // SplitMultiString needs the NULs to find where items end.
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || (options & kRegKeepTerminator) != 0) return;
  int n = text.Length();
  // Lengths are bytes, so the last UTF-16 unit is at n / 2 - 1: "ab" with its NUL is 6 bytes and
  // the NUL is unit 2. A single NUL goes; a second one before it stays in the text.
  if (wide && n >= 2 && text.CharAtW(n / 2 - 1) == 0) text.RemoveLastW(1);
  else if (!wide && n >= 1 && text.CharAtA(n - 1) == 0) text.RemoveLastA(1);
}

bool FillFromSmall(RegistryValue& value, DWORD type, const BYTE* data, DWORD size, bool wide) {
  if (IsTextType(type)) {
    String& text = wide ? value.ClearTextW() : value.ClearTextA();
    text.AssignBytes(data, static_cast<int>(size));
    return true;
  }
  // A number must have exactly its type's size; a REG_DWORD of 3 bytes falls through to
  // ERROR_INVALID_DATA and leaves value as it was.
  if (type == REG_DWORD && size == 4) {
    int32_t number;
    memcpy(&number, data, 4);
    value.SetInt32(number);
    return true;
  }
  if (type == REG_QWORD && size == 8) {
    uint32_t words[2];
    // The low half comes first in memory: 0x0000000100000002 arrives as words[0] = 2 and words[1]
    // = 1, the order SetInt64 takes.
    memcpy(words, data, 8);
    value.SetInt64(words[0], words[1]);
    return true;
  }
  SetLastError(ERROR_INVALID_DATA);
  return false;
}

// The program's name in the required-value report.
String ProgramNameA() {
  char path[MAX_PATH] = {};
  // The size passed leaves the zeroed last byte untouched, so a path that is cut off still ends in
  // a NUL.
  GetModuleFileNameA(nullptr, path, MAX_PATH - 1);
  String name(path);
  int slash = name.FindCharBackA('\\', name.Length(), 0);
  if (slash >= 0) name.RemoveFirstA(slash + 1);
  int dot = name.FindCharBackA('.', name.Length(), 0);
  // "C:\Apps\tool.exe" has become "tool.exe" here and is cut to "tool". A dot at index 0 is not
  // taken for an extension, so this cut can't empty the name.
  if (dot > 0) name.SetLength(dot);
  return name;
}

template <typename Unit> void RemoveQuotes(String& item) {
  if constexpr (sizeof(Unit) == 1) item.RemoveCharsA("\"", 0, 0);
  else item.RemoveCharsW(L"\"", 0, 0);
}

// Over the whole data, so that empty items (deletion pairs of pending renames) stay;
// an empty item in the last unit is the list's final terminator.
template <typename Unit> void SplitMultiString(const String& data, Collection<String>& items, bool unquote) {
  const Unit* units = reinterpret_cast<const Unit*>(data.TextA());
  int n = data.Length() / static_cast<int>(sizeof(Unit));
  // The data 'a' 0 'b' 0 0 has n = 5: "a" and "b" are added, then pos = 4 finds an empty item at n
  // - 1 and the loop stops. A last item without a NUL ends at n and is still added.
  for (int pos = 0; pos < n;) {
    int end = pos;
    while (end < n && units[end] != 0) ++end;
    if (end == pos && end == n - 1) break;
    String item;
    item.AssignBytes(units + pos, (end - pos) * static_cast<int>(sizeof(Unit)));
    if (unquote) RemoveQuotes<Unit>(item);
    items.Add(item);
    pos = end + 1;
  }
}

}  // namespace

// Queries into a small stack buffer first and asks the registry again just for larger text values.
// On false the last error tells why.
bool RegistryKey::ReadInto(const void* name, bool wide, RegistryValue& value, int options, bool required) {
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  String wideName;
  const void* queryName = name;
  // An 8-bit name with kRegWide is converted and the query made in UTF-16, so text data arrives
  // wide as well. Setting wide here makes the fill, the second query and the terminator handling
  // use the same width. A null name stays null.
  if (!wide && (options & kRegWide) != 0) {
    if (name != nullptr) MultiByteToUtf16(static_cast<const char*>(name), kMeasureLength, wideName, kAnsiCodePage);
    queryName = name != nullptr ? wideName.TextW() : nullptr;
    wide = true;
  }
  BYTE small[kFirstQueryBytes];
  DWORD type = REG_NONE;
  DWORD size = kFirstQueryBytes;
  LONG error = QueryValue(current_, queryName, wide, &type, small, &size);
  if (error == ERROR_SUCCESS) {
    if (!FillFromSmall(value, type, small, size, wide)) return false;
    if (IsTextType(type)) EndText(value, type, wide, options);
    return true;
  }
  if (error == ERROR_MORE_DATA) {
    // Here size holds the bytes needed. A value above kRegMaxValueSize is refused before memory is
    // taken for it, and a number type that didn't fit 32 bytes can't be valid.
    if (size > static_cast<DWORD>(kRegMaxValueSize) || !IsTextType(type)) {
      SetLastError(size > static_cast<DWORD>(kRegMaxValueSize) ? ERROR_MORE_DATA : ERROR_INVALID_DATA);
      return false;
    }
    String& text = wide ? value.ClearTextW() : value.ClearTextA();
    if (size == 0) return true;
    if (text.TrySetLength(static_cast<int>(size)) == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    // The value can change between the two queries, so type and size are checked again. If it
    // grew, the second query fails with ERROR_MORE_DATA and the text is emptied rather than left
    // half filled.
    DWORD got = size;
    error = QueryValue(current_, queryName, wide, &type, text.Data(), &got);
    if (error != ERROR_SUCCESS || !IsTextType(type) || got > size) {
      text.SetEmpty();
      SetLastError(error != ERROR_SUCCESS ? error : ERROR_INVALID_DATA);
      return false;
    }
    text.SetLength(static_cast<int>(got));
    EndText(value, type, wide, options);
    return true;
  }
  // The report casts name to 8-bit text, which holds because ReadValue alone passes required as
  // true. A caller with a wide name must pass false.
  if ((error == ERROR_FILE_NOT_FOUND || error == ERROR_BADKEY) && required && (options & kRegRequired) != 0) {
    String path = GetPathTextA();
    FatalErrorF(
        "The following registry key is required by %s, but is invalid or does not exist:\n\n%s%s\n\nIf you have "
        "tried moving this program to a different computer by copying files, this will not work.  This program "
        "must be reinstalled.",
        ProgramNameA().TextA(), path.TextA(), name != nullptr ? static_cast<const char*>(name) : "");
  }
  SetLastError(error);
  return false;
}

bool RegistryKey::ReadValue(const char* name, RegistryValue& value, int options) {
  return ReadInto(name, false, value, options, true);
}

bool RegistryKey::ReadValueW(const wchar_t* name, RegistryValue& value, int options) {
  return ReadInto(name, true, value, options, false);
}

void RegistryKey::ReadString(String& out, const char* name, const String& defaultText, int options) {
  RegistryValue value;
  // With kRegWide the result is UTF-16, else 8-bit. defaultText is assigned without conversion, so
  // it must already have the width the caller expects.
  if (!ReadValue(name, value, options)) out = defaultText;
  else if ((options & kRegWide) != 0) value.ToTextW(out);
  else value.ToTextA(out);
}

void RegistryKey::ReadStringW(String& out, const wchar_t* name, const String& defaultText, int options) {
  if (!TryReadStringW(name, out, options)) out = defaultText;
}

bool RegistryKey::TryReadStringW(const wchar_t* name, String& out, int options) {
  RegistryValue value;
  if (!ReadValueW(name, value, options)) return false;
  value.ToTextW(out);
  return true;
}

bool RegistryKey::ReadMultiString(const char* name, Collection<String>& items, int options) {
  items.Clear();
  RegistryValue value;
  // The items were cleared first, so a failed read gives an empty list rather than old items. A
  // number is refused, while a REG_SZ or REG_BINARY value is split like a multi-string.
  if (!ReadValue(name, value, options) || value.storage != RegistryValue::kStorageText) return false;
  bool unquote = (options & kRegUnquoteItems) != 0;
  if (value.kind == RegistryValue::kKindTextW) SplitMultiString<wchar_t>(value.text, items, unquote);
  else SplitMultiString<char>(value.text, items, unquote);
  return true;
}

bool RegistryKey::ReadMultiStringW(const wchar_t* name, Collection<String>& items, int options) {
  items.Clear();
  RegistryValue value;
  if (!ReadValueW(name, value, options) || value.storage != RegistryValue::kStorageText) return false;
  SplitMultiString<wchar_t>(value.text, items, (options & kRegUnquoteItems) != 0);
  return true;
}

bool RegistryKey::ReadStringAt(HKEY root, const char* subkey, const char* name, String& out, int options) {
  RegistryKey key;
  // The mask hands just the open flag to OpenA; the full options go to ReadValue.
  if (key.OpenA(root, subkey, options & kRegOpenOnly, kRegAccessRead) == kRegOpenFailed) return false;
  RegistryValue value;
  if (!key.ReadValue(name, value, options)) return false;
  if ((options & kRegWide) != 0) value.ToTextW(out);
  else value.ToTextA(out);
  return true;
}

bool RegistryKey::ReadStringAtW(HKEY root, const wchar_t* subkey, const wchar_t* name, String& out, int options) {
  RegistryKey key;
  if (key.Open(root, subkey, options & kRegOpenOnly, kRegAccessRead) == kRegOpenFailed) return false;
  return key.TryReadStringW(name, out, options);
}

namespace {

// The folder part without its closing '\', which a key path must not end in.
template <typename Char>
bool SplitKeyPath(const Char* pathAndName, String& subkey, String& name) {
  bool split;
  if constexpr (sizeof(Char) == 1) {
    split = SplitPathA(pathAndName, subkey, name);
    if (split && subkey.Length() > 0 && subkey.TextA()[subkey.Length() - 1] == '\\') subkey.SetLength(subkey.Length() - 1);
  } else {
    split = SplitPathW(pathAndName, subkey, name);
    // SetLength counts bytes, so one UTF-16 unit is 2: "Software\App\" goes from 26 to 24 bytes.
    if (split && subkey.LengthW() > 0 && subkey.TextW()[subkey.LengthW() - 1] == L'\\') subkey.SetLength(subkey.Length() - 2);
  }
  return split;
}

}  // namespace

void RegistryKey::ReadStringByPath(String& out, HKEY root, const char* pathAndName, const String& defaultText,
                                   int options) {
  String subkey;
  String name;
  if (!SplitKeyPath(pathAndName, subkey, name) || !ReadStringAt(root, subkey.TextA(), name.TextA(), out, options)) {
    out = defaultText;
  }
}

void RegistryKey::ReadStringByPathW(String& out, HKEY root, const wchar_t* pathAndName, const String& defaultText,
                                    int options) {
  String subkey;
  String name;
  if (!SplitKeyPath(pathAndName, subkey, name) || !ReadStringAtW(root, subkey.TextW(), name.TextW(), out, options)) {
    out = defaultText;
  }
}

namespace {

// The value read by name (either width) and converted by a RegistryValue member, or the
// default when it can't be read.
template <typename Result, typename Char>
Result ReadConverted(RegistryKey& key, const Char* name, Result defaultValue, int options,
                     Result (RegistryValue::*convert)() const) {
  RegistryValue value;
  bool read;
  if constexpr (sizeof(Char) == 1) {
    read = key.ReadValue(name, value, options);
  } else {
    read = key.ReadValueW(name, value, options);
  }
  // The conversion is a member pointer so that one body serves the integer, bool and double
  // readers. It runs just after a successful read; otherwise value would hold nothing to convert.
  return read ? (value.*convert)() : defaultValue;
}

}  // namespace

int32_t RegistryKey::ReadInt(const char* name, int32_t defaultValue, int options) {
  return ReadConverted(*this, name, defaultValue, options, &RegistryValue::ToInt32);
}

int32_t RegistryKey::ReadIntW(const wchar_t* name, int32_t defaultValue, int options) {
  return ReadConverted(*this, name, defaultValue, options, &RegistryValue::ToInt32);
}

uint64_t RegistryKey::ReadUInt64(const char* name, uint64_t defaultValue, int options) {
  return ReadConverted(*this, name, defaultValue, options, &RegistryValue::ToUInt64);
}

bool RegistryKey::ReadBool(const char* name, bool defaultValue, int options) {
  return ReadConverted(*this, name, defaultValue, options, &RegistryValue::ToBool);
}

double RegistryKey::ReadDouble(const char* name, double defaultValue, int options) {
  return ReadConverted(*this, name, defaultValue, options, &RegistryValue::ToDouble);
}

bool RegistryKey::ValueExistsA(const char* name) const {
  // Without data and size pointers the query copies nothing and reports just whether the value is
  // there. A key that isn't open counts as having no values.
  return current_ != nullptr && RegQueryValueExA(current_, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool RegistryKey::ValueExistsW(const wchar_t* name) const {
  return current_ != nullptr && RegQueryValueExW(current_, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}
