// Drivers from the installed INF files, and their removal at uninstall.
#pragma once
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

// The INF files the file loop wrote, in record order (8-bit path form).
extern PtrVector<String> InfFileList;

// Phase 26: each INF file of InfFileList through Setupapi.dll's SetupCopyOEMInfW, one log
// line each; a copy's final location joins the [INF] lines. Failures only reach the log;
// always true.
bool InstallInfDrivers();
// Removes the drivers of Uninstall.DAT's [INF] lines; a crash in the setup library ends only its line.
void UninstallInfDrivers(const PtrVector<String>& infLines);
