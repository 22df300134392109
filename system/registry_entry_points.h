// The optional advapi32 functions that the registry family binds by name.
#pragma once
#include "core/platform.h"

// Each slot is null while its function is missing.
struct RegistryEntryPoints {
  void* regDeleteKeyExW = nullptr;  // XP x64, Vista and later
};

// The process-wide table, bound on the first call. Tests may empty a slot and restore it.
RegistryEntryPoints& GetRegistryEntryPoints();
