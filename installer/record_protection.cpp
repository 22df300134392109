// The uninstall record's protection where every user may write the install folder.
#include "installer/record_protection.h"

#include <cstring>

#include "installer/run_state.h"
#include "system/security.h"

namespace {

// Gives a file its own access list, derived from the install folder's, when the flag is set.
// ProtectRecordFile reads the folder's DACL into memory, has RemoveEntriesOf strip the Everyone
// entries there, and sets the result on the file alone, so the folder keeps its grant.
constexpr uint32_t kEveryoneMayWrite = 0x40000;  // H

bool IsEntryOf(void* ace, PSID sid) {
  auto* header = static_cast<ACE_HEADER*>(ace);
  if (header->AceType != ACCESS_ALLOWED_ACE_TYPE && header->AceType != ACCESS_DENIED_ACE_TYPE) return false;
  PSID entrySid = &static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
  DWORD length = Advapi::GetLengthSid(sid);
  return length > 0 && Advapi::GetLengthSid(entrySid) == length && memcmp(entrySid, sid, length) == 0;
}

void RemoveEntriesOf(ACL* acl, PSID sid) {
  ACL_SIZE_INFORMATION size = {};
  if (acl == nullptr || Advapi::GetAclSizeInformation(acl, &size) != 0) return;
  // Runs from the last entry down, because deleting entry i moves the later ones forward; counting
  // up would skip the entry after each deleted one.
  for (DWORD i = size.AceCount; i-- > 0;) {
    void* ace = nullptr;
    if (Advapi::GetAce(acl, i, &ace) == 0 && IsEntryOf(ace, sid)) Advapi::DeleteAce(acl, i);
  }
}

}  // namespace

DWORD ProtectRecordFile(const String& pathW) {
  if (!HasFlagH(kEveryoneMayWrite)) return 0;
  DaclHolder dacl;
  DWORD code = dacl.ReadNamed(InstallDirW.TextW(), SE_FILE_OBJECT);
  if (code != 0) return code;
  SidHolder everyone;
  if (!everyone.CreateWellKnown(WinWorldSid)) return 1319;
  RemoveEntriesOf(dacl.Get(), everyone.Get());
  // The protected flag cuts inheritance; without it the folder's Everyone entry would come back.
  return Advapi::SetNamedSecurityInfoW(pathW.TextW(), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                       nullptr, dacl.Get(), nullptr);
}
