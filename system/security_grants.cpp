// Ownership, the Everyone grants on files, folders and keys, DACL copies and the Everyone descriptor.
#include "system/security.h"

#include "core/handle.h"
#include "system/directories.h"
#include "system/file_names.h"
#include "system/file_ops.h"
#include "system/paths.h"

namespace {

// Replaces owners and DACLs of named objects and reports the outcome as a Win32 code, 0 for
// success. The folder and file forms check the path, clear attributes and pass it to the shared
// grant, which takes ownership, reads the DACL, strips its deny entries, merges in an Everyone
// entry and writes the result back by name. The own-folder form refuses protected and redirected
// paths, then reads and writes through one open handle, with neither an ownership change nor
// removed denials. EveryoneAccessDescriptor instead builds a descriptor in memory and touches no
// object.
constexpr DWORD kAttributesInTheWay = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

bool IsEmpty(const wchar_t* text) { return text == nullptr || text[0] == 0; }

// The result is not examined, so a grant is still attempted when the attributes cannot be changed.
void ClearAttributesInTheWay(const wchar_t* path) { SetFileAttributeFlagW(path, kAttributesInTheWay, false); }

}  // namespace

// The && order matters: AclSizeFor measures the SID made first, and the ACL gets room for that one
// entry. AddAllowedAce answers with a code, hence the comparison with 0, while the other steps
// answer with bool. The descriptor stores a pointer to the ACL, so dacl_ has to live as long as
// the descriptor is used.
EveryoneAccessDescriptor::EveryoneAccessDescriptor() {
  built_ = everyone_.CreateWellKnown(WinWorldSid) && descriptor_.Create(SECURITY_DESCRIPTOR_REVISION) &&
           dacl_.InitEmpty(everyone_.AclSizeFor()) && dacl_.AddAllowedAce(everyone_.Get(), 0xFFFFFFFF) == 0 &&
           descriptor_.SetDacl(dacl_.Get(), false);
}

// Makes the process user the owner, because an owner may read and change the DACL even where no
// entry allows it.
DWORD TakeOwnership(const wchar_t* name, SE_OBJECT_TYPE type) {
  SidHolder user;
  if (!user.FromProcessUser()) return ERROR_NO_TOKEN;
  EnablePrivilege("SeTakeOwnershipPrivilege", true, nullptr);
  EnablePrivilege("SeRestorePrivilege", true, nullptr);
  DWORD code = Advapi::SetNamedSecurityInfoW(name, type, OWNER_SECURITY_INFORMATION, user.Get(), nullptr, nullptr,
                                             nullptr);
  // The outcome is already held in code, so both privileges are dropped after success and failure
  // alike.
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
  // Deny entries normally come first in a DACL and would override the new grant. They are removed
  // from the copy in memory; the object changes when a holder is written back.
  int removed = current.RemoveAccessDeniedAces();
  SidHolder everyone;
  if (!everyone.CreateWellKnown(WinWorldSid)) {
    // Without an Everyone SID the stripped DACL is still stored, but the caller gets the mapping
    // error, not this write's result.
    if (removed > 0) current.WriteNamed(name, type);
    return ERROR_NONE_MAPPED;
  }
  DaclHolder merged;
  // GRANT_ACCESS adds to rights Everyone already has, and the inheritance flags pass the entry on
  // to files and subfolders.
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

namespace {

// The folder itself, held so that it cannot be renamed or removed while its DACL changes.
DWORD OpenOwnFolder(const wchar_t* path, KernelHandle& folder) {
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of its target, which lets the
  // attribute test below see it.
  folder.Reset(CreateFileW(path, READ_CONTROL | WRITE_DAC, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!folder.IsValid()) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? DWORD(ERROR_PATH_NOT_FOUND) : error;
  }
  BY_HANDLE_FILE_INFORMATION facts = {};
  if (!GetFileInformationByHandle(folder.Get(), &facts)) return GetLastError();
  // Tested before the directory bit because a junction carries both attributes and has to be
  // refused as a link.
  if (facts.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return ERROR_CANT_ACCESS_FILE;
  if (!(facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return ERROR_PATH_NOT_FOUND;
  return 0;
}

// Nothing is written until the merge has succeeded, so an earlier failure leaves the folder's DACL
// as it was.
DWORD AddEveryoneThrough(HANDLE folder) {
  DaclHolder current;
  DWORD code = current.ReadHandle(folder, SE_FILE_OBJECT);
  if (code != 0) return code;
  SidHolder everyone;
  if (!everyone.CreateWellKnown(WinWorldSid)) return ERROR_NONE_MAPPED;
  DaclHolder merged;
  code = merged.MergeExplicitAccess(current, everyone.Get(), GENERIC_ALL, GRANT_ACCESS,
                                    SUB_CONTAINERS_AND_OBJECTS_INHERIT);
  if (code != 0) return code;
  return merged.WriteHandle(folder, SE_FILE_OBJECT);
}

}  // namespace

DWORD GrantEveryoneFullAccessToOwnFolder(const wchar_t* path) {
  if (IsEmpty(path)) return ERROR_BAD_PATHNAME;
  String full;
  if (!GetFullPathFormW(String(path), full)) return ERROR_BAD_PATHNAME;
  if (IsProtectedFolder(full)) return ERROR_ACCESS_DENIED;
  // The open flag concerns the last path component alone, so links higher up have to be looked for
  // here.
  if (CrossesReparsePointW(full)) return ERROR_CANT_ACCESS_FILE;
  KernelHandle folder;
  DWORD code = OpenOwnFolder(full.TextW(), folder);
  if (code != 0) return code;
  return AddEveryoneThrough(folder.Get());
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

// The target's DACL is replaced, not merged. A source with a null DACL ends in WriteNamed's 1 and
// leaves the target unchanged.
DWORD CopyFileDacl(const wchar_t* source, const wchar_t* target) {
  if (IsEmpty(source) || IsEmpty(target)) return ERROR_INVALID_PARAMETER;
  DaclHolder dacl;
  DWORD code = dacl.ReadNamed(source, SE_FILE_OBJECT);
  if (code != 0) return code;
  return dacl.WriteNamed(target, SE_FILE_OBJECT);
}
