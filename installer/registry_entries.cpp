// [Registry2] records: keys created and values written or deleted at install, the recorded ones removed at uninstall.
#include "installer/registry_entries.h"

#include "core/code_pages.h"
#include "core/delimited_records.h"
#include "core/ptr_vector.h"
#include "installer/install_log.h"
#include "installer/product_registry.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/variables.h"
#include "system/error_text.h"
#include "system/registry_key.h"

namespace {

constexpr const wchar_t* kAllUsersRoot = L"\\HKAU\\";
constexpr int kAllUsersRootUnits = 6;

// These numbers are read straight from a record's fifth field, so changing one changes the meaning
// of settings and of uninstall data already written. Operation 2 does nothing at install; 5
// deletes both at install and at uninstall.
enum Operation { kWrite = 1, kDeleteAtUninstall = 2, kWriteDeleteAtUninstall = 3, kDelete = 4, kDeleteBoth = 5,
                 kWriteIfMissing = 6 };

bool IsAllUsers(const String& path) { return path.StartsWithNoCaseW(kAllUsersRoot); }

String AllUsersSubkey(const String& path) {
  // \HKAU\Software\Name becomes Software\Name. Call this only after IsAllUsers, because a path
  // shorter than six units would be read past its end.
  return String(path.TextW() + kAllUsersRootUnits);
}

// The all-users helpers and DeleteKeyByPathW take only the view bits, while OpenByPath takes the
// whole access word. Both come from RegistryStepAccess, so writes and deletions reach the same
// view.
int Wow64Bits() { return static_cast<int>(RegistryStepAccess() & kRegWow64Bits); }

// The records of a UTF-16 text, each with its raw text and its fields.
template <class Visit>
void ForEachRecord(const String& records, Visit&& visit) {
  MemoryRecordSource source(records, kRecordUtf16LE);
  String record;
  while (ReadDelimitedRecordFrom(source, record, kRecordUtf16LE, 0, ",", nullptr)) {
    PtrVector<String> fields;
    SplitDelimitedLine(record, fields, ",", kRecordUtf16LE, 0);
    visit(record, fields);
  }
}

int HexDigit(wchar_t unit) {
  if (unit >= L'0' && unit <= L'9') return unit - L'0';
  if (unit >= L'a' && unit <= L'f') return unit - L'a' + 10;
  if (unit >= L'A' && unit <= L'F') return unit - L'A' + 10;
  return -1;
}

// Pairs of hexadecimal digits after the blanks are removed; an odd last digit or a
// non-digit ends the data.
String HexBytes(const String& text) {
  String digits;
  for (int i = 0; i < text.LengthW(); ++i)
    if (text.TextW()[i] != L' ' && text.TextW()[i] != L'\t') digits.AppendCharW(text.TextW()[i]);
  String bytes;
  // "0A 1f 3" becomes the digits 0A1f3 and gives the bytes 0x0A and 0x1F; the single 3 is dropped.
  for (int i = 0; i + 1 < digits.LengthW(); i += 2) {
    int high = HexDigit(digits.TextW()[i]), low = HexDigit(digits.TextW()[i + 1]);
    if (high < 0 || low < 0) break;
    char byte = static_cast<char>(high * 16 + low);
    bytes.Append(String(&byte, 1));
  }
  return bytes;
}

// The lengths here are in bytes, two for each UTF-16 unit. The terminator is part of the stored
// data, as the registry expects for strings: "ab" gives six bytes.
String WideTextBytes(const String& text) {
  static const wchar_t kEnd = 0;
  String bytes(text.TextW(), text.LengthW() * 2);
  bytes.Append(String(&kEnd, 2));
  return bytes;
}

String ValueBytes(DWORD type, const String& data) {
  switch (type) {
    case REG_SZ: {
      // ExpandVariables changes its argument, so it gets a copy. REG_EXPAND_SZ below skips this
      // step and is stored as the record has it.
      String expanded = data;
      ExpandVariables(expanded);
      return WideTextBytes(expanded);
    }
    case REG_EXPAND_SZ: return WideTextBytes(data);
    case REG_BINARY: return HexBytes(data);
    case REG_DWORD: {
      // Only the low 32 bits are kept, so 4294967297 is stored as 1.
      uint32_t value = static_cast<uint32_t>(data.ToUInt64W());
      return String(&value, 4);
    }
    case REG_QWORD: {
      uint64_t value = data.ToUInt64W();
      return String(&value, 8);
    }
    default: return String();
  }
}

void DeleteValueRecord(const String& path, const String& name) {
  if (IsAllUsers(path)) {
    DeleteValueForAllUsers(AllUsersSubkey(path).TextW(), name.TextW(), 0, Wow64Bits());
    return;
  }
  RegistryKey key;
  // Opens without creating, so deleting a value never leaves a new empty key behind.
  if (key.OpenByPath(path.TextW(), kRegOpenOnly, RegistryStepAccess()) == kRegOpenFailed) return;
  key.DeleteValueW(name.TextW());
}

void LogErrorLine(DWORD error) {
  InstallLog::WriteW(ErrorTextWithEnglish(error));
  InstallLog::WriteCStringW(L"\r\n");
}

void WriteValueRecord(const String& path, const String& name, DWORD type, const String& data, int operation) {
  String bytes = ValueBytes(type, data);
  // Operations 1 and 3 replace a value that is already there; only 6 asks for it to be kept.
  int options = operation == kWriteIfMissing ? kRegKeepExisting : 0;
  if (IsAllUsers(path)) {
    WriteValueForAllUsers(AllUsersSubkey(path).TextW(), name.TextW(), type, bytes.TextA(), bytes.Length(),
                          Wow64Bits(), options);
    return;
  }
  RegistryKey key;
  if (key.OpenByPath(path.TextW(), 0, RegistryStepAccess()) == kRegOpenFailed) {
    // Read before the log calls, which may change the last error.
    DWORD error = GetLastError();
    InstallLog::WriteManyW(L"Failed to create registry key: ", path.TextW(), L"\r\n", nullptr);
    LogErrorLine(error);
    return;
  }
  if (key.WriteRawW(name.TextW(), type, bytes.TextA(), bytes.Length(), options)) return;
  DWORD error = GetLastError();
  InstallLog::WriteManyW(L"Failed to create registry value \"", name.TextW(), L"\": ", nullptr);
  LogErrorLine(error);
}

void CreateKeyRecord(String path) {
  path.TrimSpaceW();
  if (path.LengthW() == 0) return;
  if (IsAllUsers(path)) {
    CreateKeyForAllUsers(AllUsersSubkey(path).TextW(), Wow64Bits());
    return;
  }
  RegistryKey key;
  key.OpenByPath(path.TextW(), 0, RegistryStepAccess());
}

// The fields are path, name, type, data and operation, and the caller must have checked that there
// are five. An operation outside 1 to 6 changes nothing.
void ApplyValueRecord(PtrVector<String>& fields) {
  const String& path = fields.At(0);
  const String& name = fields.At(1);
  DWORD type = static_cast<DWORD>(fields.At(2).ToUInt64W());
  int operation = static_cast<int>(fields.At(4).ToUInt64W());
  if (operation == kDelete || operation == kDeleteBoth) DeleteValueRecord(path, name);
  if (operation == kWrite || operation == kWriteDeleteAtUninstall || operation == kWriteIfMissing)
    WriteValueRecord(path, name, type, fields.At(3), operation);
}

bool IsDeletedAtUninstall(int operation) {
  return operation == kDeleteAtUninstall || operation == kWriteDeleteAtUninstall || operation == kDeleteBoth;
}

void DeleteKeyIfEmpty(String path) {
  path.TrimSpaceW();
  // Spares keys near a root: HKLM\Software has one '\' and stays, while HKLM\Software\Name has two
  // and may go.
  if (path.CountCharW(L'\\') < 2) return;
  if (IsAllUsers(path)) {
    DeleteKeyForAllUsers(AllUsersSubkey(path).TextW(), kRegDeleteOnlyEmpty, Wow64Bits());
    return;
  }
  RegistryKey::DeleteKeyByPathW(path.TextW(), kRegDeleteOnlyEmpty, Wow64Bits());
}

}  // namespace

void ApplyRegistryEntriesOf(const String& records) {
  ForEachRecord(records, [](const String& record, PtrVector<String>& fields) {
    if (fields.count == 1) {
      CreateKeyRecord(fields.At(0));
    } else if (fields.count == 5) {
      ApplyValueRecord(fields);
    } else {
      // A malformed record is reported with its raw text, and the records after it are still
      // applied.
      FailureText.AppendW(L"Illegal registry entry: ");
      FailureText.Append(record);
      FailureText.AppendW(L"\r\n");
    }
  });
}

void ApplyRegistryEntries() {
  if (Settings.registry2Entries.Length() == 0 || !RegistryStepsRun()) return;
  ApplyRegistryEntriesOf(Settings.registry2Entries);
}

void UndoRegistryEntries(const String& records) {
  // Keys are collected first and deleted after the loop, since a value record further down may
  // still have to empty them.
  PtrVector<String> keys;
  ForEachRecord(records, [&](const String&, PtrVector<String>& fields) {
    if (fields.count == 1) keys.Add(fields.At(0));
    if (fields.count == 5 && IsDeletedAtUninstall(static_cast<int>(fields.At(4).ToUInt64W())))
      DeleteValueRecord(fields.At(0), fields.At(1));
  });
  // Install order usually lists a parent before its subkey, so going backwards removes the subkey
  // first and can leave the parent empty in time for its own turn.
  for (int i = keys.count - 1; i >= 0; --i) DeleteKeyIfEmpty(keys.At(i));
}

void UndoRecordedRegistryEntries(const String& utf8Records) {
  String records;
  // ForEachRecord reads UTF-16 only, so the text is converted first.
  MultiByteStringToUtf16(utf8Records, records, kCodePageUtf8);
  UndoRegistryEntries(records);
}
