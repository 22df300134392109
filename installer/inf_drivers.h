// Drivers from the installed INF files, and their removal at uninstall.
#pragma once
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

// Phase 26: installs the drivers of the INF files the file loop gathered.
bool InstallInfDrivers();
// Removes the drivers of Uninstall.DAT's [INF] lines; a crash in the setup library ends only its line.
void UninstallInfDrivers(const PtrVector<String>& infLines);
