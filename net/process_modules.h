// The modules loaded in a process, as the crash report lists them.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

struct ProcessModule {
  String path;  // 8-bit, in the ANSI code page
  String name;
  uint32_t base = 0;
  uint32_t size = 0;

  // Whether the module's range base .. base + size - 1 holds the address.
  bool Holds(uint32_t address) const;
};

// Adds the process's modules (0 and null: the current process) to the list; true when at
// least one was listed. The tool-help snapshot first, then psapi; a crash inside either
// counts as a failure of that way.
VQ_ELEMENT_TYPE_NAME(ProcessModule, "struct ProcessModule")

bool GetProcessModules(PtrVector<ProcessModule>* modules, DWORD processId, HANDLE process);
bool GetProcessModulesToolhelp(PtrVector<ProcessModule>* modules, DWORD processId);
bool GetProcessModulesPsapi(PtrVector<ProcessModule>* modules, HANDLE process);
// By base address: ascending for false, descending for true.
void SortProcessModules(PtrVector<ProcessModule>* modules, bool descending);
