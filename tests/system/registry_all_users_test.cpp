// Tests of the all-users registry operations over fake user hives: HKLM and HKU overridden by sandboxed keys.
#include "system/registry_key.h"

#include <string>
#include <vector>

#include "core/list.h"
#include "tests/system/registry_sandbox.h"

#include <gtest/gtest.h>

namespace {

// Runs the all-users registry functions on a sandbox that stands in for the machine and users
// roots, so real profiles are not touched. The fixture builds two users and two hives that must be
// passed over, then redirects both roots for the length of each test. Calls go through the
// redirected roots, while most results are checked by sandbox path. The last test also puts a
// recording function in place of key creation to see which security each call asks for.
constexpr wchar_t kProfileList[] = L"Machine\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

std::vector<std::wstring> Items(List<String>& list) {
  std::vector<std::wstring> out;
  Enumerator<String> walk;
  // Copies by stored length rather than up to the first zero, and keeps the list's order, which
  // the tests compare.
  for (walk.Start(list); walk.MoveNext();) out.push_back(std::wstring(walk.current->TextW(), walk.current->LengthW()));
  return out;
}

// Two users in ProfileList with a hive each, plus the hives that are not users.
class RegistryAllUsers : public testing::Test {
protected:
  void SetUp() override {
    for (const wchar_t* sid : {L"S-1-5-21-100", L"S-1-5-21-200"}) {
      box_.CreateClosed(std::wstring(kProfileList) + L"\\" + sid);
      box_.CreateClosed(std::wstring(L"Users\\") + sid);
    }
    // Neither of these may be listed as a user: one is the default hive, the other holds the first
    // user's classes.
    box_.CreateClosed(L"Users\\.DEFAULT");
    box_.CreateClosed(L"Users\\S-1-5-21-100_Classes");
    machine_ = box_.Create(L"Machine");
    users_ = box_.Create(L"Users");
    // Redirection comes after the keys are built, and both handles must stay open until it ends.
    machineOverride_ = new RootOverride(HKEY_LOCAL_MACHINE, machine_);
    usersOverride_ = new RootOverride(HKEY_USERS, users_);
    ASSERT_TRUE(machineOverride_->Ok() && usersOverride_->Ok());
  }
  void TearDown() override {
    // Redirections end before their keys are closed, so a root never points at a closed handle.
    delete usersOverride_;
    delete machineOverride_;
    RegCloseKey(users_);
    RegCloseKey(machine_);
  }
  // Looks under the sandbox's own path rather than HKEY_USERS, so the check doesn't depend on the
  // redirection.
  bool InHive(const wchar_t* sid, const std::wstring& rest) const {
    return box_.Exists(std::wstring(L"Users\\") + sid + L"\\" + rest);
  }

  RegistrySandbox box_;
  HKEY machine_ = nullptr;
  HKEY users_ = nullptr;
  RootOverride* machineOverride_ = nullptr;
  RootOverride* usersOverride_ = nullptr;
};

TEST_F(RegistryAllUsers, UsersComeFromProfileListElseFromTheHives) {
  List<String> sids;
  ASSERT_TRUE(ListUserSids(sids));
  EXPECT_EQ(Items(sids), (std::vector<std::wstring>{L"S-1-5-21-100", L"S-1-5-21-200"}));

  ASSERT_EQ(RegDeleteTreeW(machine_, L"SOFTWARE"), ERROR_SUCCESS);
  // This user has a hive but no ProfileList entry, so finding it proves the list came from the
  // hives. Three items rather than five also show that the call replaces the list's earlier
  // contents.
  box_.CreateClosed(L"Users\\S-1-5-21-300");
  ASSERT_TRUE(ListUserSids(sids));
  EXPECT_EQ(Items(sids), (std::vector<std::wstring>{L"S-1-5-21-100", L"S-1-5-21-200", L"S-1-5-21-300"}));
}

TEST_F(RegistryAllUsers, ValuesAndKeysInEveryHive) {
  ASSERT_TRUE(CreateKeyForAllUsers(L"Software\\Made", 0));
  EXPECT_TRUE(InHive(L"S-1-5-21-100", L"Software\\Made"));
  EXPECT_TRUE(InHive(L"S-1-5-21-200", L"Software\\Made"));

  const wchar_t text[] = L"value";
  // Ten bytes are the five characters of "value" without the terminating zero; reading must still
  // give the whole text. The missing keys on the path are created along the way.
  ASSERT_TRUE(WriteValueForAllUsers(L"Software\\Vq\\Sub", L"v", REG_SZ, text, 10, 0, 0));
  for (const wchar_t* sid : {L"S-1-5-21-100", L"S-1-5-21-200"}) {
    RegistryKey key;
    ASSERT_NE(key.Open(HKEY_USERS, (std::wstring(sid) + L"\\Software\\Vq\\Sub").c_str(), kRegOpenOnly, kRegAccessRead),
              kRegOpenFailed);
    String back;
    key.ReadStringW(back, L"v", String(L""), 0);
    EXPECT_EQ(std::wstring(back.TextW()), L"value");
  }

  // A hive that is gone is skipped.
  ASSERT_EQ(RegDeleteTreeW(users_, L"S-1-5-21-200"), ERROR_SUCCESS);
  EXPECT_TRUE(DeleteValueForAllUsers(L"Software\\Vq\\Sub", L"v", kRegDeleteEmptiedKey, 0));
  EXPECT_FALSE(InHive(L"S-1-5-21-100", L"Software\\Vq\\Sub"));
  // Only the emptied key itself goes; its parent stays although it is now empty as well.
  EXPECT_TRUE(InHive(L"S-1-5-21-100", L"Software\\Vq"));
  EXPECT_TRUE(DeleteValueForAllUsers(L"Software\\Vq\\Sub", L"v", 0, 0));  // nothing left to delete

  EXPECT_TRUE(DeleteKeyForAllUsers(L"Software\\Made", 0, 0));
  EXPECT_FALSE(InHive(L"S-1-5-21-100", L"Software\\Made"));
  EXPECT_TRUE(InHive(L"S-1-5-21-100", L"Software"));
}

// What each creation asked for: a descriptor or the inherited security.
std::vector<bool> creationsWithDescriptor;

LONG WINAPI RecordingCreate(HKEY root, LPCWSTR subkey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                            SECURITY_ATTRIBUTES* attributes, HKEY* key, DWORD* disposition) {
  // Attributes without a descriptor still mean inherited security, so both pointers are checked.
  creationsWithDescriptor.push_back(attributes != nullptr && attributes->lpSecurityDescriptor != nullptr);
  // Forwards to the system call, so keys are really created while being recorded.
  return RegCreateKeyExW(root, subkey, reserved, keyClass, options, access, attributes, key, disposition);
}

// The Everyone grant reaches the keys made in the hives; the view bits alone leave them
// inheriting.
TEST_F(RegistryAllUsers, CreationPassesTheEveryoneGrant) {
  creationsWithDescriptor.clear();
  SetRegistryCreateFunction(&RecordingCreate);
  bool plain = CreateKeyForAllUsers(L"Software\Plain", 0);
  std::vector<bool> plainCalls = creationsWithDescriptor;
  creationsWithDescriptor.clear();
  bool shared = CreateKeyForAllUsers(L"Software\Shared", kRegGrantEveryone);
  // Unhooked before the first ASSERT, which could otherwise leave the test with the recorder still
  // installed for later ones.
  SetRegistryCreateFunction(nullptr);
  ASSERT_TRUE(plain && shared);
  // Expects exactly two creations, matching the two users, both without a descriptor.
  EXPECT_EQ(plainCalls, std::vector<bool>(2, false));
  // Without this, the loop below would pass on an empty record.
  ASSERT_FALSE(creationsWithDescriptor.empty());
  for (bool withDescriptor : creationsWithDescriptor) EXPECT_TRUE(withDescriptor);
  EXPECT_TRUE(InHive(L"S-1-5-21-100", L"Software\Shared"));
  EXPECT_TRUE(InHive(L"S-1-5-21-200", L"Software\Shared"));
}

}  // namespace
