// File associations: the settings' types written at install and taken back at uninstall.
#include "installer/file_associations.h"

#include "installer/fatal_errors.h"

void UndoFileAssociations() { EndForMissingPart(L"file associations"); }
