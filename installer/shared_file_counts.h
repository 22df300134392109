// The reference counts of shared files under HKLM's SharedDLLs key, raised once per product.
#pragma once
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

constexpr const wchar_t* kSharedDllsKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// For each entry of the list (a narrow path with its mark) that the quoted-entry list
// sharedFiles does not hold yet (compared without case, mark included): the path's DWORD
// counter under SharedDLLs goes up by one (from 0 when absent) and the quoted entry joins
// sharedFiles, ';' between entries. So a file that one product installs twice, or installs
// again in a later run, counts once. The key is opened only for a non-empty list; when it
// cannot be opened the reason goes to failureText and nothing is counted. A counter that
// cannot be written is named in the install log.
void IncrementSharedFileCounts(PtrVector<String>& list, String& sharedFiles, String& failureText);

// The entry without its mark: a trailing '^', then ' ', then the byte 0xA9, each cut once.
String SharedFilePath(const String& entry);
