// [Registry2] records in a sandboxed key: every operation and type at install, the undo side, and records of a wrong shape.
#include "installer/registry_entries.h"

#include "installer/run_state.h"
#include "tests/system/registry_sandbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs one block of records through ApplyRegistryEntriesOf and then the same block through
// UndoRegistryEntries, checking the real registry after each step. The helpers read and write
// below HKEY_CURRENT_USER directly, so the results are judged independently of the code under
// test. The test seeds some values first, because several operations differ only in how they treat
// a value that already exists. The undo checks depend on the state the install step left behind,
// so the two halves can't be swapped or split.
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// The present flag tells a missing value from one that exists with zero bytes, which the "Odd"
// record relies on.
struct Value {
  DWORD type = 0;
  std::vector<BYTE> bytes;
  bool present = false;
};

// Any failure, including data larger than the 4096-byte buffer, comes back with present false and
// no bytes.
Value ReadValue(const std::wstring& subkey, const wchar_t* name) {
  Value value;
  std::vector<BYTE> bytes(4096);
  DWORD size = static_cast<DWORD>(bytes.size());
  // RegGetValueW refuses a 4-byte type of another size.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return value;
  LONG status = RegQueryValueExW(key, name, nullptr, &value.type, bytes.data(), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return value;
  bytes.resize(size);
  value.bytes = bytes;
  value.present = true;
  return value;
}

// Registry strings normally carry their terminating null in the data, so trailing nulls are
// dropped before comparing with a literal.
std::wstring TextOf(const Value& value) {
  std::wstring text(reinterpret_cast<const wchar_t*>(value.bytes.data()), value.bytes.size() / 2);
  while (!text.empty() && text.back() == 0) text.pop_back();
  return text;
}

void SetText(const std::wstring& subkey, const wchar_t* name, const wchar_t* text) {
  // The size is in bytes and includes the null: "old" is written as 8 bytes.
  RegSetKeyValueW(HKEY_CURRENT_USER, subkey.c_str(), name, REG_SZ, text, static_cast<DWORD>((wcslen(text) + 1) * 2));
}

bool KeyExists(const std::wstring& subkey) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

String Records(const std::wstring& text) { return String(text.c_str()); }

TEST(RegistryEntries, InstallAndUndoSides) {
  RegistrySandbox sandbox;
  ASSERT_NE(sandbox.Key(), nullptr);
  const std::wstring vals = sandbox.Below(L"Vals"), temp = sandbox.Below(L"Temp");
  const std::wstring hkcu = L"\\HKCU\\" + sandbox.Subkey();
  const std::wstring hkau = L"\\HKAU\\" + sandbox.Subkey();
  // These four start as "old", so a later "old", "new" or absence shows what the operation did.
  // New6 and Plain are left unseeded on purpose of contrast: Keep6 and New6 share operation 6 and
  // differ only in this.
  SetText(vals, L"Pre", L"old");
  SetText(vals, L"Gone", L"old");
  SetText(vals, L"Keep6", L"old");
  SetText(vals, L"Both", L"old");
  InstallDirW = String(L"C:\\Inst");
  // The failure text is compared as a whole later, so it must start empty.
  FailureText = String();
  // A record is a key alone, or key, name, type, data and operation separated by commas.
  // "Vals,Dw,4,305419896,3" is therefore a REG_DWORD with operation 3, which sets at install and
  // deletes at undo. The last line has neither shape and must be reported without stopping the
  // records before it.
  String records = Records(hkcu + L"\\Made\r\n" +                              //
                           hkcu + L"\\Vals,Sz,1,%InstallDir%\\x,3\r\n" +       //
                           hkcu + L"\\Vals,Ex,2,%InstallDir%\\y,3\r\n" +       //
                           hkcu + L"\\Vals,Bin,3,0a 0B ff,3\r\n" +             //
                           hkcu + L"\\Vals,Dw,4,305419896,3\r\n" +             //
                           hkcu + L"\\Vals,Qw,11,4294967297,3\r\n" +           //
                           hkcu + L"\\Vals,Odd,5,ignored,3\r\n" +              //
                           hkcu + L"\\Vals,Pre,1,new,4\r\n" +                  //
                           hkcu + L"\\Vals,Gone,1,new,2\r\n" +                 //
                           hkcu + L"\\Vals,Keep6,1,new,6\r\n" +                //
                           hkcu + L"\\Vals,New6,1,new,6\r\n" +                 //
                           hkcu + L"\\Vals,Both,1,new,5\r\n" +                 //
                           hkcu + L"\\Vals,Plain,1,kept,1\r\n" +               //
                           hkcu + L"\\Temp\r\n" + hkcu + L"\\Temp\\Sub\r\n" +  //
                           hkcu + L"\\Temp,V,1,x,3\r\n" + hkcu + L"\\Temp\\Sub,W,1,x,3\r\n" +
                           hkau + L"\\All,Au,1,yes,3\r\n" +  //
                           L"a,b,c\r\n");
  ApplyRegistryEntriesOf(records);

  EXPECT_TRUE(KeyExists(sandbox.Below(L"Made")));
  Value sz = ReadValue(vals, L"Sz");
  EXPECT_EQ(sz.type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(TextOf(sz), L"C:\\Inst\\x") << "REG_SZ data is expanded";
  Value ex = ReadValue(vals, L"Ex");
  EXPECT_EQ(ex.type, static_cast<DWORD>(REG_EXPAND_SZ));
  EXPECT_EQ(TextOf(ex), L"%InstallDir%\\y") << "REG_EXPAND_SZ data as written";
  // The input "0a 0B ff" mixes upper and lower case digits, and both must parse.
  EXPECT_EQ(ReadValue(vals, L"Bin").bytes, (std::vector<BYTE>{0x0a, 0x0b, 0xff}));
  // 305419896 is 0x12345678, stored with its lowest byte first.
  EXPECT_EQ(ReadValue(vals, L"Dw").bytes, (std::vector<BYTE>{0x78, 0x56, 0x34, 0x12}));
  // 4294967297 is 2^32 + 1, so a 1 appears in each half; a parser limited to 32 bits would lose
  // the upper one.
  EXPECT_EQ(ReadValue(vals, L"Qw").bytes, (std::vector<BYTE>{1, 0, 0, 0, 1, 0, 0, 0}));
  Value odd = ReadValue(vals, L"Odd");
  EXPECT_TRUE(odd.present);
  EXPECT_EQ(odd.type, 5u);
  EXPECT_TRUE(odd.bytes.empty()) << "another type is an empty value";
  EXPECT_FALSE(ReadValue(vals, L"Pre").present) << "operation 4 deletes at install";
  EXPECT_EQ(TextOf(ReadValue(vals, L"Gone")), L"old") << "operation 2 does nothing at install";
  EXPECT_EQ(TextOf(ReadValue(vals, L"Keep6")), L"old") << "operation 6 keeps an existing value";
  EXPECT_EQ(TextOf(ReadValue(vals, L"New6")), L"new");
  // Both was seeded, so its absence shows that operation 5 deletes at install.
  EXPECT_FALSE(ReadValue(vals, L"Both").present);
  EXPECT_EQ(TextOf(ReadValue(sandbox.Below(L"All"), L"Au")), L"yes") << "Wine's one profile is HKCU";
  EXPECT_EQ(Wide(FailureText), L"Illegal registry entry: a,b,c\r\n");

  UndoRegistryEntries(records);
  // Gone belongs in this list although install left it alone: operation 2 takes effect only at
  // undo.
  for (const wchar_t* name : {L"Sz", L"Ex", L"Bin", L"Dw", L"Qw", L"Odd", L"Gone"})
    EXPECT_FALSE(ReadValue(vals, name).present) << Wide(String(name));
  EXPECT_EQ(TextOf(ReadValue(vals, L"Keep6")), L"old");
  // Operation 1 sets at install and has no undo, so the value stays.
  EXPECT_EQ(TextOf(ReadValue(vals, L"Plain")), L"kept");
  EXPECT_FALSE(ReadValue(sandbox.Below(L"All"), L"Au").present);
  // The records name Temp before Temp\Sub, so undo can't simply delete keys in the order written.
  EXPECT_FALSE(KeyExists(temp)) << "the keys go once their values went, child before parent";
  EXPECT_FALSE(KeyExists(sandbox.Below(L"Made")));
  EXPECT_TRUE(KeyExists(vals)) << "a key record is needed to delete a key";
  // This global outlives the test, so the expected error is cleared for whatever runs next in the
  // process.
  FailureText = String();
}

}  // namespace
