// The folder picker and the file dialogs, through the shell and comdlg32 bound from the system folder.
#include "ui/common_dialogs.h"

#include <cstring>

#include <commdlg.h>
#include <shlobj.h>

#include "system/directories.h"
#include "system/dynamic_library.h"
#include "system/file_ops.h"
#include "system/os_version.h"
#include "system/outside_call.h"
#include "system/paths.h"
#include "system/shell_folders.h"
#include "system/shell_library.h"

namespace {

// Shows the shell's folder picker and comdlg32's open and save dialogs and turns their answers
// into paths. BrowseForFolder hands its request to BrowseForFolderCallback through lParam, so one
// record serves both for as long as the picker is open. FileDialog splits the initial path, fills
// the dialog structure and goes through RunDialog, which prefers a call set by SetFileDialogCalls
// and otherwise binds comdlg32 on first use. A false from CallGuarded is treated like a choice
// that was never made.
constinit FileDialogCall openCall = nullptr;
constinit FileDialogCall saveCall = nullptr;
constinit void* comdlgOpen = nullptr;
constinit void* comdlgSave = nullptr;
constinit bool comdlgBound = false;

// The dialog structure's size before Windows 2000's additions.
constexpr DWORD kOpenFileNameSize = 76;
constexpr UINT kFlagsPlain = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
constexpr UINT kFlagsShareable = kFlagsPlain | BIF_SHAREABLE;
constexpr DWORD kWindows7Reselect = 400;

// comdlg32 imports shell32 and shlwapi: a static import would load them by the search that
// the program restricts only once it runs.
void BindComdlg() {
  if (comdlgBound) return;
  // Set before the load, so a failed binding is not tried again; the pointers then stay null and
  // RunDialog reports that.
  comdlgBound = true;
  const ProcTableRow rows[] = {
      {"GetOpenFileNameW", &comdlgOpen, true},
      {"GetSaveFileNameW", &comdlgSave, true},
      {nullptr, nullptr, false},
  };
  ResolveProcTable(LoadLibraryWithFlags("comdlg32.dll", kLoadFromSystemFolder), rows);
}

BOOL RunDialog(bool save, OPENFILENAMEW& dialog) {
  FileDialogCall call = save ? saveCall : openCall;
  if (call == nullptr) {
    BindComdlg();
    call = reinterpret_cast<FileDialogCall>(save ? comdlgSave : comdlgOpen);
  }
  if (call == nullptr) {
    // A caller sees FALSE for a cancelled dialog too; the last error tells this case apart.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
  BOOL chosen = FALSE;
  if (!CallGuarded([&] { chosen = call(&dialog); })) return FALSE;
  return chosen;
}

int RootFolderId(uint32_t flags) {
  // The low 16 bits are compared as one number, not as separate flags: Computer | Programs is 3,
  // which means the common programs. -1 stands for no root, because the folder ids themselves
  // start at 0.
  switch (flags & kBrowseRootMask) {
    case kBrowseRootComputer: return CSIDL_DRIVES;
    case kBrowseRootPrograms: return CSIDL_PROGRAMS;
    case kBrowseRootCommonPrograms: return CSIDL_COMMON_PROGRAMS;
    default: return -1;
  }
}

// Item lists from the shell belong to this code and go back to the shell's allocator, or to the
// COM task allocator when that can't be had.
void FreeItemList(PIDLIST_ABSOLUTE item) {
  if (item == nullptr) return;
  CallGuarded([&] {
    IMalloc* allocator = nullptr;
    if (SUCCEEDED(ShellGetMalloc(&allocator)) && allocator != nullptr) {
      allocator->Free(item);
      allocator->Release();
    } else {
      CoTaskMemFree(item);
    }
  });
}

String ItemPath(PCIDLIST_ABSOLUTE item) {
  String path;
  if (item == nullptr) return path;
  // SetLength counts bytes: MAX_PATH * 2 gives room for 260 UTF-16 units.
  auto* data = reinterpret_cast<wchar_t*>(path.SetLength(MAX_PATH * 2));
  data[0] = 0;
  // The call's own result is not needed: an item without a file system path or a failed call
  // leaves an empty string, and the callers test for that.
  if (!CallGuarded([&] { ShellGetPathFromIdListW(item, data); })) data[0] = 0;
  path.FixLengthW();
  return path;
}

void CanonicalFolder(String& folder) {
  CanonicalizePathW(folder);
}

// Folder (with its trailing '\') and file name of the initial path, the name dropped when it
// is not a valid file name.
void SplitInitialPath(const String& path, String& folder, String& name) {
  String full = path;
  // An existing folder given without its '\' would otherwise be split into parent and file name:
  // "C:\Temp" becomes "C:\Temp\" with no name.
  if (full.LengthW() > 0 && full.CharAtW(full.LengthW() - 1) != L'\\' && DirectoryExistsW(full.TextW())) {
    full.AppendCharW(L'\\');
  }
  if (full.LengthW() > 0 && full.CharAtW(full.LengthW() - 1) == L'\\') {
    folder = full;
    return;
  }
  SplitPathW(full.TextW(), folder, name);
  if (folder.LengthW() > 0 && folder.CharAtW(folder.LengthW() - 1) != L'\\') folder.AppendCharW(L'\\');
  if (!IsValidFileNameW(name.TextW(), 0)) name.SetEmpty();
}

void CreateEmptyFile(const String& path) {
  // CREATE_NEW fails when the file exists, so one that appeared since the caller's check is not
  // truncated. A failure here is not reported.
  HANDLE file = CreateFileW(path.TextW(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

}  // namespace

bool BrowseForFolder(BrowseFolderRequest& request) {
  request.flags |= kBrowseWideTexts;
  PIDLIST_ABSOLUTE root = nullptr;
  int rootId = RootFolderId(request.flags);
  // When this fails, root stays null, which the picker takes as the desktop.
  if (rootId >= 0) CallGuarded([&] { ShellGetSpecialFolderLocation(request.owner, rootId, &root); });
  String rootPath = ItemPath(root);
  // A virtual root such as the computer folder has no path, and the relative flag then has no
  // effect. The initial folder is changed in the caller's request.
  if ((request.flags & kBrowseRelativeToRoot) != 0 && rootPath.LengthW() > 0) {
    MakeAbsolutePathW(request.initialFolder, rootPath.TextW(), 0);
  }
  CanonicalFolder(request.initialFolder);

  BROWSEINFOW info = {};
  info.hwndOwner = request.owner;
  info.pidlRoot = root;
  info.lpszTitle = request.title.TextW();
  info.ulFlags = (request.flags & kBrowsePlain) != 0 ? kFlagsPlain : kFlagsShareable;
  if ((request.flags & kBrowseEditBox) != 0) info.ulFlags |= BIF_EDITBOX;
  info.lpfn = BrowseForFolderCallback;
  info.lParam = LPARAM(&request);
  PIDLIST_ABSOLUTE chosen = nullptr;
  if (!CallGuarded([&] { chosen = ShellBrowseForFolderW(&info); })) chosen = nullptr;
  String path = ItemPath(chosen);
  // The path is copied out first, so both item lists can be freed ahead of every return below.
  FreeItemList(chosen);
  FreeItemList(root);
  // Empty after a cancel, a failed call or a chosen item that has no path.
  if (path.LengthW() == 0) return false;
  // The same condition as for the initial folder, so a result stored by the caller can be passed
  // in again as the next initial folder.
  if ((request.flags & kBrowseRelativeToRoot) != 0 && rootPath.LengthW() > 0) {
    MakeRelativeToFolderW(path, rootPath.TextW());
  }
  request.result = path;
  return true;
}

int CALLBACK BrowseForFolderCallback(HWND window, UINT message, LPARAM, LPARAM data) {
  if (message != BFFM_INITIALIZED) return 0;
  auto* request = reinterpret_cast<BrowseFolderRequest*>(data);
  SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~DS_CONTEXTHELP);
  SetWindowLongW(window, GWL_EXSTYLE, GetWindowLongW(window, GWL_EXSTYLE) & ~WS_EX_CONTEXTHELP);
  LPARAM folder = LPARAM(request->initialFolder.TextW());
  // TRUE says that the parameter is a path string, not an item list.
  SendMessageW(window, BFFM_SETSELECTIONW, TRUE, folder);
  // Windows 7's tree loses the first selection while it fills itself.
  if (IsWindows7Workstation(GetOsVersionInfo())) {
    Sleep(kWindows7Reselect);
    // Posted, so that it is handled after this callback has returned. The pointer stays good until
    // then because the text belongs to the request, which outlives the picker.
    PostMessageW(window, BFFM_SETSELECTIONW, TRUE, folder);
  }
  return 0;
}

String JoinMultiSelectResult(const wchar_t* buffer, int units, uint32_t flags) {
  String folder(buffer);
  String result;
  // The first unit after the folder's NUL. For "C:\A", "b.txt", "c.txt" it is 5, and the result is
  // "C:\A\b.txt;c.txt", or "C:\A\b.txt;C:\A\c.txt" with full paths.
  int at = folder.LengthW() + 1;
  // With a single file chosen the buffer holds just its full path and a second NUL, so the first
  // string is already the result.
  if (at >= units || buffer[at] == 0) return folder;
  const wchar_t* separator = (flags & kFileDialogLineSeparator) != 0 ? L"\r\n" : L";";
  for (bool first = true; at < units && buffer[at] != 0; first = false) {
    String name(buffer + at);
    at += name.LengthW() + 1;
    if (!first) result.AppendW(separator);
    if (first || (flags & kFileDialogFullPaths) != 0) {
      result.Append(JoinPathW(folder, name));
    } else {
      result.Append(name);
    }
  }
  return result;
}

bool FileDialog(HWND owner, uint32_t flags, String& path, const wchar_t* filter, const wchar_t* extension,
                const wchar_t* title) {
  // Written to the caller's string, so the documents folder stays there even when the dialog is
  // cancelled.
  if ((flags & kFileDialogDocumentsByDefault) != 0 && path.LengthW() == 0) path = GetPersonalDir();
  String folder, name;
  SplitInitialPath(path, folder, name);

  String buffer;
  auto* units = reinterpret_cast<wchar_t*>(buffer.SetLength(kFileDialogBufferUnits * 2));
  // At most 65535 units are copied, which leaves the last one for the NUL.
  int kept = name.LengthW() < kFileDialogBufferUnits - 1 ? name.LengthW() : kFileDialogBufferUnits - 1;
  memcpy(units, name.TextW(), size_t(kept) * 2);
  units[kept] = 0;

  OPENFILENAMEW dialog = {};
  dialog.lStructSize = kOpenFileNameSize;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter;
  dialog.lpstrFile = units;
  dialog.nMaxFile = kFileDialogBufferUnits;
  dialog.lpstrInitialDir = folder.LengthW() > 0 ? folder.TextW() : nullptr;
  dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
  if ((flags & kFileDialogMustExist) != 0) dialog.Flags |= OFN_FILEMUSTEXIST;
  if ((flags & kFileDialogNotRecent) != 0) dialog.Flags |= OFN_DONTADDTORECENT;
  // The dialog puts the dot in itself: ".txt" is passed as "txt".
  if (extension != nullptr && *extension == L'.') ++extension;
  dialog.lpstrDefExt = extension;

  bool save = (flags & kFileDialogSave) != 0;
  if (save) dialog.Flags |= OFN_OVERWRITEPROMPT;
  // A save dialog yields one path, so the multi-select flag is ignored for it.
  if (!save && (flags & kFileDialogMultiSelect) != 0) dialog.Flags |= OFN_ALLOWMULTISELECT;
  dialog.lpstrTitle = title != nullptr ? title : (save ? L"Save" : L"Open");
  if (!RunDialog(save, dialog)) return false;
  // Guarantees a NUL inside the buffer before it is read as strings.
  units[kFileDialogBufferUnits - 1] = 0;
  if (save) {
    path = String(units);
    if ((flags & kFileDialogCreateEmpty) != 0 && !FileExistsW(path.TextW())) CreateEmptyFile(path);
    return true;
  }
  path = (flags & kFileDialogMultiSelect) != 0 ? JoinMultiSelectResult(units, kFileDialogBufferUnits, flags)
                                               : String(units);
  return true;
}

// Either may be null alone, since RunDialog looks only at the one it is about to use.
void SetFileDialogCalls(FileDialogCall open, FileDialogCall save) {
  openCall = open;
  saveCall = save;
}
