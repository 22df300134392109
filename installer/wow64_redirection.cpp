// The saved WOW64 redirection state of the run, over the system's switches.
#include "installer/wow64_redirection.h"

#include "system/environment.h"

namespace {

bool RedirectionOff = false;
void* SavedRedirection = nullptr;

}  // namespace

bool TurnOffRunRedirection() {
  if (RedirectionOff) return true;
  void* saved = nullptr;
  if (!DisableWow64Redirection(&saved)) return false;
  SavedRedirection = saved;
  RedirectionOff = true;
  return true;
}

void RestoreRunRedirection() {
  if (!RedirectionOff) return;
  RevertWow64Redirection(SavedRedirection);
  RedirectionOff = false;
  SavedRedirection = nullptr;
}

bool RunRedirectionIsOff() { return RedirectionOff; }
