// The settings' [Registry2] records: applied by the install run, undone by the uninstaller.
#pragma once
#include "core/string_buffer.h"

// The install side over the settings' records (UTF-16 delimited records, ","): one-field
// records create their key, five-field records write or delete their value by operation;
// failures go to the log, records of any other shape to FailureText.
void ApplyRegistryEntries();
void ApplyRegistryEntriesOf(const String& records);
// The uninstaller's side over the recorded UTF-16 records: first the values of operations
// 2, 3 and 5, in order; then the one-field keys with two '\' or more, from last to first,
// each deleted when it is empty, so a key whose values went is taken with them.
void UndoRegistryEntries(const String& records);
// The same over the section as the uninstaller reads it from Uninstall.DAT (UTF-8).
void UndoRecordedRegistryEntries(const String& utf8Records);
