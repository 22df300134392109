// The folders this run made.
#include "installer/run_folders.h"

#include "system/directories.h"

namespace {

// Keeps a process-wide list of the folders created through CreateRunFolderTreeW, which
// IsFolderCreatedByRun searches.
PtrVector<String> runFolders;

}  // namespace

bool CreateRunFolderTreeW(const String& folderW, PtrVector<String>* madeNow) {
  PtrVector<String> made;
  bool exists = CreateDirectoryTreeW(folderW.TextW(), made);
  // Saved because the list additions may change it. Folders are noted even when the tree was only
  // partly made.
  DWORD error = GetLastError();
  for (int i = 0; i < made.count; ++i) {
    runFolders.Add(made.At(i));
    if (madeNow != nullptr) madeNow->Add(made.At(i));
  }
  SetLastError(error);
  return exists;
}

bool IsFolderCreatedByRun(const String& folderW) {
  for (int i = 0; i < runFolders.count; ++i) {
    if (SamePathW(runFolders.At(i).TextW(), folderW.TextW())) return true;
  }
  return false;
}

void ForgetRunFolders() { runFolders.Clear(); }
