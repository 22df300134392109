// The run's phases that read the payload: the ".setup" section with its header, the settings
// block, the own file's head and the data area.
#pragma once
#include "core/pod_vector.h"
#include "installer/settings_block.h"

class FileStream;

// Each returns true when the run goes on; every failure ends the run itself (FatalInstallerError
// or the core fatal path).
// Opens the running program's own file, finds the ".setup" section, reads the payload header.
bool ReadPayloadSection();
// Reads, restores and parses the settings block into the run state (ProductFlags,
// ProductFlags2, AutomaticMode, ProductName) and RunSettings(); the silent-mode changes
// apply as soon as ProductFlags is read.
bool ReadSettingsBlock();
// The file head read, checked in integrity mode 1, and the uninstaller image built from it
// (or, with ProductFlags2 0x20, the own file's size noted as the uninstaller's).
bool CheckOwnFileHead();
// The data area checked whole, then the file loop over its records.
bool ReadPayloadData();

// The settings as phase 3 left them.
const InstallerSettings& RunSettings();

// The run's texts of the core fatal path, made in UTF-16 so that a name in any language stays
// whole: the format's "%s" and "%d" marks take the values in turn, as they are (no value is
// read as a format).
String FillFatalText(const char* format, const String* const* values, int count);

// What the payload tells about the installation's size: the header's file sizes, one per
// file record, and the uninstaller's size (known once the file head was checked).
const PodVector<uint32_t>& PayloadFileSizes();
int64_t UninstallerSize();
// With ProductFlags2 0x20, the own file without its payload section as phase 6 cut it; empty otherwise.
const String& UninstallerImage();
// The own file as phase 2 opened it (opened here first when no run did, as in tests): the
// source of the uninstaller's copy.
FileStream& OwnInstallerFile();
