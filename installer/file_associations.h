// File associations: the settings' types written at install and taken back at uninstall.
#pragma once

// Undoes the settings' association records (at uninstall read from Uninstall.DAT), restoring
// the backed-up values the install saved under the product's name.
void UndoFileAssociations();
