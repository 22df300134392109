// Windows security: advapi32 calls bound at run time, holders of SIDs, DACLs, descriptors and tokens, and the grants built on them.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"

#include <aclapi.h>

// Result codes of this family besides the Windows codes passed through.
constexpr DWORD kSecurityCallRaised = 0x8000FFFF;  // the outside call raised an exception

// The advapi32 functions, bound by name from the system folder's advapi32.dll on the
// first call of any wrapper; every slot is optional and stays null while its function
// is missing. The table is bound once: a slot that a test empties stays empty.
struct SecurityEntryPoints {
  void* openProcessToken = nullptr;
  void* lookupPrivilegeValueA = nullptr;
  void* adjustTokenPrivileges = nullptr;
  void* getNamedSecurityInfoW = nullptr;
  void* setNamedSecurityInfoW = nullptr;
  void* setEntriesInAclA = nullptr;
  void* initializeAcl = nullptr;
  void* initializeSecurityDescriptor = nullptr;
  void* getLengthSid = nullptr;
  void* addAccessAllowedAce = nullptr;
  void* setSecurityDescriptorDacl = nullptr;
  void* setSecurityDescriptorGroup = nullptr;
  void* setSecurityDescriptorOwner = nullptr;
  void* freeSid = nullptr;
  void* getTokenInformation = nullptr;
  void* createWellKnownSid = nullptr;
  void* deleteAce = nullptr;
  void* getAclInformation = nullptr;
  void* getAce = nullptr;
  void* copySid = nullptr;
  void* getSecurityInfo = nullptr;
  void* setSecurityInfo = nullptr;
};

// The process-wide table, bound on the first call. Tests may empty or replace a slot
// and restore it.
SecurityEntryPoints& GetSecurityEntryPoints();

// The wrappers. Code style: 0 on success; 87 for a missing first argument; 1157 when the
// entry point is missing; on failure the function's own result (GetNamedSecurityInfoW,
// SetEntriesInAclA, SetNamedSecurityInfoW) or GetLastError. Bool style: the function's
// answer; false with last error 120 when the entry point is missing.
namespace Advapi {
DWORD AddAccessAllowedAce(ACL* acl, DWORD revision, DWORD mask, PSID sid);
DWORD DeleteAce(ACL* acl, DWORD index);
DWORD GetAce(ACL* acl, DWORD index, void** ace);
// AclSizeInformation into *info.
DWORD GetAclSizeInformation(ACL* acl, ACL_SIZE_INFORMATION* info);
DWORD GetNamedSecurityInfoW(const wchar_t* name, SE_OBJECT_TYPE type, SECURITY_INFORMATION bits, PSID* owner,
                            PSID* group, ACL** dacl, ACL** sacl, PSECURITY_DESCRIPTOR* descriptor);
DWORD SetNamedSecurityInfoW(const wchar_t* name, SE_OBJECT_TYPE type, SECURITY_INFORMATION bits, PSID owner,
                            PSID group, ACL* dacl, ACL* sacl);
// The same two through an open handle: the object the handle is, whatever its name leads to now.
DWORD GetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION bits, ACL** dacl,
                      PSECURITY_DESCRIPTOR* descriptor);
DWORD SetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION bits, ACL* dacl);
// Also 87 for a count outside 1 to 1000 or a missing entry list or result pointer.
DWORD SetEntriesInAclA(ULONG count, EXPLICIT_ACCESS_A* entries, ACL* oldAcl, ACL** newAcl);

bool InitializeAcl(ACL* acl, DWORD size, DWORD revision);
bool InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision);
bool SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, bool present, ACL* dacl, bool defaulted);
// A missing descriptor gives false without touching the last error.
bool SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, bool defaulted);
bool SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, bool defaulted);
bool CopySid(DWORD size, PSID target, PSID source);
bool CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID domain, PSID sid, DWORD* size);
bool FreeSid(PSID sid);
// The length, 0 on failure.
DWORD GetLengthSid(PSID sid);
bool GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, void* buffer, DWORD size, DWORD* returned);
bool OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
// LookupPrivilegeValueA of the name, then AdjustTokenPrivileges of that one privilege.
bool AdjustPrivilege(HANDLE token, const char* name, bool enable);
}  // namespace Advapi

// A SID, owned or borrowed.
class SidHolder {
public:
  SidHolder() = default;
  ~SidHolder() { Free(); }
  SidHolder(const SidHolder&) = delete;
  SidHolder& operator=(const SidHolder&) = delete;

  // CreateWellKnownSid into a 68-byte block of its own (the largest SID); the holder is
  // emptied first and stays empty on failure. Types used: 1 Everyone, 16 Self,
  // 22 LocalSystem, 23 LocalService, 24 NetworkService, 26 Administrators.
  bool CreateWellKnown(WELL_KNOWN_SID_TYPE type);
  // A copy of the SID of the process's user (TokenUser of the current process).
  bool FromProcessUser();
  // The size of an ACL that holds one access-allowed entry for this SID.
  DWORD AclSizeFor() const;
  void Free();

  PSID Get() const { return sid_; }

private:
  bool AdoptCopy(PSID source);

  PSID sid_ = nullptr;
  uint8_t allocatedHere_ = 0;
  uint8_t owns_ = 0;
};

// A DACL: one read from an object (inside the descriptor that the read returned) or one
// built here (owned).
class DaclHolder {
public:
  DaclHolder() = default;
  ~DaclHolder() { Free(); }
  DaclHolder(const DaclHolder&) = delete;
  DaclHolder& operator=(const DaclHolder&) = delete;

  // Frees, then GetNamedSecurityInfoW of the holder's information bits.
  DWORD ReadNamed(const wchar_t* name, SE_OBJECT_TYPE type);
  // 1 when there is no DACL; else SetNamedSecurityInfoW's code.
  DWORD WriteNamed(const wchar_t* name, SE_OBJECT_TYPE type);
  // The same through an open handle of the object (87 for an invalid handle).
  DWORD ReadHandle(HANDLE object, SE_OBJECT_TYPE type);
  DWORD WriteHandle(HANDLE object, SE_OBJECT_TYPE type);
  // A zeroed block of that size, initialised as an empty ACL (revision 2).
  bool InitEmpty(DWORD size);
  DWORD AddAllowedAce(PSID sid, DWORD mask);
  // The source's DACL with one more entry for the SID; the new DACL is owned and the
  // information bits are the source's.
  DWORD MergeExplicitAccess(const DaclHolder& source, PSID sid, DWORD permissions, ACCESS_MODE mode,
                            DWORD inheritance);
  DWORD SetEntries(EXPLICIT_ACCESS_A* entries, ULONG count);
  // The number of entries of that type removed; when the entry count can't be read its
  // code becomes the last error and 0 are removed.
  int RemoveAcesOfType(uint8_t aceType);
  int RemoveAccessDeniedAces() { return RemoveAcesOfType(ACCESS_DENIED_ACE_TYPE); }
  void Free();

  ACL* Get() const { return dacl_; }
  SECURITY_INFORMATION InformationBits() const { return bits_; }

private:
  void TakeNew(ACL* dacl);

  ACL* dacl_ = nullptr;
  uint8_t owns_ = 0;
  SECURITY_INFORMATION bits_ = DACL_SECURITY_INFORMATION;
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// An absolute security descriptor in a zeroed block of its own.
class SecurityDescriptorHolder {
public:
  SecurityDescriptorHolder() = default;
  ~SecurityDescriptorHolder() { Free(); }
  SecurityDescriptorHolder(const SecurityDescriptorHolder&) = delete;
  SecurityDescriptorHolder& operator=(const SecurityDescriptorHolder&) = delete;

  bool Create(DWORD revision);
  // SetSecurityDescriptorDacl with "present" set.
  bool SetDacl(ACL* dacl, bool defaulted);
  bool SetOwner(PSID sid, bool defaulted);
  bool SetGroup(PSID sid, bool defaulted);
  void Free();

  PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

// An access token handle, closed on destruction.
class TokenHandle {
public:
  TokenHandle() = default;
  ~TokenHandle() { Close(); }
  TokenHandle(const TokenHandle&) = delete;
  TokenHandle& operator=(const TokenHandle&) = delete;

  // OpenProcessToken of the process, or of the current process for null.
  bool Open(HANDLE process, DWORD access);
  void Close();

  HANDLE Get() const { return token_; }

private:
  HANDLE token_ = nullptr;
};

// False with last error 1008 for no token. Otherwise the size comes from a first call (0
// is false), out is sized to it and filled by a second call.
bool GetTokenInformationString(HANDLE token, TOKEN_INFORMATION_CLASS kind, String& out);

// The descriptor that gives Everyone every access right: one access-allowed entry with
// mask 0xFFFFFFFF in a DACL of exactly its size. Get() is null when a step failed.
class EveryoneAccessDescriptor {
public:
  EveryoneAccessDescriptor();
  EveryoneAccessDescriptor(const EveryoneAccessDescriptor&) = delete;
  EveryoneAccessDescriptor& operator=(const EveryoneAccessDescriptor&) = delete;

  PSECURITY_DESCRIPTOR Get() const { return built_ ? descriptor_.Get() : nullptr; }
  ACL* Dacl() const { return dacl_.Get(); }

private:
  SidHolder everyone_;
  SecurityDescriptorHolder descriptor_;
  DaclHolder dacl_;
  bool built_ = false;
};

// Enables (or disables) the named privilege in the token of the process (the current one
// for null). False when the token can't be opened, the name is unknown, or the token
// does not hold the privilege (last error 1300); false with 120 without the functions.
bool EnablePrivilege(const char* name, bool enable, HANDLE process);
// TokenElevation of the process's token (the current one for null); the default when
// the token can't be opened or the class gives anything but 4 bytes.
bool IsProcessElevated(HANDLE process, bool defaultAnswer);

// Makes the process's user the owner of the object, with the take-ownership and restore
// privileges enabled for the change. 1008 without the user's SID, else
// SetNamedSecurityInfoW's code.
DWORD TakeOwnership(const wchar_t* name, SE_OBJECT_TYPE type);
// Takes ownership (its result unused), removes every access-denied entry and adds an
// inherited GENERIC_ALL grant for Everyone. 87 for an empty name, 1319 when the Everyone
// SID can't be made; when the new DACL can't be built the one without denied entries is
// written back and the merge's code returned.
DWORD GrantEveryoneFullAccess(const wchar_t* name, SE_OBJECT_TYPE type);
// 161 for an empty path, 3 for a folder that does not exist; read-only, hidden and system
// attributes are cleared first.
DWORD GrantEveryoneFullAccessToFolder(const wchar_t* path);
// The grant of a folder the caller made itself, which must not reach anything else: the
// folder is opened as itself (a reparse point at its name is not followed), and Everyone's
// inherited GENERIC_ALL entry is added to its DACL through that handle; the owner and any
// deny entry stay as they are. 161 for an empty path; 3 for a missing path or a file; 5 for
// a drive root or a folder of the system's (the tree deletion's list); 1920 when the folder
// or a folder on its way is a reparse point; else the DACL calls' codes.
DWORD GrantEveryoneFullAccessToOwnFolder(const wchar_t* path);
// 123 for an empty path, 2 for a missing file; the same attributes are cleared first.
DWORD GrantEveryoneFullAccessToFile(const wchar_t* path);
// The same for an 8-bit path (ANSI, or '|' and UTF-8).
DWORD GrantEveryoneFullAccessToFileA(const char* path);
// 87 when either path is missing; else the code of the DACL read or of its write.
DWORD CopyFileDacl(const wchar_t* source, const wchar_t* target);
