// CriticalSection over the Windows calls, with TryEnterCriticalSection bound by name.
#include "core/critical_section.h"

#include "core/entry_points.h"

namespace {

// Bound once on the start-up thread, read by every thread after.
void* try_enter_critical_section = nullptr;
const EntryPoint kTryEnterEntryPoint[] = {{"TryEnterCriticalSection", &try_enter_critical_section, true}};

using TryEnterFunction = BOOL(WINAPI*)(CRITICAL_SECTION*);

}  // namespace

void BindTryEnterCriticalSection() { BindEntryPoints(GetModuleHandleW(L"kernel32.dll"), kTryEnterEntryPoint, 1); }

void UnbindTryEnterCriticalSection() { try_enter_critical_section = nullptr; }

void CriticalSection::Init() {
  // A second Init must not reinitialise a section that may be held.
  if (initialised_) return;
  InitializeCriticalSection(&section_);
  initialised_ = true;
}

void CriticalSection::Delete() {
  if (!initialised_) return;
  DeleteCriticalSection(&section_);
  // Makes a repeated Delete do nothing and lets Init build the section again.
  initialised_ = false;
}

void CriticalSection::Enter() { EnterCriticalSection(&section_); }

void CriticalSection::Leave() { LeaveCriticalSection(&section_); }

bool CriticalSection::TryEnter() {
  TryEnterFunction tryEnter = reinterpret_cast<TryEnterFunction>(try_enter_critical_section);
  // An unbound function gives the same false as a section held by another thread.
  return tryEnter != nullptr && tryEnter(&section_) != FALSE;
}

bool CriticalSection::TryEnterFor(unsigned milliseconds) {
  // Without the function no attempt can succeed, so waiting out the time would be pointless.
  if (try_enter_critical_section == nullptr) return false;
  DWORD first = GetTickCount();
  for (;;) {
    if (TryEnter()) return true;
    // Testing after the attempt gives even 0 milliseconds one try. Unsigned subtraction survives
    // the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32.
    if (GetTickCount() - first >= milliseconds) return false;
    Sleep(1);
  }
}
