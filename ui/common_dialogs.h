// The folder picker with its request record, and the open and save file dialogs.
#pragma once
#include "core/platform.h"

#include <commdlg.h>

#include "core/string_buffer.h"

// Flags of BrowseFolderRequest::flags; the low 16 bits name the root folder.
constexpr uint32_t kBrowseRootMask = 0xFFFF;
constexpr uint32_t kBrowseRootComputer = 1;
constexpr uint32_t kBrowseRootPrograms = 2;
constexpr uint32_t kBrowseRootCommonPrograms = 3;
constexpr uint32_t kBrowsePlain = 0x20000;
constexpr uint32_t kBrowseEditBox = 0x40000;
constexpr uint32_t kBrowseRelativeToRoot = 0x80000;
constexpr uint32_t kBrowseWideTexts = 0x100000;  // set by the picker

struct BrowseFolderRequest {
  HWND owner = nullptr;
  int32_t codePage = 0;  // of an 8-bit title; the picker treats its texts as UTF-16
  String title;
  uint32_t flags = 0;
  String initialFolder;
  String result;
};

// True and the chosen folder in the result; false when the user cancelled or the shell failed.
bool BrowseForFolder(BrowseFolderRequest& request);
// The picker's callback: on BFFM_INITIALIZED drops the help button and selects the initial folder.
int CALLBACK BrowseForFolderCallback(HWND window, UINT message, LPARAM parameter, LPARAM data);

// Flags of FileDialog.
constexpr uint32_t kFileDialogSave = 0x1;
constexpr uint32_t kFileDialogMultiSelect = 0x2;
constexpr uint32_t kFileDialogCreateEmpty = 0x4;
constexpr uint32_t kFileDialogMustExist = 0x8;
constexpr uint32_t kFileDialogFullPaths = 0x10;
constexpr uint32_t kFileDialogLineSeparator = 0x20;
constexpr uint32_t kFileDialogNotRecent = 0x40;
constexpr uint32_t kFileDialogDocumentsByDefault = 0x100;
// Units of the dialog's file buffer; a longer initial path is cut to fit.
constexpr int kFileDialogBufferUnits = 65536;

// True when the user chose; the path then holds the choice (multi-select: folder and first
// name, then each further name after ";" or CR LF, bare or joined with the folder).
bool FileDialog(HWND owner, uint32_t flags, String& path, const wchar_t* filter, const wchar_t* extension,
                const wchar_t* title);
// The multi-select result of a buffer of folder, names, each NUL-ended, and a final NUL.
String JoinMultiSelectResult(const wchar_t* buffer, int units, uint32_t flags);

// The dialog calls, seams for tests; null restores comdlg32's, bound from the system folder.
using FileDialogCall = BOOL(WINAPI*)(OPENFILENAMEW* dialog);
void SetFileDialogCalls(FileDialogCall open, FileDialogCall save);
