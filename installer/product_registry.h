// The product's own registry key under Software, for every user profile and the machine.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// The access word of the run's registry steps: the 64-bit view for a 64-bit product.
REGSAM RegistryStepAccess();
// True when the registry steps run: false on a removable drive with F 0x8000.
bool RegistryStepsRun();

// The settings check's rule for ProductRegistry: empty, or key names joined by single
// '\' with none empty or blank and no '\' at either end. "Software\" + a name that breaks
// it would open Software itself, which the uninstaller deletes with its subkeys.
bool IsProductRegistryNameValid(const String& name);

// Creates "Software\" + ProductRegistry under every user profile and under HKLM; a
// failure goes to FailureText. Nothing when the name is empty or the registry steps are skipped.
void WriteProductRegistryKey();
