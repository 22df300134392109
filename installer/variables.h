// The installer variables (%Name%) of paths, commands and texts of the settings, and their
// expansion before the environment's own variables.
#pragma once
#include "core/string_buffer.h"

// One installer variable: its name with the percent signs, whether it matches only in the
// exact case shown, and its value, computed when an expansion reaches it (UTF-16).
struct InstallerVariable {
  const wchar_t* name;
  bool exactCase;
  String (*value)();
};
// The variables in the order of expansion.
const InstallerVariable* InstallerVariables(int& count);

// Replaces each variable, in the table's order, everywhere in the UTF-16 text, then the
// environment's %NAME% forms; names defined nowhere stay. A value is searched again only by
// the variables after its own. A failure on the way (no memory) leaves the text as far as
// it got.
void ExpandVariables(String& text);

// The value of "%Existing%".
constexpr int kExistingNone = 0;
constexpr int kExistingSameVersion = 1;
constexpr int kExistingOlderVersion = 2;
constexpr int kExistingNewerVersion = 3;
int GetExistingState();
// The install folder starts with "\\" or lies on a network drive.
bool IsNetworkInstall();
// The programs folder of the shortcut mode joined with the chosen start-menu folder.
String GetStartMenuChosenPath();
