// The folders this run made, told apart from those that were there before it: only the run's
// own folders are listed for removal at uninstall or given an Everyone grant.
#pragma once
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

// CreateDirectoryTreeW that notes each folder it makes. madeNow, when given, receives the
// folders this call made (outermost first); true when the folder exists afterwards.
bool CreateRunFolderTreeW(const String& folderW, PtrVector<String>* madeNow = nullptr);
// True when this run made the folder (compared as SamePathW does).
bool IsFolderCreatedByRun(const String& folderW);
// Forgets every folder noted (tests).
void ForgetRunFolders();
