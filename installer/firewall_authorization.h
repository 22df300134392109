// The running installer's own firewall authorisation, which the notification start-up adds and the exit removes.
#pragma once

class FirewallProfile;

// Set when the notification start-up authorised the running executable.
void MarkFirewallAuthorization();
bool HasFirewallAuthorizationMark();
// At exit: only with the mark, which it clears, the executable's authorisation is removed
// through the given profile (connected unless it already is) and the profile released.
void RemoveFirewallAuthorization(FirewallProfile& firewall);
void RemoveFirewallAuthorization();
