// Ownership, the Everyone grants on files, folders and keys, DACL copies and the Everyone descriptor.
#include "system/security.h"

#include "system/directories.h"
#include "system/file_ops.h"
#include "system/paths.h"

namespace {

constexpr DWORD kAttributesInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsEmpty(const wchar_t* text) { return text == nullptr || text[0] == 0; }

void ClearAttributesInTheWay(const wchar_t* path) { SetFileAttributeFlagW(path, kAttributesInTheWay, false); }

}  // namespace

EveryoneAccessDescriptor::EveryoneAccessDescriptor() {
  built_ = everyone_.CreateWellKnown(WinWorldSid) && descriptor_.Create(SECURITY_DESCRIPTOR_REVISION) &&
           dacl_.InitEmpty(everyone_.AclSizeFor()) && dacl_.AddAllowedAce(everyone_.Get(), 0xFFFFFFFF) == 0 &&
           descriptor_.SetDacl(dacl_.Get(), false);
}

DWORD TakeOwnership(const wchar_t* name, SE_OBJECT_TYPE type) {
  SidHolder user;
  if (!user.FromProcessUser()) return ERROR_NO_TOKEN;
  EnablePrivilege("SeTakeOwnershipPrivilege", true, nullptr);
  EnablePrivilege("SeRestorePrivilege", true, nullptr);
  DWORD code = Advapi::SetNamedSecurityInfoW(name, type, OWNER_SECURITY_INFORMATION, user.Get(), nullptr, nullptr,
                                             nullptr);
  EnablePrivilege("SeRestorePrivilege", false, nullptr);
  EnablePrivilege("SeTakeOwnershipPrivilege", false, nullptr);
  return code;
}

DWORD GrantEveryoneFullAccess(const wchar_t* name, SE_OBJECT_TYPE type) {
  if (IsEmpty(name)) return ERROR_INVALID_PARAMETER;
  // A folder the process may already change still gets its new DACL.
  TakeOwnership(name, type);
  DaclHolder current;
  DWORD code = current.ReadNamed(name, type);
  if (code != 0) return code;
  int removed = current.RemoveAccessDeniedAces();
  SidHolder everyone;
  if (!everyone.CreateWellKnown(WinWorldSid)) {
    if (removed > 0) current.WriteNamed(name, type);
    return ERROR_NONE_MAPPED;
  }
  DaclHolder merged;
  code = merged.MergeExplicitAccess(current, everyone.Get(), GENERIC_ALL, GRANT_ACCESS,
                                    SUB_CONTAINERS_AND_OBJECTS_INHERIT);
  if (code == 0) return merged.WriteNamed(name, type);
  if (removed > 0) current.WriteNamed(name, type);
  return code;
}

DWORD GrantEveryoneFullAccessToFolder(const wchar_t* path) {
  if (IsEmpty(path)) return ERROR_BAD_PATHNAME;
  if (!DirectoryExistsW(path)) return ERROR_PATH_NOT_FOUND;
  ClearAttributesInTheWay(path);
  return GrantEveryoneFullAccess(path, SE_FILE_OBJECT);
}

DWORD GrantEveryoneFullAccessToFile(const wchar_t* path) {
  if (IsEmpty(path)) return ERROR_INVALID_NAME;
  if (!FileExistsW(path)) return ERROR_FILE_NOT_FOUND;
  ClearAttributesInTheWay(path);
  return GrantEveryoneFullAccess(path, SE_FILE_OBJECT);
}

DWORD GrantEveryoneFullAccessToFileA(const char* path) {
  String wide;
  // An empty or unconvertible name gets the UTF-16 form's own answer for an empty one.
  if (path == nullptr || !NarrowPathToWide(String(path), wide, 0)) wide.SetEmpty();
  return GrantEveryoneFullAccessToFile(wide.TextW());
}

DWORD CopyFileDacl(const wchar_t* source, const wchar_t* target) {
  if (IsEmpty(source) || IsEmpty(target)) return ERROR_INVALID_PARAMETER;
  DaclHolder dacl;
  DWORD code = dacl.ReadNamed(source, SE_FILE_OBJECT);
  if (code != 0) return code;
  return dacl.WriteNamed(target, SE_FILE_OBJECT);
}
