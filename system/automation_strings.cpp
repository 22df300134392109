// BSTR texts of oleaut32, bound from the system folder at first use.
#include "system/automation_strings.h"

#include "system/dynamic_library.h"

namespace {

using AllocStringFn = BSTR(WINAPI*)(const OLECHAR*);
using FreeStringFn = void(WINAPI*)(BSTR);

// Kept until the process ends: the bound slots point into it.
constinit SystemLibrary oleaut32("oleaut32.dll");
constinit void* allocStringSlot = nullptr;
constinit void* freeStringSlot = nullptr;

}  // namespace

BSTR AllocAutomationString(const wchar_t* text) {
  auto call = BoundEntry<AllocStringFn>(oleaut32, "SysAllocString", &allocStringSlot);
  return call != nullptr ? call(text) : nullptr;
}

void FreeAutomationString(BSTR text) {
  if (text == nullptr) return;
  auto call = BoundEntry<FreeStringFn>(oleaut32, "SysFreeString", &freeStringSlot);
  if (call != nullptr) call(text);
}
