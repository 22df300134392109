// Removing the running installer's firewall authorisation at exit, when the run added it.
#include "installer/firewall_authorization.h"

#include "core/string_buffer.h"
#include "system/firewall.h"
#include "system/program_path.h"

namespace {

// One flag carries the fact from start-up to exit: without the mark, the removal returns before it
// connects to the firewall.
constinit bool authorizationMark = false;

}  // namespace

void MarkFirewallAuthorization() { authorizationMark = true; }

bool HasFirewallAuthorizationMark() { return authorizationMark; }

void RemoveFirewallAuthorization(FirewallProfile& firewall) {
  if (!authorizationMark) return;
  // Cleared before the work, so a second call does nothing, whatever the first attempt came to.
  authorizationMark = false;
  String program;
  firewall.Connect();
  if (GetProgramPathW(program)) firewall.RemoveApplication(program.TextW(), 0);
  firewall.Release();
}

void RemoveFirewallAuthorization() {
  FirewallProfile firewall;
  RemoveFirewallAuthorization(firewall);
}
