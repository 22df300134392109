// Security: the wrappers' result styles, the Everyone grants on a sandbox key, ownership, privileges, elevation and session ending.
#include "system/security.h"

#include "core/platform.h"
#include "system/shutdown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A key of the test's own under HKEY_CURRENT_USER, deleted afterwards.
class SandboxKey {
public:
  // The process id and the given word keep keys of parallel runs and of different rows apart. The
  // word is widened char by char, so it has to be ASCII. If creation fails key_ stays null, and
  // the tests notice when they set a DACL on it.
  explicit SandboxKey(const char* what) {
    subkey_ = L"Software\\vq-tests\\security-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
              std::wstring(what, what + strlen(what));
    RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  }
  ~SandboxKey() {
    // Closed before the deletion, because a key deleted while open lingers until its last handle
    // is closed.
    RegCloseKey(key_);
    RegDeleteKeyW(HKEY_CURRENT_USER, subkey_.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\vq-tests");  // only once it is empty
  }
  HKEY Key() const { return key_; }
  // The object name of GetNamedSecurityInfoW for a key.
  std::wstring ObjectName() const { return L"CURRENT_USER\\" + subkey_; }

private:
  std::wstring subkey_;
  HKEY key_ = nullptr;
};

// A comparable copy of one access control entry, with the SID reduced to a well-known type.
// Equality looks at the four fields, but the order uses only SID and type: that is enough to
// compare lists regardless of their order in the DACL, as long as no two entries share both.
struct Ace {
  int type;
  int flags;
  DWORD mask;
  WELL_KNOWN_SID_TYPE sid;  // WinNullSid for any other SID
  bool operator==(const Ace& o) const { return type == o.type && flags == o.flags && mask == o.mask && sid == o.sid; }
  bool operator<(const Ace& o) const { return sid < o.sid || (sid == o.sid && type < o.type); }
};

// Only these SIDs are recognized when a DACL is read back. An expected entry for another SID, say
// the Administrators group, would read as WinNullSid and never match until it is added here.
const WELL_KNOWN_SID_TYPE kNamedSids[] = {WinWorldSid, WinLocalSystemSid, WinBuiltinGuestsSid, WinNetworkSid};

// Taking the array by reference keeps its size, so sizeof gives the full buffer and not the size
// of a pointer. CreateWellKnownSid reads that size as the room available.
bool MakeSid(WELL_KNOWN_SID_TYPE type, BYTE (&sid)[SECURITY_MAX_SID_SIZE]) {
  DWORD size = sizeof sid;
  return CreateWellKnownSid(type, nullptr, sid, &size);
}

WELL_KNOWN_SID_TYPE NameOf(PSID sid) {
  for (WELL_KNOWN_SID_TYPE type : kNamedSids)
    if (IsWellKnownSid(sid, type)) return type;
  return WinNullSid;
}

// Replaces the key's DACL (RegSetKeySecurity keeps it exactly); a null list sets a NULL DACL.
bool SetKeyDacl(HKEY key, const std::vector<Ace>* aces) {
  // An ACL has to start on a DWORD boundary. The fixed room also bounds the list: an entry that no
  // longer fits makes the add call fail and the function return false.
  alignas(4) BYTE buffer[1024];
  ACL* acl = reinterpret_cast<ACL*>(buffer);
  if (!InitializeAcl(acl, sizeof buffer, ACL_REVISION)) return false;
  // A null list loops over an empty temporary. Entries are appended in the order given, so a
  // denied entry can follow an allowed one, an order that Windows' own editing tools avoid but the
  // tests need.
  for (const Ace& ace : aces ? *aces : std::vector<Ace>()) {
    BYTE sid[SECURITY_MAX_SID_SIZE];
    if (!MakeSid(ace.sid, sid)) return false;
    BOOL ok = ace.type == ACCESS_DENIED_ACE_TYPE ? AddAccessDeniedAceEx(acl, ACL_REVISION, ace.flags, ace.mask, sid)
                                                  : AddAccessAllowedAceEx(acl, ACL_REVISION, ace.flags, ace.mask, sid);
    if (!ok) return false;
  }
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  // TRUE with a null ACL means a NULL DACL, which lets everyone in. An ACL without entries is the
  // opposite and lets nobody in, so the two must not be mixed up here.
  SetSecurityDescriptorDacl(&descriptor, TRUE, aces ? acl : nullptr, FALSE);
  return RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor) == ERROR_SUCCESS;
}

// The object's DACL entries, sorted; "null" is set for a NULL DACL.
std::vector<Ace> ReadAces(const std::wstring& name, SE_OBJECT_TYPE type, bool* null = nullptr) {
  std::vector<Ace> aces;
  ACL* dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(name.c_str(), type, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                            &descriptor) != ERROR_SUCCESS)
    return aces;
  // Written only after a successful read; on failure the caller's flag keeps its old value and the
  // list comes back empty.
  if (null) *null = dacl == nullptr;
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    // Denied and allowed entries have the same layout of header, mask and SID, so one pointer type
    // reads both.
    ACCESS_ALLOWED_ACE* ace = nullptr;
    GetAce(dacl, i, reinterpret_cast<void**>(&ace));
    aces.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask, NameOf(&ace->SidStart)});
  }
  // The DACL pointer leads into this block, so it is freed only after the entries have been copied
  // out.
  LocalFree(descriptor);
  std::sort(aces.begin(), aces.end());
  return aces;
}

const Ace kDenyGuests = {ACCESS_DENIED_ACE_TYPE, 0, KEY_SET_VALUE, WinBuiltinGuestsSid};
const Ace kDenyNetwork = {ACCESS_DENIED_ACE_TYPE, 0, KEY_ALL_ACCESS, WinNetworkSid};
const Ace kAllowSystem = {ACCESS_ALLOWED_ACE_TYPE, 0, KEY_ALL_ACCESS, WinLocalSystemSid};
// What a grant should leave on the object: the generic right as stored, unmapped, with both
// inheritance flags so that objects created below receive it too.
const Ace kEveryoneInherited = {ACCESS_ALLOWED_ACE_TYPE, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE, GENERIC_ALL,
                                WinWorldSid};

// Empties or replaces one slot for the test's life.
class ScopedSlot {
public:
  // The slot is named by a pointer to member, so one class serves every function pointer in the
  // table. The initializers run in the order the members are declared: slot_ must be bound before
  // saved_ reads the old pointer through it. A null value acts like a function the system doesn't
  // have.
  ScopedSlot(void* SecurityEntryPoints::*member, void* value)
      : slot_(GetSecurityEntryPoints().*member), saved_(slot_) {
    slot_ = value;
  }
  // Runs on an early return from a failed ASSERT as well, so a broken slot can't leak into the
  // next test.
  ~ScopedSlot() { slot_ = saved_; }

private:
  void*& slot_;
  void* saved_;
};

// Whether the named privilege is enabled in the process's token now.
bool IsPrivilegeEnabled(const char* name) {
  // A privilege's LUID is assigned by the running system and has to be looked up by name. An
  // unknown name, an unreadable token and a privilege the token doesn't hold all give false, just
  // like a disabled one.
  LUID luid;
  if (!LookupPrivilegeValueA(nullptr, name, &luid)) return false;
  TokenHandle token;
  String info;
  if (!token.Open(nullptr, TOKEN_QUERY) || !GetTokenInformationString(token.Get(), TokenPrivileges, info)) return false;
  const TOKEN_PRIVILEGES* privileges = reinterpret_cast<const TOKEN_PRIVILEGES*>(info.Data());
  for (DWORD i = 0; i < privileges->PrivilegeCount; ++i) {
    const LUID_AND_ATTRIBUTES& p = privileges->Privileges[i];
    if (p.Luid.LowPart == luid.LowPart && p.Luid.HighPart == luid.HighPart) return p.Attributes & SE_PRIVILEGE_ENABLED;
  }
  return false;
}

// Has the signature of the real function, so it can sit in the slot. It reports failure and hands
// out no list, leaving the caller nothing to free or apply.
DWORD WINAPI SetEntriesOutOfMemory(ULONG, EXPLICIT_ACCESS_A*, ACL*, ACL** newAcl) {
  *newAcl = nullptr;
  return ERROR_NOT_ENOUGH_MEMORY;
}

TEST(SecurityGrant, DeniedEntriesGiveWayToEveryone) {
  struct Row {
    const char* what;
    void* SecurityEntryPoints::*broken;  // a slot replaced for the row, or null
    void* replacement;
    DWORD expected;
    std::vector<Ace> after;
  };
  // The denied entries sit on both sides of the allowed one. Deleting an entry moves the later
  // ones down by an index, so a removal loop that ignored this could skip one.
  const std::vector<Ace> before = {kDenyGuests, kAllowSystem, kDenyNetwork};
  const Row rows[] = {
      {"grant", nullptr, nullptr, 0, {kEveryoneInherited, kAllowSystem}},
      // The DACL without its denied entries is still written back.
      {"merge fails", &SecurityEntryPoints::setEntriesInAclA, reinterpret_cast<void*>(&SetEntriesOutOfMemory),
       ERROR_NOT_ENOUGH_MEMORY, {kAllowSystem}},
      {"no Everyone SID", &SecurityEntryPoints::createWellKnownSid, nullptr, ERROR_NONE_MAPPED, {kAllowSystem}},
      // Without a token there is no owner change, and the grant goes on.
      {"no token", &SecurityEntryPoints::openProcessToken, nullptr, 0, {kEveryoneInherited, kAllowSystem}},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SandboxKey key(row.what);
    ASSERT_TRUE(SetKeyDacl(key.Key(), &before)) << i;
    DWORD code;
    if (row.broken) {
      // The replacement lasts just for this call. The branch exists because a ScopedSlot needs a
      // slot to bind to, and the plain rows have none.
      ScopedSlot slot(row.broken, row.replacement);
      code = GrantEveryoneFullAccess(key.ObjectName().c_str(), SE_REGISTRY_KEY);
    } else {
      code = GrantEveryoneFullAccess(key.ObjectName().c_str(), SE_REGISTRY_KEY);
    }
    EXPECT_EQ(code, row.expected) << i;
    // The row is const and written in readable order; ReadAces returns a sorted list, so a sorted
    // copy is compared.
    std::vector<Ace> after = row.after;
    std::sort(after.begin(), after.end());
    EXPECT_TRUE(ReadAces(key.ObjectName(), SE_REGISTRY_KEY) == after) << i;
  }
}

TEST(SecurityGrant, NullDaclEndsAsEveryoneAlone) {
  SandboxKey key("null");
  ASSERT_TRUE(SetKeyDacl(key.Key(), nullptr));
  bool null = false;
  // Confirms the starting state first: without it, a DACL that was never null would let the test
  // pass for the wrong reason.
  ReadAces(key.ObjectName(), SE_REGISTRY_KEY, &null);
  ASSERT_TRUE(null);
  EXPECT_EQ(GrantEveryoneFullAccess(key.ObjectName().c_str(), SE_REGISTRY_KEY), 0u);
  // The flag is still true from the first read, so the check below also proves that this read
  // reset it.
  EXPECT_TRUE(ReadAces(key.ObjectName(), SE_REGISTRY_KEY, &null) == std::vector<Ace>{kEveryoneInherited});
  EXPECT_FALSE(null);
}

TEST(SecurityGrant, OwnerBecomesTheProcessUser) {
  SandboxKey key("owner");
  SidHolder user;
  ASSERT_TRUE(user.FromProcessUser());
  ASSERT_TRUE(IsValidSid(user.Get()));
  // Switched on beforehand, so the check below shows that TakeOwnership leaves the privilege off
  // even if it was on when called.
  ASSERT_TRUE(EnablePrivilege("SeTakeOwnershipPrivilege", true, nullptr));
  EXPECT_EQ(TakeOwnership(key.ObjectName().c_str(), SE_REGISTRY_KEY), 0u);
  // Both privileges are off again afterwards.
  EXPECT_FALSE(IsPrivilegeEnabled("SeTakeOwnershipPrivilege"));
  EXPECT_FALSE(IsPrivilegeEnabled("SeRestorePrivilege"));
  {
    // With no way to open the token there is no user to make the owner. The call fails with its
    // own code, and the owner set by the first call must still be there afterwards.
    ScopedSlot slot(&SecurityEntryPoints::openProcessToken, nullptr);
    EXPECT_EQ(TakeOwnership(key.ObjectName().c_str(), SE_REGISTRY_KEY), DWORD(ERROR_NO_TOKEN));
  }
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(key.ObjectName().c_str(), SE_REGISTRY_KEY, OWNER_SECURITY_INFORMATION, &owner,
                                  nullptr, nullptr, nullptr, &descriptor),
            DWORD(ERROR_SUCCESS));
  // The owner pointer leads into the descriptor, so the comparison comes before the free.
  EXPECT_TRUE(owner && EqualSid(owner, user.Get()));
  LocalFree(descriptor);
}

// A folder and a file of the test's own under the prefix's temporary folder.
std::wstring TestFolder(const wchar_t* what) {
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  // GetTempPathW ends its result with a backslash, so none is added. The process id keeps parallel
  // runs apart.
  std::wstring folder = std::wstring(temp) + L"vq-security-" + std::to_wstring(GetCurrentProcessId()) + L"-" + what;
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder;
}

TEST(SecurityGrant, PathChecksAndFileObjects) {
  std::wstring folder = TestFolder(L"paths");
  std::wstring file = folder + L"\\file.txt";
  std::wstring copy = folder + L"\\copy.txt";
  std::wstring missing = folder + L"\\missing";
  for (const std::wstring& path : {file, copy}) {
    // The files are created with no sharing, so the handles are closed at once; otherwise later
    // opens of the same files would be refused.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(handle);
  }
  // Put on deliberately: the successful grants have to clear these attributes, which is checked
  // after the table.
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_SYSTEM);
  struct Row {
    DWORD (*grant)(const wchar_t*);
    const wchar_t* path;
    DWORD expected;
  };
  // Each function reports a wrong kind of object in its own terms: a file given as a folder is a
  // path not found, a folder given as a file is a file not found. Null and empty are told apart
  // from a name that doesn't exist.
  const Row rows[] = {
      {&GrantEveryoneFullAccessToFolder, L"", ERROR_BAD_PATHNAME},
      {&GrantEveryoneFullAccessToFolder, nullptr, ERROR_BAD_PATHNAME},
      {&GrantEveryoneFullAccessToFolder, missing.c_str(), ERROR_PATH_NOT_FOUND},
      {&GrantEveryoneFullAccessToFolder, file.c_str(), ERROR_PATH_NOT_FOUND},
      {&GrantEveryoneFullAccessToFile, L"", ERROR_INVALID_NAME},
      {&GrantEveryoneFullAccessToFile, missing.c_str(), ERROR_FILE_NOT_FOUND},
      {&GrantEveryoneFullAccessToFile, folder.c_str(), ERROR_FILE_NOT_FOUND},
      {&GrantEveryoneFullAccessToFolder, folder.c_str(), 0},
      {&GrantEveryoneFullAccessToFile, file.c_str(), 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(rows[i].grant(rows[i].path), rows[i].expected) << i;
  // The attributes that could stand in the way are gone from both.
  EXPECT_EQ(GetFileAttributesW(file.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
  EXPECT_EQ(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_SYSTEM, 0u);
  // The general function has no folder or file wording, so an empty or null name is simply an
  // invalid parameter.
  EXPECT_EQ(GrantEveryoneFullAccess(L"", SE_FILE_OBJECT), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GrantEveryoneFullAccess(nullptr, SE_FILE_OBJECT), DWORD(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(CopyFileDacl(file.c_str(), copy.c_str()), 0u);
  EXPECT_EQ(CopyFileDacl(missing.c_str(), copy.c_str()), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CopyFileDacl(nullptr, copy.c_str()), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(CopyFileDacl(file.c_str(), L""), DWORD(ERROR_INVALID_PARAMETER));
  // DeleteFileW refuses a read-only file, so this clean-up also depends on the grant having
  // cleared the attribute.
  DeleteFileW(file.c_str());
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(folder.c_str());
}

// The grant of a folder the caller made goes to that folder only: never to a drive root or a
// folder of the system's, never to a file, and never through a name that is not a folder.
TEST(SecurityGrant, AnOwnFolderIsGrantedAsItself) {
  std::wstring folder = TestFolder(L"own");
  std::wstring file = folder + L"\\file.txt";
  CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  // The last two refused paths are the Windows folder and a drive root in disguise: one ends in
  // "\\.", the other climbs with ".." until it reaches the root. Comparing the text as given would
  // let both through, so the refusal has to work on the resolved folder.
  const struct {
    std::wstring path;
    DWORD expected;
  } rows[] = {
      {L"", ERROR_BAD_PATHNAME},
      {folder + L"\\missing", ERROR_PATH_NOT_FOUND},
      {file, ERROR_PATH_NOT_FOUND},
      {L"C:\\", ERROR_ACCESS_DENIED},
      {windows, ERROR_ACCESS_DENIED},
      {std::wstring(windows) + L"\\.", ERROR_ACCESS_DENIED},
      {folder + L"\\..\\..\\..\\..\\..", ERROR_ACCESS_DENIED},
      {folder, 0},
  };
  // Wine keeps a folder's DACL as its Unix mode: what the grant adds shows as Everyone's
  // right to write; every other entry stays.
  auto othersAndEveryoneWrites = [&folder](std::vector<Ace>& others) {
    // Splits the DACL in two: whether Everyone may write is returned, and the entries of other
    // SIDs, along with denials, go to the caller's list.
    bool writes = false;
    for (const Ace& ace : ReadAces(folder, SE_FILE_OBJECT)) {
      if (ace.sid == WinWorldSid && ace.type == ACCESS_ALLOWED_ACE_TYPE) writes |= (ace.mask & FILE_WRITE_DATA) != 0;
      else others.push_back(ace);
    }
    return writes;
  };
  std::vector<Ace> othersBefore, othersAfter;
  // Everyone must not have the right at the start, or the check after the grants would prove
  // nothing.
  EXPECT_FALSE(othersAndEveryoneWrites(othersBefore));
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(GrantEveryoneFullAccessToOwnFolder(rows[i].path.c_str()), rows[i].expected) << i;
  EXPECT_EQ(GrantEveryoneFullAccessToOwnFolder(nullptr), DWORD(ERROR_BAD_PATHNAME));
  EXPECT_TRUE(othersAndEveryoneWrites(othersAfter));
  // Both lists come from ReadAces and are sorted, so they can be compared directly.
  EXPECT_EQ(othersAfter, othersBefore);
  DeleteFileW(file.c_str());
  RemoveDirectoryW(folder.c_str());
}

// The 8-bit name reaches the same file in both of its forms: ANSI and '|' with UTF-8.
TEST(SecurityGrant, EightBitFileNames) {
  ASSERT_EQ(GetACP(), 1252u);
  std::wstring folder = TestFolder(L"narrow");
  std::wstring ansi = folder + L"\\caf\u00e9.txt";
  // This Cyrillic letter isn't in code page 1252, so only the UTF-8 form with the bar can name the
  // file.
  std::wstring other = folder + L"\\\u0416.txt";
  for (const std::wstring& path : {ansi, other}) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(handle);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  }
  std::string narrowFolder(folder.begin(), folder.end());  // ASCII
  struct Row {
    std::string path;
    DWORD expected;
  };
  const Row rows[] = {
      {"", ERROR_INVALID_NAME},
      {"|", ERROR_INVALID_NAME},
      {narrowFolder + "\\missing", ERROR_FILE_NOT_FOUND},
      {narrowFolder + "\\caf\xe9.txt", 0},
      {"|" + narrowFolder + "\\\xd0\x96.txt", 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(GrantEveryoneFullAccessToFileA(rows[i].path.c_str()), rows[i].expected) << i;
  EXPECT_EQ(GrantEveryoneFullAccessToFileA(nullptr), DWORD(ERROR_INVALID_NAME));
  for (const std::wstring& path : {ansi, other}) {
    // The cleared attribute shows that the call reached this very file and not one with a mangled
    // name.
    EXPECT_EQ(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    DeleteFileW(path.c_str());
  }
  RemoveDirectoryW(folder.c_str());
}

TEST(SecurityDescriptor, EveryoneDescriptorHoldsOneEntryExactly) {
  EveryoneAccessDescriptor descriptor;
  ASSERT_NE(descriptor.Get(), nullptr);
  // 8 bytes of ACL header and one 20-byte entry: 4 for the entry's header, 4 for the mask and 12
  // for the Everyone SID, which has one subauthority.
  EXPECT_EQ(descriptor.Dacl()->AclSize, 28);
  BYTE sid[SECURITY_MAX_SID_SIZE];
  ASSERT_TRUE(MakeSid(WinLocalSystemSid, sid));
  // Not a byte is spare, so a second entry must be refused. The real entry point is used here, and
  // the DACL stays as it was for the key below.
  EXPECT_EQ(Advapi::AddAccessAllowedAce(descriptor.Dacl(), ACL_REVISION, KEY_READ, sid),
            DWORD(ERROR_ALLOTTED_SPACE_EXCEEDED));
  // RegCreateKeyExW ignores a descriptor passed to it, so the key gets it afterwards.
  SandboxKey key("recipe");
  ASSERT_EQ(RegSetKeySecurity(key.Key(), DACL_SECURITY_INFORMATION, descriptor.Get()), LONG(ERROR_SUCCESS));
  const Ace everyone = {ACCESS_ALLOWED_ACE_TYPE, 0, 0xFFFFFFFF, WinWorldSid};
  EXPECT_TRUE(ReadAces(key.ObjectName(), SE_REGISTRY_KEY) == std::vector<Ace>{everyone});

  // If the SID can't be made, the object is still constructed but holds no descriptor; callers
  // have to test Get() for null.
  ScopedSlot slot(&SecurityEntryPoints::createWellKnownSid, nullptr);
  EveryoneAccessDescriptor failed;
  EXPECT_EQ(failed.Get(), nullptr);
}

// An empty ACL and the Everyone SID for the wrappers to work on.
class SecurityCalls : public testing::Test {
protected:
  void SetUp() override {
    // Gives each test a valid empty ACL. The 64 bytes hold the 8-byte header and two entries of 20
    // bytes for the Everyone SID.
    ASSERT_TRUE(Advapi::InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    ASSERT_TRUE(MakeSid(WinWorldSid, sid));
  }
  alignas(4) BYTE buffer[64];
  ACL* acl = reinterpret_cast<ACL*>(buffer);
  BYTE sid[SECURITY_MAX_SID_SIZE];
};

TEST_F(SecurityCalls, ResultStyles) {
  EXPLICIT_ACCESS_A entry = {};
  ACL* merged = nullptr;
  // The wrappers report in two styles. This group returns the error code itself, with 0 for
  // success; the others return false and leave the code in the last error.
  EXPECT_EQ(Advapi::AddAccessAllowedAce(nullptr, ACL_REVISION, 1, sid), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Advapi::DeleteAce(nullptr, 0), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Advapi::SetEntriesInAclA(0, &entry, nullptr, &merged), DWORD(ERROR_INVALID_PARAMETER));
  // One above the largest count accepted; the count is refused although the array behind it holds
  // a single entry.
  EXPECT_EQ(Advapi::SetEntriesInAclA(1001, &entry, nullptr, &merged), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Advapi::SetEntriesInAclA(1, nullptr, nullptr, &merged), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Advapi::SetEntriesInAclA(1, &entry, nullptr, nullptr), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Advapi::GetAce(acl, 5, nullptr) != 0, true);
  {
    ScopedSlot slot(&SecurityEntryPoints::addAccessAllowedAce, nullptr);
    // An empty slot is reported differently by the two styles: ERROR_MOD_NOT_FOUND as the returned
    // code here, ERROR_CALL_NOT_IMPLEMENTED as the last error below.
    EXPECT_EQ(Advapi::AddAccessAllowedAce(acl, ACL_REVISION, 1, sid), DWORD(ERROR_MOD_NOT_FOUND));
  }
  {
    ScopedSlot slot(&SecurityEntryPoints::initializeAcl, nullptr);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(Advapi::InitializeAcl(acl, sizeof buffer, ACL_REVISION));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
  }
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(Advapi::SetSecurityDescriptorOwner(nullptr, sid, false));
  EXPECT_FALSE(Advapi::SetSecurityDescriptorGroup(nullptr, sid, false));
  // A null descriptor is refused without touching the last error, so the marker set before the two
  // calls is still there.
  EXPECT_EQ(GetLastError(), 0xdeadbeefu);
  String out;
  EXPECT_FALSE(GetTokenInformationString(nullptr, TokenUser, out));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_TOKEN));
}

// Stands in for any advapi32 function: it faults before it could return, so its
// parameter list never matters.
void WINAPI FaultingCall() { *static_cast<volatile int*>(nullptr) = 1; }

TEST_F(SecurityCalls, FaultingSlotGivesUnexpected) {
  // The cast drops the signature. A slot only stores an untyped pointer, and the wrapper calls it
  // with the real function's type.
  void* faulting = reinterpret_cast<void*>(&FaultingCall);
  {
    ScopedSlot slot(&SecurityEntryPoints::addAccessAllowedAce, faulting);
    EXPECT_EQ(Advapi::AddAccessAllowedAce(acl, ACL_REVISION, 1, sid), kSecurityCallRaised);
  }
  {
    ScopedSlot slot(&SecurityEntryPoints::setEntriesInAclA, faulting);
    EXPLICIT_ACCESS_A entry = {};
    ACL* merged = nullptr;
    EXPECT_EQ(Advapi::SetEntriesInAclA(1, &entry, acl, &merged), kSecurityCallRaised);
  }
  // For wrappers that answer with a bool. Captureless lambdas convert to one plain pointer type,
  // which lets calls with different parameters share a table.
  struct BoolRow {
    void* SecurityEntryPoints::*slot;
    bool (*call)(ACL*, PSID);
  };
  const BoolRow rows[] = {
      {&SecurityEntryPoints::initializeAcl,
       [](ACL* a, PSID) { return Advapi::InitializeAcl(a, 64, ACL_REVISION); }},
      {&SecurityEntryPoints::getLengthSid, [](ACL*, PSID s) { return Advapi::GetLengthSid(s) != 0; }},
      {&SecurityEntryPoints::lookupPrivilegeValueA,
       [](ACL*, PSID) { return Advapi::AdjustPrivilege(nullptr, "SeShutdownPrivilege", true); }},
  };
  for (const BoolRow& row : rows) {
    ScopedSlot slot(row.slot, faulting);
    // Cleared first, so the code read below must come from the wrapper that caught the fault.
    SetLastError(0);
    EXPECT_FALSE(row.call(acl, sid));
    EXPECT_EQ(GetLastError(), kSecurityCallRaised);
  }
  // The wrappers work again once the slot is back.
  EXPECT_EQ(Advapi::AddAccessAllowedAce(acl, ACL_REVISION, 1, sid), 0u);
}

TEST(SecurityHolders, DaclEntriesOfOneTypeAreRemoved) {
  DaclHolder dacl;
  ASSERT_TRUE(dacl.InitEmpty(256));
  // An empty holder's count can't be read: its code becomes the last error.
  DaclHolder none;
  SetLastError(0xdeadbeef);
  EXPECT_EQ(none.RemoveAccessDeniedAces(), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  BYTE sid[SECURITY_MAX_SID_SIZE];
  ASSERT_TRUE(MakeSid(WinBuiltinGuestsSid, sid));
  // The masks 1, 2 and 4 serve as labels: after both denied entries around it are gone, the
  // remaining mask of 2 identifies the allowed entry.
  ASSERT_TRUE(AddAccessDeniedAce(dacl.Get(), ACL_REVISION, 1, sid));
  ASSERT_EQ(dacl.AddAllowedAce(sid, 2), 0u);
  ASSERT_TRUE(AddAccessDeniedAce(dacl.Get(), ACL_REVISION, 4, sid));
  EXPECT_EQ(dacl.RemoveAccessDeniedAces(), 2);
  ASSERT_EQ(dacl.Get()->AceCount, 1);
  ACCESS_ALLOWED_ACE* ace = nullptr;
  ASSERT_TRUE(GetAce(dacl.Get(), 0, reinterpret_cast<void**>(&ace)));
  EXPECT_EQ(ace->Mask, 2u);

  SidHolder holder;
  ASSERT_TRUE(holder.CreateWellKnown(WinWorldSid));
  EXPECT_EQ(holder.AclSizeFor(), 28u);
  ASSERT_TRUE(holder.CreateWellKnown(WinBuiltinAdministratorsSid));
  // The Administrators SID has two subauthorities and takes 16 bytes, 4 more than Everyone: 8 + 8
  // + 16 = 32.
  EXPECT_EQ(holder.AclSizeFor(), 32u);
  // A failed creation has to drop the SID held before, so a caller can't go on with the old one.
  EXPECT_FALSE(holder.CreateWellKnown(static_cast<WELL_KNOWN_SID_TYPE>(1000)));
  EXPECT_EQ(holder.Get(), nullptr);
}

TEST(Privileges, EnableHeldNotHeldAndUnknown) {
  struct Row {
    const char* name;
    bool expected;
    DWORD error;  // checked when the answer is false
  };
  const Row rows[] = {
      {"SeShutdownPrivilege", true, 0},
      // Not held: AdjustTokenPrivileges succeeds and says so only through the last error.
      {"SeCreateTokenPrivilege", false, ERROR_NOT_ALL_ASSIGNED},
      {"SeNoSuchPrivilege", false, ERROR_NO_SUCH_PRIVILEGE},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    // Reset per row: a privilege that isn't held is known only by the last error, and a value left
    // from the row before would hide a mistake.
    SetLastError(0xdeadbeef);
    bool enabled = EnablePrivilege(rows[i].name, true, nullptr);
    EXPECT_EQ(enabled, rows[i].expected) << i;
    if (!enabled) {
      EXPECT_EQ(GetLastError(), rows[i].error) << i;
    }
  }
  // Relies on the first row having enabled it. The next call passes the process handle explicitly,
  // which must have the same effect as null.
  EXPECT_TRUE(IsPrivilegeEnabled("SeShutdownPrivilege"));
  EXPECT_TRUE(EnablePrivilege("SeShutdownPrivilege", false, GetCurrentProcess()));
  EXPECT_FALSE(IsPrivilegeEnabled("SeShutdownPrivilege"));

  ScopedSlot slot(&SecurityEntryPoints::lookupPrivilegeValueA, nullptr);
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(EnablePrivilege("SeShutdownPrivilege", true, nullptr));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
}

TEST(Privileges, ElevationOfThisProcessAChildAndTheDefault) {
  // The default passed is the opposite of the expected answer, so it can't come from the fallback.
  // The test process therefore has to run elevated.
  EXPECT_TRUE(IsProcessElevated(nullptr, false));
  // The linked token of an elevated one is the limited token of the same user.
  HANDLE self = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &self));
  TOKEN_LINKED_TOKEN linked = {};
  DWORD returned = 0;
  ASSERT_TRUE(GetTokenInformation(self, TokenLinkedToken, &linked, sizeof linked, &returned));
  CloseHandle(self);
  char program[MAX_PATH];
  GetModuleFileNameA(nullptr, program, MAX_PATH);
  std::string command = std::string("\"") + program + "\" --gtest_list_tests";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  // Started suspended, the child never runs any code; it exists only to carry the limited token.
  // That is why it is terminated below instead of being waited for.
  ASSERT_TRUE(CreateProcessAsUserA(linked.LinkedToken, program, &command[0], nullptr, nullptr, FALSE,
                                   CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child));
  // The default is true here, so false can only have been read from the child's token.
  EXPECT_FALSE(IsProcessElevated(child.hProcess, true));
  TerminateProcess(child.hProcess, 0);
  WaitForSingleObject(child.hProcess, 10000);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  CloseHandle(linked.LinkedToken);

  // A Windows that does not know TokenElevation, or no token at all: the default.
  for (void* SecurityEntryPoints::*slot : {&SecurityEntryPoints::getTokenInformation,
                                           &SecurityEntryPoints::openProcessToken}) {
    // With either function gone nothing can be learned about the token, and the answer must equal
    // the default, tried both ways.
    ScopedSlot empty(slot, nullptr);
    EXPECT_TRUE(IsProcessElevated(nullptr, true));
    EXPECT_FALSE(IsProcessElevated(nullptr, false));
  }
}

// Records the session-ending calls instead of making them.
struct ShutdownRecord {
  int calls = 0;
  UINT flags = 0;
  DWORD reason = 0;
  bool privilegeEnabled = false;
  BOOLEAN suspend[3] = {};
};
// Global because the recording functions have the fixed signatures of the Windows calls and no
// parameter for state of their own. The tests reset it before each call they count.
ShutdownRecord record;

BOOL WINAPI RecordExitWindows(UINT flags, DWORD reason) {
  ++record.calls;
  record.flags = flags;
  record.reason = reason;
  // Sampled during the call, the only moment that counts: the privilege is switched off again
  // before ShutDownWindows returns.
  record.privilegeEnabled = IsPrivilegeEnabled("SeShutdownPrivilege");
  return TRUE;
}

BOOLEAN WINAPI RecordSuspend(BOOLEAN hibernate, BOOLEAN force, BOOLEAN noWake) {
  ++record.calls;
  record.suspend[0] = hibernate;
  record.suspend[1] = force;
  record.suspend[2] = noWake;
  return TRUE;
}

class Shutdown : public testing::Test {
protected:
  void SetUp() override {
    // GetShutdownCalls returns a reference, so the whole table is swapped before a test and put
    // back after it. Without the swap these tests would really end the session.
    saved_ = GetShutdownCalls();
    GetShutdownCalls() = {&RecordExitWindows, reinterpret_cast<void*>(&RecordSuspend), true};
    record = ShutdownRecord();
  }
  void TearDown() override { GetShutdownCalls() = saved_; }
  ShutdownCalls saved_;
};

TEST_F(Shutdown, ExitWindowsFlagsPerKind) {
  ASSERT_TRUE(IsVistaOrLater());
  struct Row {
    int kind, options;
    UINT flags;
  };
  // Option 0 adds EWX_FORCEIFHUNG (0x10) and option 1 replaces it with EWX_FORCE (0x4). Kind 0 is
  // a plain shutdown, 0x1, and so gives 0x11 or 0x5; kind 6 has the base 0x40 and gives 0x50 or
  // 0x44.
  const Row rows[] = {
      {0, 0, 0x11}, {0, 1, 0x5}, {1, 0, 0x18}, {1, 1, 0xC}, {2, 0, 0x12},
      {2, 1, 0x6},  {3, 0, 0x10}, {3, 1, 0x4}, {6, 0, 0x50}, {6, 1, 0x44},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    record = ShutdownRecord();
    // The reason changes with the row, so a constant passed on by mistake would be noticed.
    EXPECT_TRUE(ShutDownWindows(rows[i].kind, rows[i].options, 0x80020003 + i)) << i;
    EXPECT_EQ(record.calls, 1) << i;
    EXPECT_EQ(record.flags, rows[i].flags) << i;
    EXPECT_EQ(record.reason, 0x80020003 + i) << i;
    EXPECT_TRUE(record.privilegeEnabled) << i;
  }
  EXPECT_FALSE(IsPrivilegeEnabled("SeShutdownPrivilege"));
  record = ShutdownRecord();
  SetLastError(0xdeadbeef);
  // A kind outside the known ones is refused before any session call is made.
  EXPECT_FALSE(ShutDownWindows(7, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(record.calls, 0);
}

TEST_F(Shutdown, RestartAppsBeforeVistaIsAReboot) {
  // The version is passed in, so older systems can be tried on any machine. Version 5.1 gives
  // 0x12, the flags of kind 2 above; from 6.0 on the flag for restarting applications, 0x40, is
  // used.
  OsVersionInfo os;
  os.version.dwPlatformId = VER_PLATFORM_WIN32_NT;
  os.version.dwMajorVersion = 5;
  os.version.dwMinorVersion = 1;
  EXPECT_EQ(ShutdownExitFlags(kRestartApps, 0, os), 0x12u);
  EXPECT_EQ(ShutdownExitFlags(kRestartApps, 1, os), 0x6u);
  os.version.dwMajorVersion = 6;
  os.version.dwMinorVersion = 0;
  EXPECT_EQ(ShutdownExitFlags(kRestartApps, 0, os), 0x50u);
}

TEST_F(Shutdown, SuspendAndHibernate) {
  struct Row {
    int kind, options;
    BOOLEAN hibernate, force, noWake;
  };
  // The options are bits: 1 forces and 2 disables wake events. Kind 4 with 3 therefore sets both,
  // and kind 5 with 2 hibernates with wake events off.
  const Row rows[] = {{4, 0, 0, 0, 0}, {4, 3, 0, 1, 1}, {5, 1, 1, 1, 0}, {5, 2, 1, 0, 1}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    record = ShutdownRecord();
    EXPECT_TRUE(ShutDownWindows(rows[i].kind, rows[i].options, 0)) << i;
    EXPECT_EQ(record.calls, 1) << i;
    EXPECT_EQ(record.suspend[0], rows[i].hibernate) << i;
    EXPECT_EQ(record.suspend[1], rows[i].force) << i;
    EXPECT_EQ(record.suspend[2], rows[i].noWake) << i;
  }
  // Emptied without a guard, since the fixture restores the whole table afterwards.
  GetShutdownCalls().setSuspendState = nullptr;
  SetLastError(0xdeadbeef);
  EXPECT_FALSE(ShutDownWindows(kSuspend, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CALL_NOT_IMPLEMENTED));
}

}  // namespace
