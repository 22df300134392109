// The Everyone descriptor for registry key creation on request.
#include "system/registry_security.h"

#include <cstdlib>

// Builds the Everyone descriptor in dependent steps: the SID sizes the access list, the list takes
// the SID's entry and the descriptor points to the list. acl_ must therefore live as long as
// attributes_ is in use; the destructor frees it.
EveryoneKeySecurity::EveryoneKeySecurity() {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone_)) {
    everyone_ = nullptr;
    return;
  }
  // ACCESS_ALLOWED_ACE already includes the SID's first DWORD, so that is taken off: 8 + 12 + 12 -
  // 4 = 28 bytes.
  DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(everyone_) - sizeof(DWORD);
  acl_ = calloc(1, aclSize);
  if (acl_ == nullptr) return;
  PACL acl = static_cast<PACL>(acl_);
  built_ = InitializeAcl(acl, aclSize, ACL_REVISION) && AddAccessAllowedAce(acl, ACL_REVISION, 0xFFFFFFFF, everyone_) &&
           InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) &&
           SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE);
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

EveryoneKeySecurity::~EveryoneKeySecurity() {
  free(acl_);
  if (everyone_ != nullptr) FreeSid(everyone_);
}
