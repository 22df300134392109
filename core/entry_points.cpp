// Binding of optional entry points of a loaded library from a table of {name, slot, optional} rows.
#include "core/entry_points.h"

namespace {

void* FindExport(HMODULE module, const char* name) {
  if (module == nullptr || name == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

}  // namespace

int BindEntryPoints(HMODULE module, const EntryPoint* rows, int count) {
  if (rows == nullptr) return 0;
  int bound = 0;
  bool requiredMissing = false;
  for (int i = 0; i < count; ++i) {
    const EntryPoint& row = rows[i];
    if (row.slot == nullptr) continue;
    *row.slot = FindExport(module, row.name);
    if (*row.slot != nullptr) {
      ++bound;
    } else if (!row.optional) {
      requiredMissing = true;
    }
  }
  if (!requiredMissing) return bound;
  SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
  return -1;
}
