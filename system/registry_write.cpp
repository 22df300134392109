// RegistryKey writes: raw data, texts, numbers, multi-strings and tagged values, and value deletion.
#include "system/registry_key.h"

#include "core/code_pages.h"

namespace {

// Writes and deletes registry values on the current key. Texts, multi-strings and tagged values
// are turned into bytes, a size and a type, then go through WriteRawOf to WriteRawA or WriteRawW,
// which make the registry call; the plain number writers call those two directly. Deletions end in
// DeleteValueOf. For texts, numbers and tagged values kRegDeleteEmpty turns an empty or zero value
// into a deletion before a write is reached, while kRegKeepExisting is tested right before the
// registry call. A null current_ is refused at both ends with ERROR_INVALID_HANDLE.
DWORD TextType(int options) {
  if ((options & kRegAsBinary) != 0) return REG_BINARY;
  return (options & kRegAsExpandable) != 0 ? REG_EXPAND_SZ : REG_SZ;
}

String WideName(const char* name) {
  String wide;
  // A null name gives an empty String, so callers test name again to pass null on as null.
  if (name != nullptr) MultiByteToUtf16(name, kMeasureLength, wide, kAnsiCodePage);
  return wide;
}

template <typename Unit> int TextUnits(const Unit* text) {
  int n = 0;
  if (text != nullptr) {
    while (text[n] != 0) ++n;
  }
  return n;
}

template <typename Unit> void AppendUnit(String& data, Unit unit) {
  if constexpr (sizeof(Unit) == 1) data.AppendCharA(unit);
  else data.AppendCharW(unit);
}

}  // namespace

bool RegistryKey::WriteRawA(const char* name, DWORD type, const void* data, int size, int options) {
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // Counts as success without writing, and the last error isn't set to a result on this way out.
  if ((options & kRegKeepExisting) != 0 && ValueExistsA(name)) return true;
  LONG error = RegSetValueExA(current_, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  // Registry calls return their error instead of setting the last error, so it is stored here for
  // the caller.
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

bool RegistryKey::WriteRawW(const wchar_t* name, DWORD type, const void* data, int size, int options) {
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if ((options & kRegKeepExisting) != 0 && ValueExistsW(name)) return true;
  LONG error = RegSetValueExW(current_, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  SetLastError(error);
  return error == ERROR_SUCCESS;
}

// An empty text under kRegDeleteEmpty deletes the value instead; the text goes without
// its terminator.
bool RegistryKey::WriteTextBytes(const void* name, bool wide, const void* bytes, int size, int options) {
  // Comes before WriteRawOf, so the deletion happens even with kRegKeepExisting. The result is
  // true just when a value was removed; one that didn't exist gives false.
  if ((options & kRegDeleteEmpty) != 0 && size == 0) return DeleteValueOf(name, wide) == kRegDeleted;
  return WriteRawOf(name, wide, TextType(options), bytes, size, options);
}

bool RegistryKey::WriteStringA(const char* name, const char* text, int options) {
  return WriteTextBytes(name, false, text, TextUnits(text), options);
}

bool RegistryKey::WriteStringW(const wchar_t* name, const wchar_t* text, int options) {
  // Sizes are bytes, so the unit count is doubled: "abc" is 6. A null text counts 0 units and is
  // treated as an empty one.
  return WriteTextBytes(name, true, text, TextUnits(text) * 2, options);
}

bool RegistryKey::WriteStringObjectA(const char* name, const String& text, int options) {
  if ((options & kRegWide) == 0) return WriteTextBytes(name, false, text.Data(), text.Length(), options);
  // With kRegWide just the name is converted; text must already hold UTF-16, since its bytes are
  // passed on unchanged.
  String wideName = WideName(name);
  return WriteTextBytes(name != nullptr ? wideName.TextW() : nullptr, true, text.Data(), text.Length(), options);
}

bool RegistryKey::WriteStringObjectW(const wchar_t* name, const String& text, int options) {
  return WriteTextBytes(name, true, text.Data(), text.Length(), options);
}

bool RegistryKey::WriteDword(const char* name, DWORD value, int options) {
  if ((options & kRegDeleteEmpty) != 0 && value == 0) {
    // The result is true whatever the deletion did; the last error still tells its outcome.
    DeleteValueA(name);
    return true;
  }
  return WriteRawA(name, REG_DWORD, &value, 4, options);
}

bool RegistryKey::WriteDwordW(const wchar_t* name, DWORD value, int options) {
  if ((options & kRegDeleteEmpty) != 0 && value == 0) {
    DeleteValueW(name);
    return true;
  }
  return WriteRawW(name, REG_DWORD, &value, 4, options);
}

bool RegistryKey::WriteBool(const char* name, bool value) { return WriteDword(name, value ? 1 : 0, 0); }

bool RegistryKey::WriteQword(const char* name, uint64_t value, int options) {
  if ((options & kRegDeleteEmpty) != 0 && value == 0) {
    DeleteValueA(name);
    return true;
  }
  return WriteRawA(name, REG_QWORD, &value, 8, options);
}

bool RegistryKey::WriteDouble(const char* name, double value) {
  // The temporary String lives until the whole expression ends, so its text stays valid during the
  // write.
  return WriteStringA(name, String::FromDoubleA(value, 6).TextA(), 0);
}

// Each item and a NUL (in double quotes with kRegQuoteItems), then one more NUL; no
// items give an empty value.
template <typename Unit> bool RegistryKey::WriteMultiStringOf(const void* name, Collection<String>& items, int options) {
  String data;
  bool quote = (options & kRegQuoteItems) != 0;
  Enumerator<String> walk;
  // "a" and "b" as 8-bit text become 'a' 0 'b' 0 0, which is 5 bytes, or 9 with quotes. Items are
  // appended without conversion, so they must already have Unit's width.
  for (walk.Start(items); walk.MoveNext();) {
    if (quote) AppendUnit<Unit>(data, '"');
    data.Append(*walk.current);
    if (quote) AppendUnit<Unit>(data, '"');
    AppendUnit<Unit>(data, 0);
  }
  if (items.count > 0) AppendUnit<Unit>(data, 0);
  return WriteRawOf(name, sizeof(Unit) == 2, REG_MULTI_SZ, data.Data(), data.Length(), options);
}

bool RegistryKey::WriteMultiStringA(const char* name, Collection<String>& items, int options) {
  return WriteMultiStringOf<char>(name, items, options);
}

bool RegistryKey::WriteMultiStringW(const wchar_t* name, Collection<String>& items, int options) {
  return WriteMultiStringOf<wchar_t>(name, items, options);
}

bool RegistryKey::WriteRawOf(const void* name, bool wide, DWORD type, const void* data, int size, int options) {
  if (wide) return WriteRawW(static_cast<const wchar_t*>(name), type, data, size, options);
  return WriteRawA(static_cast<const char*>(name), type, data, size, options);
}

// 64-bit kinds as REG_QWORD, other numbers as REG_DWORD of their low 32 bits, the rest
// as text of the value's text type.
bool RegistryKey::WriteTypedValueOf(const void* name, bool wide, const RegistryValue& value, int options) {
  // A value of no kind has nothing to write, so it deletes even without kRegDeleteEmpty.
  if (value.kind == RegistryValue::kKindNone || ((options & kRegDeleteEmpty) != 0 && value.IsEmptyOrZero())) {
    DeleteValueOf(name, wide);
    return true;
  }
  if (value.storage == RegistryValue::kStorageInteger) {
    if (value.kind == RegistryValue::kKindInt64 || value.kind == RegistryValue::kKindUInt64) {
      return WriteRawOf(name, wide, REG_QWORD, &value.integer, 8, options);
    }
    // An Int32 of -1 is held as 64 one bits; the low half 0xFFFFFFFF is stored, and reading it
    // back through SetInt32 gives -1 again.
    DWORD low = static_cast<DWORD>(value.integer);
    return WriteRawOf(name, wide, REG_DWORD, &low, 4, options);
  }
  String text;
  if (wide) value.ToTextW(text);
  else value.ToTextA(text);
  return WriteTextBytes(name, wide, text.Data(), text.Length(), options);
}

bool RegistryKey::WriteTypedValueA(const char* name, const RegistryValue& value, int options) {
  if ((options & kRegWide) == 0) return WriteTypedValueOf(name, false, value, options);
  String wideName = WideName(name);
  return WriteTypedValueOf(name != nullptr ? wideName.TextW() : nullptr, true, value, options);
}

bool RegistryKey::WriteTypedValueW(const wchar_t* name, const RegistryValue& value, int options) {
  return WriteTypedValueOf(name, true, value, options);
}

int RegistryKey::DeleteValueOf(const void* name, bool wide) {
  if (current_ == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    // A key that isn't open is reported like a missing value; the last error tells the two apart.
    return kRegNotFound;
  }
  LONG error = wide ? RegDeleteValueW(current_, static_cast<const wchar_t*>(name))
                    : RegDeleteValueA(current_, static_cast<const char*>(name));
  SetLastError(error);
  if (error == ERROR_SUCCESS) return kRegDeleted;
  return error == ERROR_FILE_NOT_FOUND ? kRegNotFound : kRegDeleteFailed;
}

int RegistryKey::DeleteValueA(const char* name) { return DeleteValueOf(name, false); }
int RegistryKey::DeleteValueW(const wchar_t* name) { return DeleteValueOf(name, true); }
