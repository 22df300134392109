// The uninstaller executable that an installation leaves in its uninstall-data folder.
#pragma once
#include "core/string_buffer.h"

// The uninstall-data folder joined with the settings' uninstaller name (UTF-16).
String UninstallerPath();

// Writes the uninstaller: with ProductFlags2 0x20 the own image without its payload, as an
// installed file (retries, replacement at the next reboot), then given the settings' icon
// when they carry one; else the running program's
// bytes, which, when the target is in use, are registered to replace it at the next
// reboot (L gains 0x4000). An existing uninstaller is replaced only by a complete copy and
// never written through a link. Failures go to FailureText, successes to the install log.
void WriteUninstaller();
