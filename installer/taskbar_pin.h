// The taskbar pin of the install run and the uninstaller's unpinning of the list's pinned entries.
#pragma once
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

// The settings' pin text: a program (a double-quoted token at the start, the rest its
// arguments) pinned through a temporary shortcut named after the pin name (ProductName
// when empty), on Windows 7 to 8.1 and not from a removable drive. The log gets OK or
// FAIL with the error text; the pinned copy's path goes to the uninstall list.
// A crash of the shell's link object appends "Crash while pinning to taskbar." to the
// failure text.
void PinToTaskbar();
// The pin's conditions: a pin text, not a removable drive, Windows 7 to 8.1.
bool PinToTaskbarHasWork();
// Every entry holding "\User Pinned\" is unpinned with the shell's "taskbarunpin".
void UnpinFromTaskbar(PtrVector<String>& entries);
