// Binding of optional entry points of a loaded library from a table of {name, slot, optional} rows.
#pragma once
#include "core/platform.h"

// One row of an entry table. The slot is the address of a process-wide function
// pointer (held as void*), null until bound; every caller tests it before use.
struct EntryPoint {
  const char* name;
  void** slot;
  bool optional;
};

// Fills the slot of each of the count rows with the export's address, or null when
// the export is missing or module is null; every row is processed, also after a miss.
// Returns the number of slots filled. When a row that is not optional stays empty the
// result is -1 and the last error is ERROR_CALL_NOT_IMPLEMENTED (120); the slots of
// the exports found are filled all the same. A missing optional row is never an error.
int BindEntryPoints(HMODULE module, const EntryPoint* rows, int count);
