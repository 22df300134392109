// Installing and removing MSI packages through the Windows Installer, bound at run time.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"

// The Windows Installer's result for a package path and command line: MsiSetInternalUI
// (level, parent) when MSI.DLL has it, then MsiInstallProductW. 120 without
// MsiInstallProductW, nothing called. The package's own code runs inside: callers run this
// under the catch-all guard (system/outside_call.h).
uint32_t CallMsiInstallProduct(const wchar_t* package, const wchar_t* commandLine, uint32_t uiLevel, HWND* parent);
// CallMsiInstallProduct with MsiRemovalCommandLine (command line).
uint32_t RemoveMsiProduct(const wchar_t* package, const wchar_t* commandLine, uint32_t uiLevel, HWND* parent);

// The command line, a blank when it is not empty, and "REMOVE=ALL" (UTF-16).
String MsiRemovalCommandLine(const wchar_t* commandLine);

// One line of the uninstall record's [MSI] section: the package path in double quotes, a
// comma and the installation option in decimal. The line is split at commas outside
// double quotes and must give exactly two fields; the path loses blanks, then its double
// quotes, then blanks at both ends. False, outputs emptied, for any other line.
bool SplitMsiLine(const String& line, String& narrowPath, uint32_t& option);
