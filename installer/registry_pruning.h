// Removing the product's own registry key and the parents that it leaves empty.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// At most 20 times while the name is not empty: deletes "Software\" + name under HKCU
// (currentUser) or HKLM, with its subkeys the first time and afterwards only when empty;
// stops at the first deletion that does not succeed; then drops the name's last component.
// A name that fails the settings check's rule for ProductRegistry prunes nothing: "Software\"
// with an empty or blank component would name Software itself.
void PruneEmptyRegistryKeys(const String& name, bool currentUser, REGSAM access);

// The same walk under every user profile, each key deleted with its subkeys the first time.
void PruneEmptyRegistryKeysForAllUsers(const String& name, REGSAM access);
