// Shortcut (.lnk) files through the shell's link object, and the shell change notifications.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// Shortcut flags.
constexpr unsigned kShortcutCommon = 0x1;     // the all-users folder
constexpr unsigned kShortcutMinimized = 0x2;  // SW_SHOWMINNOACTIVE; wins over maximized
constexpr unsigned kShortcutMaximized = 0x4;  // SW_SHOWMAXIMIZED

// The last error of a shortcut call when a call into the shell's link object raised
// instead of returning (what the shell's own code gives for an unexpected failure).
constexpr DWORD kShortcutCallRaised = DWORD(E_UNEXPECTED);

// The working folder as a shortcut stores it: blanks trimmed at both ends, every trailing
// '\' removed, and one put back after a bare drive ("C:" and "C:\" become "C:\").
String ShortcutWorkingFolder(const String& folder);
// ".LNK" appended unless the last component of the path already ends in ".lnk" (any case).
void AddShortcutExtension(String& path);

// Saves a shortcut to the target at path (the extension added in place, so the caller
// holds the final name, also after a failure). An empty icon stands for the target's
// first icon; empty arguments and folder are not set. COM must be initialised on the
// thread. False with last error 87 for an empty target; otherwise false with the error
// of the failing step (the shell link object, or its Save), kShortcutCallRaised when one
// of its calls raised.
bool CreateShortcut(String& path, const String& target, const String& arguments, const String& workingFolder,
                    const String& icon, unsigned flags);
// In the (common with kShortcutCommon) desktop folder, never with a show command. The
// out path, when given, receives the final path, also after a failure. 87 for an empty name.
bool CreateDesktopShortcut(const String& name, const String& target, const String& arguments,
                           const String& workingFolder, String* outPath, const String& icon, unsigned flags);
// In the (common) programs folder; the name may begin with sub-folders. On Windows 95 and
// 98 a common shortcut gets a second one in the user's programs folder when that path
// differs; secondPath then receives it (else it is emptied). The answer is the first's.
bool CreateProgramsShortcut(const String& name, const String& target, const String& arguments,
                            const String& workingFolder, String* outPath, String* secondPath, const String& icon,
                            unsigned flags);

// SHChangeNotify through the shell library: true when the call was made.
bool CallShChangeNotify(LONG event, UINT flags, const void* item1, const void* item2);
bool NotifyAssociationsChanged();
// False, nothing sent, for an empty or blank path.
bool NotifyFolderChanged(const char* path);
// NotifyFolderChanged of the common desktop (common) or the user's desktop.
bool NotifyDesktopChanged(bool common);
