// BSTR texts of oleaut32, bound from the system folder at first use.
#pragma once
#include "core/platform.h"

#include <oaidl.h>

// A static import of oleaut32 would have the loader look for it before the program
// restricts its library search, where Wine's loader took a planted copy from the
// program's folder. Bound after the restriction instead; missing, a text is null.

// SysAllocString; null when unbound or out of memory.
BSTR AllocAutomationString(const wchar_t* text);
// SysFreeString; nothing for null.
void FreeAutomationString(BSTR text);

// A BSTR copy of a text, freed with its holder; a null text stays null.
class AutomationString {
public:
  explicit AutomationString(const wchar_t* text) : text_(text != nullptr ? AllocAutomationString(text) : nullptr) {}
  ~AutomationString() { FreeAutomationString(text_); }
  AutomationString(const AutomationString&) = delete;
  AutomationString& operator=(const AutomationString&) = delete;
  BSTR Get() const { return text_; }

private:
  BSTR text_;
};
