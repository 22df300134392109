// RestorePoint over srclient's SRSetRestorePointW, and the COM security it asks for.
#include "system/restore_point.h"

#include "system/dynamic_library.h"
#include "system/error_text.h"
#include "system/outside_call.h"
#include "system/security.h"

#include <cstring>

namespace {

// Opens and closes a System Restore point around an installation, once the process has the COM
// security for it. Begin runs InitializeComSecurity, which turns a table of well-known SIDs into
// an ACL and a descriptor for CoInitializeSecurity, then binds SRSetRestorePointW and stores the
// sequence number it answers with. End hands that number back through the same function slot, so
// it works only after a Begin that succeeded. The calls into COM and System Restore run under
// CallGuarded, which turns a raised exception into an ordinary failure.
constexpr DWORD kServiceDisabled = 1058;

DynamicLibrary restoreLibrary(kLoadFromSystemFolder);

// The SIDs of the callers that may reach the process, with the text of each one's failure.
struct AllowedCaller {
  WELL_KNOWN_SID_TYPE type;
  const wchar_t* failure;
};
// Administrators must stay first: InitializeComSecurity takes sids[0] as the descriptor's owner
// and group. The order of the other rows only decides which failure is met first.
constexpr AllowedCaller kAllowedCallers[] = {
    {WinBuiltinAdministratorsSid, L"Unable to create admin SID."},
    {WinLocalServiceSid, L"Unable to create local service SID."},
    {WinNetworkServiceSid, L"Unable to create network service SID."},
    {WinSelfSid, L"Unable to create self SID."},
    {WinLocalSystemSid, L"Unable to create local system SID."},
};
constexpr int kCallerCount = sizeof kAllowedCallers / sizeof kAllowedCallers[0];

bool Refuse(String& error, const wchar_t* text) {
  error.AssignW(text);
  return false;
}

bool Refuse(String* error, const wchar_t* text) {
  if (error != nullptr) error->AssignW(text);
  return false;
}

// Fills one entry per table row, then has SetEntriesInAclA build a new ACL from them. The entries
// hold only pointers to the SIDs, so sids has to stay alive until that call returns. On success
// the caller owns *acl and frees it with LocalFree.
bool BuildCallerAcl(SidHolder (&sids)[kCallerCount], ACL** acl, String& error) {
  EXPLICIT_ACCESS_A entries[kCallerCount] = {};
  for (int i = 0; i < kCallerCount; i++) {
    if (!sids[i].CreateWellKnown(kAllowedCallers[i].type)) return Refuse(error, kAllowedCallers[i].failure);
    entries[i].grfAccessPermissions = COM_RIGHTS_EXECUTE | COM_RIGHTS_EXECUTE_LOCAL;
    entries[i].grfAccessMode = SET_ACCESS;
    entries[i].grfInheritance = NO_INHERITANCE;
    entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
    entries[i].Trustee.TrusteeType = TRUSTEE_IS_GROUP;
    // With TRUSTEE_IS_SID this field carries a SID pointer, not text; the cast only satisfies the
    // field's type.
    entries[i].Trustee.ptstrName = static_cast<char*>(sids[i].Get());
  }
  if (Advapi::SetEntriesInAclA(kCallerCount, entries, nullptr, acl) != 0) return Refuse(error, L"Unable to create ACL.");
  return true;
}

// An absolute descriptor keeps pointers to the SID and the ACL and copies neither, so both must
// outlive it. The first step that fails ends the chain with its own text.
bool BuildDescriptor(SecurityDescriptorHolder& descriptor, PSID administrators, ACL* acl, String& error) {
  if (!descriptor.Create(SECURITY_DESCRIPTOR_REVISION)) return Refuse(error, L"Unable to create security descriptor.");
  if (!descriptor.SetOwner(administrators, false)) return Refuse(error, L"Unable to set owner.");
  if (!descriptor.SetGroup(administrators, false)) return Refuse(error, L"Unable to set group.");
  if (!descriptor.SetDacl(acl, false)) return Refuse(error, L"Unable to set ACL.");
  return true;
}

bool CallComSecurity(PSECURITY_DESCRIPTOR descriptor, String& error) {
  InitializeSecurityFunction initialize = ComSecurityEntry();
  HRESULT result = E_UNEXPECTED;
  if (!CallGuarded([&] {
        result = initialize(descriptor, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY, RPC_C_IMP_LEVEL_IDENTIFY,
                            nullptr, EOAC_DISABLE_AAA | EOAC_NO_CUSTOM_MARSHAL, nullptr);
      }))
    return Refuse(error, L"Crashed");
  if (result >= 0 || result == RPC_E_TOO_LATE) return true;
  error.FormatW(L"Error 0x%08X: %s", static_cast<unsigned>(result), HResultTextW(result).TextW());
  return false;
}

// The entry, bound on first use; null with the reason in *error.
SetRestorePointFunction BindRestoreEntry(String* error) {
  SetRestorePointFunction& entry = RestorePointEntry();
  if (entry != nullptr) return entry;
  // A library loaded by an earlier attempt is reused, so a retry repeats only the lookup. On
  // failure the slot stays null and the next Begin tries again.
  if (restoreLibrary.Handle() == nullptr && !restoreLibrary.Load("srclient.dll", kLoadFromSystemFolder)) {
    Refuse(error, L"System Restore is not present.");
    return nullptr;
  }
  void* address = nullptr;
  if (!restoreLibrary.GetProc("SRSetRestorePointW", &address)) {
    Refuse(error, L"SRSetRestorePointW is not present.");
    return nullptr;
  }
  entry = reinterpret_cast<SetRestorePointFunction>(address);
  return entry;
}

void CopyDescription(wchar_t (&target)[256], const wchar_t* description) {
  size_t units = description == nullptr ? 0 : wcslen(description);
  // A text of 300 units is cut to 255 and the terminator lands at index 255, the last of the 256;
  // a null text gives 0 units and an empty string.
  if (units > 255) units = 255;
  if (units > 0) memcpy(target, description, units * sizeof(wchar_t));
  target[units] = 0;
}

}  // namespace

SetRestorePointFunction& RestorePointEntry() {
  static SetRestorePointFunction entry = nullptr;
  return entry;
}

InitializeSecurityFunction& ComSecurityEntry() {
  static InitializeSecurityFunction entry = reinterpret_cast<InitializeSecurityFunction>(&CoInitializeSecurity);
  return entry;
}

bool InitializeComSecurity(String& error) {
  // Every holder frees its object on every path; the ACL is LocalAlloc'd by SetEntriesInAclA.
  SidHolder sids[kCallerCount];
  ACL* acl = nullptr;
  bool set = false;
  if (BuildCallerAcl(sids, &acl, error)) {
    // The inner scope destroys the descriptor before the ACL it points to is freed below; the
    // SIDs, declared first, outlive both.
    SecurityDescriptorHolder descriptor;
    set = BuildDescriptor(descriptor, sids[0].Get(), acl, error) && CallComSecurity(descriptor.Get(), error);
  }
  if (acl != nullptr) LocalFree(acl);
  return set;
}

bool RestorePoint::Begin(const wchar_t* description, String* error) {
  String reason;
  SetRestorePointFunction entry = nullptr;
  RestorePointInfoW info = {};
  StateManagerStatus status = {};
  BOOL begun = FALSE;
  if (!InitializeComSecurity(reason)) {
    String text(L"Failed to initialize COM security: ", reason);
    return Refuse(error, text.TextW());
  }
  entry = BindRestoreEntry(error);
  if (entry == nullptr) return false;
  info.eventType = kBeginSystemChange;
  info.restorePointType = kApplicationInstall;
  CopyDescription(info.description, description);
  if (!CallGuarded([&] { begun = entry(&info, &status); })) return Refuse(error, L"Crashed");
  if (begun) {
    sequenceNumber_ = status.sequenceNumber;
    return true;
  }
  if (status.status == kServiceDisabled) return Refuse(error, L"System Restore is turned off.");
  if (error != nullptr)
    error->FormatW(L"Failed, code %u: %s", static_cast<unsigned>(status.status), ErrorTextW(status.status).TextW());
  return false;
}

bool RestorePoint::End() {
  if (sequenceNumber_ == 0) return false;
  // The slot is used as it stands and not bound here, since a number other than 0 comes only from
  // a Begin that had the entry.
  SetRestorePointFunction entry = RestorePointEntry();
  if (entry == nullptr) return false;
  RestorePointInfoW info = {};
  StateManagerStatus status = {};
  info.eventType = kEndSystemChange;
  info.restorePointType = kApplicationInstall;
  info.sequenceNumber = sequenceNumber_;
  BOOL ended = FALSE;
  if (!CallGuarded([&] { ended = entry(&info, &status); })) return false;
  // Cleared even when Windows answered FALSE, so the destructor's End returns at once instead of
  // repeating the call. An exception leaves by the line above and keeps the number for another
  // try.
  sequenceNumber_ = 0;
  return ended != FALSE;
}
