// The owning holders of SIDs, DACLs, security descriptors and tokens, and token information as a String.
#include "system/security.h"

#include <cstdlib>

#include "system/outside_call.h"

namespace {

// The largest SID there is.
constexpr DWORD kMaxSidSize = 68;
// An ACL header and one access-allowed entry, whose SidStart holds the SID's first DWORD.
constexpr DWORD kOneEntryAclOverhead = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
// 8 bytes of ACL header plus a 12-byte entry, less the 4 bytes of SidStart that the SID's own
// length already counts.
static_assert(kOneEntryAclOverhead == 16, "one-entry ACL overhead");
// Four bytes of header fields and four 4-byte pointers; a 64-bit build has wider pointers and
// stops here.
static_assert(sizeof(SECURITY_DESCRIPTOR) == 20, "absolute descriptor of a 32-bit process");

// Holders release blocks on failure paths too, so the last error is put back for the caller to
// read the original cause.
void LocalFreeKeepingError(void* block) {
  if (block == nullptr) return;
  DWORD error = GetLastError();
  // A block another component handed us may be damaged; its release must not take us down.
  CallGuarded([&] { LocalFree(block); });
  SetLastError(error);
}

}  // namespace

// The old SID goes first, so a failure leaves the holder empty. The buffer has the maximum SID
// size, which spares a first call to ask for the length.
bool SidHolder::CreateWellKnown(WELL_KNOWN_SID_TYPE type) {
  Free();
  void* block = calloc(1, kMaxSidSize);
  if (block == nullptr) return false;
  DWORD size = kMaxSidSize;
  if (!Advapi::CreateWellKnownSid(type, nullptr, block, &size)) {
    DWORD error = GetLastError();
    free(block);
    SetLastError(error);
    return false;
  }
  sid_ = block;
  allocatedHere_ = owns_ = 1;
  return true;
}

// TOKEN_USER holds a pointer to a SID that lies in the same buffer. The SID is therefore copied
// before the local String is destroyed.
bool SidHolder::FromProcessUser() {
  Free();
  TokenHandle token;
  String user;
  if (!token.Open(nullptr, TOKEN_ALL_ACCESS) || !GetTokenInformationString(token.Get(), TokenUser, user)) return false;
  // TOKEN_USER takes 8 bytes in a 32-bit process, a pointer and an attribute word, so a shorter
  // answer cannot be read as one.
  if (user.Length() <= 7) return false;
  return AdoptCopy(reinterpret_cast<const TOKEN_USER*>(user.Data())->User.Sid);
}

// Does not release a SID already held; call it on an empty holder, as FromProcessUser does after
// Free.
bool SidHolder::AdoptCopy(PSID source) {
  DWORD size = Advapi::GetLengthSid(source);
  if (size == 0) return false;
  void* block = calloc(1, size);
  if (block == nullptr) return false;
  if (!Advapi::CopySid(size, block, source)) {
    free(block);
    return false;
  }
  sid_ = block;
  allocatedHere_ = owns_ = 1;
  return true;
}

// The size of an ACL with exactly one allow entry for this SID. Everyone's SID has 12 bytes, which
// gives 12 + 16 = 28.
DWORD SidHolder::AclSizeFor() const { return Advapi::GetLengthSid(sid_) + kOneEntryAclOverhead; }

// The two flags pick the release: free for blocks from calloc, FreeSid for other owned SIDs, and
// nothing for a SID the holder does not own.
void SidHolder::Free() {
  if (sid_ != nullptr && owns_) {
    if (allocatedHere_) free(sid_);
    else Advapi::FreeSid(sid_);
  }
  sid_ = nullptr;
  allocatedHere_ = owns_ = 0;
}

// The ACL returned lies inside the returned descriptor. Both pointers are kept, but owns_ stays 0
// so that Free releases the descriptor alone.
DWORD DaclHolder::ReadNamed(const wchar_t* name, SE_OBJECT_TYPE type) {
  Free();
  ACL* dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD code = Advapi::GetNamedSecurityInfoW(name, type, bits_, nullptr, nullptr, &dacl, nullptr, &descriptor);
  if (code == 0) {
    dacl_ = dacl;
    descriptor_ = descriptor;
  }
  return code;
}

// Refuses a null DACL, since writing one would open the object to everybody. This also covers a
// holder whose read failed. bits_ is the same selection that the read used.
DWORD DaclHolder::WriteNamed(const wchar_t* name, SE_OBJECT_TYPE type) {
  if (dacl_ == nullptr) return 1;
  return Advapi::SetNamedSecurityInfoW(name, type, bits_, nullptr, nullptr, dacl_, nullptr);
}

DWORD DaclHolder::ReadHandle(HANDLE object, SE_OBJECT_TYPE type) {
  Free();
  ACL* dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  DWORD code = Advapi::GetSecurityInfo(object, type, bits_, &dacl, &descriptor);
  if (code == 0) {
    dacl_ = dacl;
    descriptor_ = descriptor;
  }
  return code;
}

DWORD DaclHolder::WriteHandle(HANDLE object, SE_OBJECT_TYPE type) {
  if (dacl_ == nullptr) return 1;
  return Advapi::SetSecurityInfo(object, type, bits_, dacl_);
}

// The block comes from LocalAlloc because Free ends in LocalFree. An ACL does not grow, so size
// has to cover the entries added later.
bool DaclHolder::InitEmpty(DWORD size) {
  Free();
  ACL* block = static_cast<ACL*>(LocalAlloc(LPTR, size));
  if (block == nullptr) return false;
  if (!Advapi::InitializeAcl(block, size, ACL_REVISION)) {
    LocalFreeKeepingError(block);
    return false;
  }
  TakeNew(block);
  return true;
}

DWORD DaclHolder::AddAllowedAce(PSID sid, DWORD mask) {
  return Advapi::AddAccessAllowedAce(dacl_, ACL_REVISION, mask, sid);
}

// Builds the merged ACL before releasing anything, so a failure leaves this holder unchanged and
// source may even be this holder. A source without a DACL yields an ACL with this entry alone.
// bits_ comes along so that a later write selects the same information as the source's read.
DWORD DaclHolder::MergeExplicitAccess(const DaclHolder& source, PSID sid, DWORD permissions, ACCESS_MODE mode,
                                      DWORD inheritance) {
  EXPLICIT_ACCESS_A entry = {};
  entry.grfAccessPermissions = permissions;
  entry.grfAccessMode = mode;
  entry.grfInheritance = inheritance;
  entry.Trustee.pMultipleTrustee = nullptr;
  entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = TRUSTEE_IS_UNKNOWN;
  // With TRUSTEE_IS_SID this field carries the SID pointer despite its text type, so the A form of
  // the call converts no text.
  entry.Trustee.ptstrName = static_cast<char*>(sid);
  ACL* merged = nullptr;
  DWORD code = Advapi::SetEntriesInAclA(1, &entry, source.dacl_, &merged);
  if (code == 0) {
    Free();
    TakeNew(merged);
    bits_ = source.bits_;
  }
  return code;
}

// Starts from no old ACL, so the result holds just the given entries; on failure the current ACL
// stays.
DWORD DaclHolder::SetEntries(EXPLICIT_ACCESS_A* entries, ULONG count) {
  ACL* built = nullptr;
  DWORD code = Advapi::SetEntriesInAclA(count, entries, nullptr, &built);
  if (code == 0) {
    Free();
    TakeNew(built);
  }
  return code;
}

int DaclHolder::RemoveAcesOfType(uint8_t aceType) {
  ACL_SIZE_INFORMATION info = {};
  DWORD code = Advapi::GetAclSizeInformation(dacl_, &info);
  if (code != 0) {
    SetLastError(code);
    return 0;
  }
  int removed = 0;
  // Runs from the last entry down because DeleteAce moves later entries forward. With three
  // entries, deleting index 1 moves entry 2 to 1, which has been visited already; counting up
  // would skip it. An empty ACL ends the loop at once.
  for (DWORD index = info.AceCount; index-- > 0;) {
    void* ace = nullptr;
    if (Advapi::GetAce(dacl_, index, &ace) != 0) continue;
    if (static_cast<const ACE_HEADER*>(ace)->AceType != aceType) continue;
    if (Advapi::DeleteAce(dacl_, index) == 0) ++removed;
  }
  return removed;
}

// Overwrites dacl_ without releasing it, so callers run Free first. The block must be one
// LocalFree accepts.
void DaclHolder::TakeNew(ACL* dacl) {
  dacl_ = dacl;
  owns_ = 1;
}

// A DACL that was read belongs to descriptor_, while a built one is a block of its own marked by
// owns_. Releasing dacl_ without that test would free memory inside the descriptor. bits_ is kept.
void DaclHolder::Free() {
  LocalFreeKeepingError(descriptor_);
  if (owns_) LocalFreeKeepingError(dacl_);
  descriptor_ = nullptr;
  dacl_ = nullptr;
  owns_ = 0;
}

bool SecurityDescriptorHolder::Create(DWORD revision) {
  Free();
  PSECURITY_DESCRIPTOR block = LocalAlloc(LPTR, sizeof(SECURITY_DESCRIPTOR));
  if (block == nullptr) return false;
  if (!Advapi::InitializeSecurityDescriptor(block, revision)) {
    LocalFreeKeepingError(block);
    return false;
  }
  descriptor_ = block;
  return true;
}

// The descriptor records the pointer and copies nothing, so the ACL must outlive its use; SetOwner
// and SetGroup bind their SIDs the same way. The true marks the DACL as present.
bool SecurityDescriptorHolder::SetDacl(ACL* dacl, bool defaulted) {
  return Advapi::SetSecurityDescriptorDacl(descriptor_, true, dacl, defaulted);
}

bool SecurityDescriptorHolder::SetOwner(PSID sid, bool defaulted) {
  return Advapi::SetSecurityDescriptorOwner(descriptor_, sid, defaulted);
}

bool SecurityDescriptorHolder::SetGroup(PSID sid, bool defaulted) {
  return Advapi::SetSecurityDescriptorGroup(descriptor_, sid, defaulted);
}

void SecurityDescriptorHolder::Free() {
  LocalFreeKeepingError(descriptor_);
  descriptor_ = nullptr;
}

// A null process means the current one. The old token is closed first, so a failed open leaves the
// holder empty.
bool TokenHandle::Open(HANDLE process, DWORD access) {
  Close();
  HANDLE token = nullptr;
  if (!Advapi::OpenProcessToken(process != nullptr ? process : GetCurrentProcess(), access, &token)) return false;
  token_ = token;
  return true;
}

void TokenHandle::Close() {
  if (token_ == nullptr) return;
  DWORD error = GetLastError();
  CloseHandle(token_);
  SetLastError(error);
  token_ = nullptr;
}

bool GetTokenInformationString(HANDLE token, TOKEN_INFORMATION_CLASS kind, String& out) {
  if (token == nullptr) {
    SetLastError(ERROR_NO_TOKEN);
    return false;
  }
  DWORD size = 0;
  // This call is expected to fail; it is made for the size it reports.
  Advapi::GetTokenInformation(token, kind, nullptr, 0, &size);
  // The limit of 65,536 bytes also keeps the size within int for SetLength.
  if (size == 0 || size > 0x10000) return false;
  if (out.SetLength(static_cast<int>(size)) == nullptr) return false;
  DWORD returned = 0;
  if (!Advapi::GetTokenInformation(token, kind, out.Data(), size, &returned)) return false;
  if (returned < size) out.SetLength(static_cast<int>(returned));
  return true;
}
