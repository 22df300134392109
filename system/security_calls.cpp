// The advapi32 security functions bound at run time and their wrappers in the two result styles.
#include "system/security.h"

#include "system/dynamic_library.h"
#include "system/outside_call.h"

namespace {

// Calls advapi32's security functions through pointers looked up at run time, so a function the
// system lacks becomes an error result instead of stopping the program from loading. A wrapper
// takes its pointer with Slot, whose first use fills the shared table through
// GetSecurityEntryPoints and BindAll, and answers early when the pointer is null. The call itself
// runs inside GuardedCode or GuardedValue, which turn a raised exception into a code, or into
// false with a last error.
constinit SecurityEntryPoints entryPoints;
// Constant initialisation matters for the table and this flag: no start-up code runs for them
// later, so a wrapper called from another file's static initialiser can't have its bound slots
// wiped.
constinit bool entryPointsBound = false;
// Loaded once and kept until the process ends: slots bound from it stay set.
constinit HMODULE advapiModule = nullptr;

// A new wrapper needs a slot in SecurityEntryPoints and a row here, ahead of the closing null row.
// Without the row its slot stays null and the wrapper answers as if Windows lacked the function.
void BindAll() {
  const ProcTableRow rows[] = {
      {"OpenProcessToken", &entryPoints.openProcessToken, true},
      {"LookupPrivilegeValueA", &entryPoints.lookupPrivilegeValueA, true},
      {"AdjustTokenPrivileges", &entryPoints.adjustTokenPrivileges, true},
      {"GetNamedSecurityInfoW", &entryPoints.getNamedSecurityInfoW, true},
      {"SetNamedSecurityInfoW", &entryPoints.setNamedSecurityInfoW, true},
      {"SetEntriesInAclA", &entryPoints.setEntriesInAclA, true},
      {"InitializeAcl", &entryPoints.initializeAcl, true},
      {"InitializeSecurityDescriptor", &entryPoints.initializeSecurityDescriptor, true},
      {"GetLengthSid", &entryPoints.getLengthSid, true},
      {"AddAccessAllowedAce", &entryPoints.addAccessAllowedAce, true},
      {"SetSecurityDescriptorDacl", &entryPoints.setSecurityDescriptorDacl, true},
      {"SetSecurityDescriptorGroup", &entryPoints.setSecurityDescriptorGroup, true},
      {"SetSecurityDescriptorOwner", &entryPoints.setSecurityDescriptorOwner, true},
      {"FreeSid", &entryPoints.freeSid, true},
      {"GetTokenInformation", &entryPoints.getTokenInformation, true},
      {"CreateWellKnownSid", &entryPoints.createWellKnownSid, true},
      {"DeleteAce", &entryPoints.deleteAce, true},
      {"GetAclInformation", &entryPoints.getAclInformation, true},
      {"GetAce", &entryPoints.getAce, true},
      {"CopySid", &entryPoints.copySid, true},
      {"GetSecurityInfo", &entryPoints.getSecurityInfo, true},
      {"SetSecurityInfo", &entryPoints.setSecurityInfo, true},
      {nullptr, nullptr, false},
  };
  advapiModule = LoadLibraryWithFlags("advapi32.dll", kLoadFromSystemFolder);
  ResolveProcTable(advapiModule, rows);
}

// The slot as its function type, binding the table on first need.
template <typename Fn> Fn Slot(void* SecurityEntryPoints::*member) {
  // Going through GetSecurityEntryPoints instead of reading entryPoints directly is what triggers
  // the binding. The slot is read again on each wrapper call, so a replaced pointer takes effect
  // from the next call.
  return reinterpret_cast<Fn>(GetSecurityEntryPoints().*member);
}

// Code style: the Windows error of a call that answered FALSE.
DWORD CodeOf(BOOL ok) { return ok ? 0 : GetLastError(); }

// Bool style: a missing function is "not implemented".
bool NotImplemented() {
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return false;
}

// Code style through the guard: a call that raises gives kSecurityCallRaised.
template <class Call> DWORD GuardedCode(Call&& call) {
  DWORD code = 0;
  // code is returned only when the call came back, so its starting 0 can't pass for success after
  // an exception.
  if (!CallGuarded([&] { code = call(); })) return kSecurityCallRaised;
  return code;
}

// Bool style (and plain values) through the guard: a call that raises gives false (0)
// with kSecurityCallRaised as the last error.
template <class Call> auto GuardedValue(Call&& call) -> decltype(call()) {
  decltype(call()) result{};
  if (!CallGuarded([&] { result = call(); })) {
    // Set after the guard has given up on the call, so that nothing done while handling the
    // exception can replace it. The empty value returned next is false for a bool and 0 for
    // GetLengthSid's DWORD.
    SetLastError(kSecurityCallRaised);
    return {};
  }
  return result;
}

}  // namespace

SecurityEntryPoints& GetSecurityEntryPoints() {
  if (!entryPointsBound) {
    // Set whether or not the library then loads, so a failed binding is not tried again: the
    // wrappers go on answering 1157 or 120 until the process ends.
    entryPointsBound = true;
    BindAll();
  }
  return entryPoints;
}

namespace Advapi {

DWORD AddAccessAllowedAce(ACL* acl, DWORD revision, DWORD mask, PSID sid) {
  if (acl == nullptr) return ERROR_INVALID_PARAMETER;
  // decltype uses only the declaration's type and creates no import of the function. The leading
  // :: is needed because the wrapper of the same name hides the Windows function inside this
  // namespace.
  auto call = Slot<decltype(&::AddAccessAllowedAce)>(&SecurityEntryPoints::addAccessAllowedAce);
  if (call == nullptr) return ERROR_MOD_NOT_FOUND;
  // CodeOf runs inside the guarded lambda so that GetLastError is read straight after the call,
  // before the guard's own exit.
  return GuardedCode([&] { return CodeOf(call(acl, revision, mask, sid)); });
}

// The entries behind the deleted one move down: after deleting index 1 of 4, the former index 2 is
// the new 1. A loop that deletes must run from the end or stay on the same index.
DWORD DeleteAce(ACL* acl, DWORD index) {
  if (acl == nullptr) return ERROR_INVALID_PARAMETER;
  auto call = Slot<decltype(&::DeleteAce)>(&SecurityEntryPoints::deleteAce);
  if (call == nullptr) return ERROR_MOD_NOT_FOUND;
  return GuardedCode([&] { return CodeOf(call(acl, index)); });
}

// On success *ace points into the ACL itself, so it must not be freed and is stale once the ACL is
// changed or released.
DWORD GetAce(ACL* acl, DWORD index, void** ace) {
  if (acl == nullptr) return ERROR_INVALID_PARAMETER;
  auto call = Slot<decltype(&::GetAce)>(&SecurityEntryPoints::getAce);
  if (call == nullptr) return ERROR_MOD_NOT_FOUND;
  return GuardedCode([&] { return CodeOf(call(acl, index, ace)); });
}

DWORD GetAclSizeInformation(ACL* acl, ACL_SIZE_INFORMATION* info) {
  if (acl == nullptr) return ERROR_INVALID_PARAMETER;
  auto call = Slot<decltype(&::GetAclInformation)>(&SecurityEntryPoints::getAclInformation);
  if (call == nullptr) return ERROR_MOD_NOT_FOUND;
  return GuardedCode([&] { return CodeOf(call(acl, info, sizeof *info, AclSizeInformation)); });
}

// The owner, group and ACL pointers lead into the block returned in *descriptor. The caller
// releases that block alone, with LocalFree, and only after its last use of them.
DWORD GetNamedSecurityInfoW(const wchar_t* name, SE_OBJECT_TYPE type, SECURITY_INFORMATION bits, PSID* owner,
                            PSID* group, ACL** dacl, ACL** sacl, PSECURITY_DESCRIPTOR* descriptor) {
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  auto call = Slot<decltype(&::GetNamedSecurityInfoW)>(&SecurityEntryPoints::getNamedSecurityInfoW);
  if (call == nullptr) return ERROR_MOD_NOT_FOUND;
  // No CodeOf here: this function returns its error code directly, where 0 is success, and does
  // not report through the last error.
  return GuardedCode([&] { return call(name, type, bits, owner, group, dacl, sacl, descriptor); });
}

DWORD SetNamedSecurityInfoW(const wchar_t* name, SE_OBJECT_TYPE type, SECURITY_INFORMATION bits, PSID owner,
                            PSID group, ACL* dacl, ACL* sacl) {
  if (name == nullptr) return ERROR_INVALID_PARAMETER;
  auto call = Slot<decltype(&::SetNamedSecurityInfoW)>(&SecurityEntryPoints::setNamedSecurityInfoW);
  if (call == nullptr) return ERROR_MOD_NOT_FOUND;
  return GuardedCode([&] { return call(const_cast<wchar_t*>(name), type, bits, owner, group, dacl, sacl); });
}

DWORD GetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION bits, ACL** dacl,
                      PSECURITY_DESCRIPTOR* descriptor) {
  // Both forms of a bad handle are refused, because CreateFile reports failure with
  // INVALID_HANDLE_VALUE while other calls give null.
  if (object == nullptr || object == INVALID_HANDLE_VALUE) return ERROR_INVALID_PARAMETER;
  auto call = Slot<decltype(&::GetSecurityInfo)>(&SecurityEntryPoints::getSecurityInfo);
  if (call == nullptr) return ERROR_MOD_NOT_FOUND;
  return GuardedCode([&] { return call(object, type, bits, nullptr, nullptr, dacl, nullptr, descriptor); });
}

DWORD SetSecurityInfo(HANDLE object, SE_OBJECT_TYPE type, SECURITY_INFORMATION bits, ACL* dacl) {
  if (object == nullptr || object == INVALID_HANDLE_VALUE) return ERROR_INVALID_PARAMETER;
  auto call = Slot<decltype(&::SetSecurityInfo)>(&SecurityEntryPoints::setSecurityInfo);
  if (call == nullptr) return ERROR_MOD_NOT_FOUND;
  // Owner, group and SACL are passed as null, so bits should name only the DACL and its protection
  // flags.
  return GuardedCode([&] { return call(object, type, bits, nullptr, nullptr, dacl, nullptr); });
}

DWORD SetEntriesInAclA(ULONG count, EXPLICIT_ACCESS_A* entries, ACL* oldAcl, ACL** newAcl) {
  // A count of 5 passes, while 0 and 1001 give 87. A null oldAcl is accepted and means that the
  // new ACL is built from the entries alone.
  if (count < 1 || count > 1000 || entries == nullptr || newAcl == nullptr) return ERROR_INVALID_PARAMETER;
  auto call = Slot<decltype(&::SetEntriesInAclA)>(&SecurityEntryPoints::setEntriesInAclA);
  if (call == nullptr) return ERROR_MOD_NOT_FOUND;
  return GuardedCode([&] { return call(count, entries, oldAcl, newAcl); });
}

bool InitializeAcl(ACL* acl, DWORD size, DWORD revision) {
  auto call = Slot<decltype(&::InitializeAcl)>(&SecurityEntryPoints::initializeAcl);
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return bool(call(acl, size, revision)); });
}

bool InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR descriptor, DWORD revision) {
  auto call = Slot<decltype(&::InitializeSecurityDescriptor)>(&SecurityEntryPoints::initializeSecurityDescriptor);
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return bool(call(descriptor, revision)); });
}

// With present set, a null dacl is not an empty one: it grants everyone full access, while an ACL
// without entries grants nothing. The descriptor stores the pointer, so the ACL must outlive it.
bool SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR descriptor, bool present, ACL* dacl, bool defaulted) {
  auto call = Slot<decltype(&::SetSecurityDescriptorDacl)>(&SecurityEntryPoints::setSecurityDescriptorDacl);
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return bool(call(descriptor, present, dacl, defaulted)); });
}

bool SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR descriptor, PSID group, bool defaulted) {
  // Tested before Slot, because a first binding loads a library and could change the last error.
  if (descriptor == nullptr) return false;
  auto call = Slot<decltype(&::SetSecurityDescriptorGroup)>(&SecurityEntryPoints::setSecurityDescriptorGroup);
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return bool(call(descriptor, group, defaulted)); });
}

bool SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR descriptor, PSID owner, bool defaulted) {
  if (descriptor == nullptr) return false;
  auto call = Slot<decltype(&::SetSecurityDescriptorOwner)>(&SecurityEntryPoints::setSecurityDescriptorOwner);
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return bool(call(descriptor, owner, defaulted)); });
}

bool CopySid(DWORD size, PSID target, PSID source) {
  auto call = Slot<decltype(&::CopySid)>(&SecurityEntryPoints::copySid);
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return bool(call(size, target, source)); });
}

// *size goes in as the capacity of sid in bytes and comes back as the length used, or as the
// length needed when the buffer is too small.
bool CreateWellKnownSid(WELL_KNOWN_SID_TYPE type, PSID domain, PSID sid, DWORD* size) {
  auto call = Slot<decltype(&::CreateWellKnownSid)>(&SecurityEntryPoints::createWellKnownSid);
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return bool(call(type, domain, sid, size)); });
}

bool FreeSid(PSID sid) {
  auto call = Slot<decltype(&::FreeSid)>(&SecurityEntryPoints::freeSid);
  if (call == nullptr) return NotImplemented();
  // FreeSid gives null on success.
  return GuardedValue([&] { return call(sid) == nullptr; });
}

DWORD GetLengthSid(PSID sid) {
  auto call = Slot<decltype(&::GetLengthSid)>(&SecurityEntryPoints::getLengthSid);
  // The false converts to a length of 0, the failure value of this function.
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return call(sid); });
}

// A call with a null buffer and size 0 gives false but puts the needed size in *returned, so
// callers that ask for the size first must look at that value and not at the result.
bool GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, void* buffer, DWORD size, DWORD* returned) {
  auto call = Slot<decltype(&::GetTokenInformation)>(&SecurityEntryPoints::getTokenInformation);
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return bool(call(token, kind, buffer, size, returned)); });
}

bool OpenProcessToken(HANDLE process, DWORD access, HANDLE* token) {
  auto call = Slot<decltype(&::OpenProcessToken)>(&SecurityEntryPoints::openProcessToken);
  if (call == nullptr) return NotImplemented();
  return GuardedValue([&] { return bool(call(process, access, token)); });
}

bool AdjustPrivilege(HANDLE token, const char* name, bool enable) {
  auto lookup = Slot<decltype(&::LookupPrivilegeValueA)>(&SecurityEntryPoints::lookupPrivilegeValueA);
  auto adjust = Slot<decltype(&::AdjustTokenPrivileges)>(&SecurityEntryPoints::adjustTokenPrivileges);
  // Both functions are required before either is called, so a missing one leaves the token
  // untouched.
  if (lookup == nullptr || adjust == nullptr) return NotImplemented();
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  // Attributes of 0 disables the privilege but leaves it in the token, so it can be enabled again
  // later.
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  if (!GuardedValue([&] { return bool(lookup(nullptr, name, &privileges.Privileges[0].Luid)); })) return false;
  // Clears an older 1300 (ERROR_NOT_ALL_ASSIGNED), which the final test would otherwise take for
  // this call's answer if the call left the last error alone. For the same reason nothing that
  // sets the last error may come between the adjustment and that test.
  SetLastError(ERROR_SUCCESS);
  if (!GuardedValue([&] { return bool(adjust(token, FALSE, &privileges, sizeof privileges, nullptr, nullptr)); }))
    return false;
  // AdjustTokenPrivileges succeeds for a privilege the token does not hold and says so
  // only through the last error.
  return GetLastError() != ERROR_NOT_ALL_ASSIGNED;
}

}  // namespace Advapi
