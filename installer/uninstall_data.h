// Uninstall.DAT: the section texts the install run gathers, the writer of the whole file and the uninstaller's reader.
#pragma once
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

// The sections' texts as the install steps build them, lines ending in CR LF. 8-bit unless noted.
// ext "~!~" ProgID "~!~" verb "~!~" icon path, one line per association and verb.
extern String AssociationLines;
// The settings' firewall lines unchanged.
extern String FirewallLines;
// The final location of each installed driver INF.
extern String InfLines;
// The package path in double quotes, ",", the installation option.
extern String MsiLines;
// UTF-16 delimited records of the registry entries the uninstaller deletes.
extern String Registry2Text;

// The message ids whose texts the uninstaller shows, saved in the install run's language.
constexpr int kUninstallerMessageIds[] = {10, 15, 20, 30, 34, 35, 49, 53, 55, 56, 57, 58, 59, 65, 67, 68,
                                          69, 70, 71, 74, 79, 80, 99, 100, 101, 104, 107, 108, 109, 110, 111};
// The [Strings] id of the window title.
constexpr int kProductTitleId = 999;

// The whole Uninstall.DAT as WriteUninstallData writes it: the uninstall list, [Strings],
// and each further section whose content is not empty.
String BuildUninstallData();
// Writes BuildUninstallData to the uninstall-data path: an existing file is replaced whole
// or kept, and a link there, or a folder link below the install folder, is refused. False
// with the Windows error as last error: the write's own, or the one its file error code
// stands for.
bool WriteUninstallData();

// What Uninstall.DAT gives the uninstaller besides the texts and the settings' lists.
struct UninstallDataLists {
  // Every line before the first section, trimmed; empty lines too.
  PtrVector<String> entries;
  // The [Associations] lines that made a record, trimmed, each ending in CR LF: the rewrite
  // keeps them as they were.
  String associations;
  PtrVector<String> firewallLines;
  PtrVector<String> infLines;
  PtrVector<String> msiLines;
  // The [Registry2] records, still UTF-8, each line ending in CR LF.
  String registry2;
};

// Reads the file's text: the list and lines into lists; the [Strings] texts into the
// settings' text table (one language, grown to the highest id) and the window title; the
// [Associations], [AutoClose] and [ConditionalDelete] records into the settings' lists,
// which are emptied first. Malformed lines are skipped.
void ReadUninstallData(const String& text, UninstallDataLists& lists);
