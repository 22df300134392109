// The uninstaller: /u:"name" removes the installation that the product's Uninstall key and Uninstall.DAT record.
#pragma once
#include "core/string_buffer.h"

// The whole uninstall for the Uninstall key name. True after an uninstall without
// failures; false when the key or Uninstall.DAT cannot be used, when the user took the
// support offer (its link opened, nothing removed), or when failures remained (they stay
// listed in the rewritten Uninstall.DAT, the key is kept).
bool RunUninstaller(const String& name);

// The uninstaller the self-deleting batch may delete once the run has ended (see
// UninstallerToDelete); empty before RunUninstaller read the key.
const String& UninstallerOfRun();

// Orders list strings by length only, longer first; equal lengths are equal. So a folder
// always comes before its parents.
bool CompareLongerFirst(const String& a, const String& b);
