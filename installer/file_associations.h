// File associations: the settings' types written at install and taken back at uninstall.
#pragma once
#include "core/string_buffer.h"

// The value name under which a key's earlier default value is kept: ProductName and
// " Backup", without '\', CR, LF and tab.
String AssociationBackupName();

// The install run's step over the settings' association records: for each record and
// verb the extension, its OpenWithProgids entry and the type's keys, earlier default
// values kept under the backup name; each association's line (with the ProgID it worked
// on) goes to AssociationLines, failures to the log and FailureText. Nothing without
// records, or on a removable drive with F 0x20000.
void WriteFileAssociations();

// Undoes the settings' association records (at uninstall read from Uninstall.DAT), restoring
// the backed-up values the install saved under the product's name. The type's key goes when
// nothing but its default value is left in it; then the extension's default value goes when
// it names that type, and the extension's key when it is left empty (never with subkeys).
// Other programs' OpenWithProgids entries stay.
void UndoFileAssociations();
