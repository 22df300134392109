// The start-up checks of an installation run between the settings and the destination:
// bitness and WOW64 redirection, the OS exclusion mask, the master product, the single
// instance and the existing installation.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// "Software\Microsoft\Windows\CurrentVersion\Uninstall\" + key of HKLM has an
// UninstallString or a QuietUninstallString. The 64-bit view is read first, then the 32-bit
// one, where this installer writes its own key on 64-bit Windows. On true, locationW holds
// InstallLocation (UTF-16) and versionA DisplayVersion (8-bit), empty when missing; on false
// both are emptied.
bool FindUninstallEntry(const String& keyW, String& locationW, String& versionA);

// The refusal of a product whose bitness does not match Windows': 0 when it may run, else
// the bitness the message names (32 for a 32-bit-only product on 64-bit Windows, 64 for a
// 64-bit product on 32-bit Windows).
int RefusedBitness(int bitness, bool windows64);

// The master product's failures: 0 when present and new enough, else the message id (12
// missing, also with the "<master>" folder and no location; 112 older than the minimum).
int MasterProductMessage(bool found, const String& locationW, const String& versionA, const String& minimumA,
                         bool folderIsMaster);

// The "<master>" default install folder, in any case.
bool IsMasterFolder(const String& folderW);

// The run's steps (phases 9 to 12): each gives true or ends the run with its message
// (exit code 1).
bool CheckBitnessAndOs();
bool CheckMasterProduct();
bool CheckSingleInstance();
bool ReadExistingInstallation();
