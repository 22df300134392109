// Reads a saved shortcut back as the shell sees it: its target, arguments, working folder, icon and show command.
#pragma once
#include <string>

struct LinkFields {
  bool loaded = false;  // IShellLinkW loaded the file
  std::wstring target;
  std::wstring arguments;
  std::wstring workingFolder;
  std::wstring iconPath;
  int iconIndex = -1;
  // The show command of the file's header (offset 0x3C), which Wine's GetShowCmd after Load
  // does not give reliably; -1 when the file is shorter.
  int showCommand = -1;
};

// COM must be initialised on the thread.
LinkFields ReadLink(const std::wstring& path);
