// Shortcut files saved through IShellLinkW and IPersistFile.
#include "system/shortcuts.h"

#include "system/directories.h"
#include "system/os_version.h"
#include "system/outside_call.h"
#include "system/paths.h"
#include "system/shell_folders.h"

#include <shlobj.h>

namespace {

// Builds .lnk files by creating the shell's link object, filling in its fields and saving it
// through the object's IPersistFile interface, in that order. The desktop and programs functions
// choose a folder, join the name to it and hand the path to that same routine. The path travels by
// reference, so the name actually saved comes back to the caller. Errors travel through the
// thread's last error, which is therefore set or restored after clean-up calls. The change notices
// at the end are separate: creating a shortcut sends none, so a caller that wants the shell to
// refresh calls them itself.
const wchar_t kBlanks[] = L" \t\r\n";

// The show command of the flags; 0 for none.
int ShowCommandOf(unsigned flags) {
  if (flags & kShortcutMinimized) return SW_SHOWMINNOACTIVE;
  if (flags & kShortcutMaximized) return SW_SHOWMAXIMIZED;
  return 0;
}

// Sets the error after the guard has returned and answers false, so a caller can report a raised
// call in one statement.
bool Raised() {
  SetLastError(kShortcutCallRaised);
  return false;
}

// Every call into the shell object runs under the guard; the texts are made before, so a
// call abandoned half-way leaves none of our objects behind.
bool SetLinkFields(IShellLinkW* link, const String& target, const String& arguments, const String& folder,
                   const String& icon, unsigned flags) {
  int show = ShowCommandOf(flags);
  // The answer tells only whether the calls came back. The setters' own HRESULTs are not kept, so
  // a field the link object refuses does not stop the save.
  return CallGuarded([&] {
    link->SetPath(target.TextW());
    link->SetIconLocation(icon.Length() > 0 ? icon.TextW() : target.TextW(), 0);
    if (arguments.Length() > 0) link->SetArguments(arguments.TextW());
    // 0 is also the value of SW_HIDE, so passing "none" on would ask for a hidden window. Skipping
    // the call leaves the link object's own default.
    if (show != 0) link->SetShowCmd(show);
    if (folder.Length() > 0) link->SetWorkingDirectory(folder.TextW());
  });
}

bool SaveLink(IShellLinkW* link, String& path) {
  IPersistFile* file = nullptr;
  HRESULT result = E_FAIL;
  if (!CallGuarded([&] { result = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)); }))
    return Raised();
  if (FAILED(result) || file == nullptr) {
    SetLastError(result);
    return false;
  }
  // The extension goes on before the folder is made and the file saved, so Save writes the very
  // name the caller gets back.
  AddShortcutExtension(path);
  // The result is not looked at here: whether the file could be written is decided by Save below.
  CreateFolderOfFileW(path.TextW());
  bool returned = CallGuarded([&] { result = file->Save(path.TextW(), FALSE); });
  // Released on both outcomes, and before the last error is set, so that the release cannot
  // overwrite the error the caller reads.
  CallGuarded([&] { file->Release(); });
  if (!returned) return Raised();
  if (result != S_OK) SetLastError(result);
  // Stricter than SUCCEEDED: a success code other than S_OK, such as S_FALSE, also counts as not
  // saved.
  return result == S_OK;
}

}  // namespace

String ShortcutWorkingFolder(const String& folder) {
  String text(folder);
  text.TrimStartCharsW(kBlanks);
  text.TrimEndCharsW(kBlanks);
  text.TrimEndCharW(L'\\');
  // "C:" alone means the current folder of that drive, not its root, so the backslash must come
  // back.
  if (text.LengthW() == 2 && text.CharAtW(1) == L':') text.AppendCharW(L'\\');
  return text;
}

void AddShortcutExtension(String& path) {
  // Only the last component counts: a folder named "My.lnk files" still needs it.
  String name = GetFileNameW(path.TextW());
  // "D:\My.lnk files\App" has the last component "App" and becomes "D:\My.lnk files\App.LNK",
  // while "App.Lnk" stays as it is.
  if (!name.EndsWithNoCaseW(String(L".lnk"))) path.AppendW(L".LNK");
}

bool CreateShortcut(String& path, const String& target, const String& arguments, const String& workingFolder,
                    const String& icon, unsigned flags) {
  // Cleared so that an error left by earlier work on this thread is not taken for one of this
  // call.
  SetLastError(ERROR_SUCCESS);
  if (target.Length() == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  IShellLinkW* link = nullptr;
  HRESULT result = E_FAIL;
  if (!CallGuarded([&] {
        result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                  reinterpret_cast<void**>(&link));
      }))
    return Raised();
  if (FAILED(result) || link == nullptr) {
    SetLastError(result);
    return false;
  }
  String folder = ShortcutWorkingFolder(workingFolder);
  // SetLinkFields is false only when a call raised, which is why Raised() is the right error for
  // that branch. SaveLink sets its own.
  bool saved = SetLinkFields(link, target, arguments, folder, icon, flags) ? SaveLink(link, path) : Raised();
  // Held across the release of the link object, which may change the last error.
  DWORD error = GetLastError();
  CallGuarded([&] { link->Release(); });
  SetLastError(error);
  return saved;
}

bool CreateDesktopShortcut(const String& name, const String& target, const String& arguments,
                           const String& workingFolder, String* outPath, const String& icon, unsigned flags) {
  if (name.Length() == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  String path = JoinPathW((flags & kShortcutCommon) ? GetCommonDesktopDir() : GetDesktopDir(), name);
  bool created = CreateShortcut(path, target, arguments, workingFolder, icon, 0);
  if (outPath != nullptr) *outPath = path;
  return created;
}

bool CreateProgramsShortcut(const String& name, const String& target, const String& arguments,
                            const String& workingFolder, String* outPath, String* secondPath, const String& icon,
                            unsigned flags) {
  bool common = (flags & kShortcutCommon) != 0;
  String path = JoinPathW(common ? GetCommonProgramsDir() : GetProgramsDir(), name);
  String second;
  if (common && IsWindows95Or98()) {
    second = JoinPathW(GetProgramsDir(), name);
    // Both folders can be the same one. The second path is then dropped, so the file is not
    // written twice and secondPath comes back empty.
    if (second.EqualsNoCaseW(path)) second.SetEmpty();
  }
  bool created = CreateShortcut(path, target, arguments, workingFolder, icon, flags);
  // The second shortcut is tried even when the first failed. Its result is ignored and the first
  // one's error put back, so the answer and the last error describe the same file.
  if (second.Length() > 0) {
    DWORD error = GetLastError();
    CreateShortcut(second, target, arguments, workingFolder, icon, 0);
    SetLastError(error);
  }
  if (outPath != nullptr) *outPath = path;
  if (secondPath != nullptr) *secondPath = second;
  return created;
}

bool CallShChangeNotify(LONG event, UINT flags, const void* item1, const void* item2) {
  auto call = reinterpret_cast<ShellEntryPoints::SHChangeNotifyFn>(GetShellEntryPoints().shChangeNotify);
  if (call == nullptr) return false;
  // SHChangeNotify returns nothing, so true means that the call came back, not that the shell
  // acted on it.
  return CallGuarded([&] { call(event, flags, item1, item2); });
}

// This event concerns no single item, so both item pointers are null.
bool NotifyAssociationsChanged() { return CallShChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

bool NotifyFolderChanged(const char* path) {
  if (String(path).IsBlankA()) return false;
  return CallShChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHA, path, nullptr);
}

bool NotifyDesktopChanged(bool common) {
  String narrow = common ? GetCommonDesktopDirA() : GetDesktopDirA();
  // A folder outside the ANSI code page has only the '|' form, which the shell can't
  // read: it hears of the UTF-16 path instead.
  if (narrow.StartsWithCharA('|')) {
    String wide = common ? GetCommonDesktopDir() : GetDesktopDir();
    return CallShChangeNotify(SHCNE_UPDATEDIR, SHCNF_PATHW, wide.TextW(), nullptr);
  }
  return NotifyFolderChanged(narrow.TextA());
}
