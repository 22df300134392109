// The settings' firewall lines: added by the install run and recorded for the uninstaller, removed by the uninstaller.
#pragma once
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

class FirewallProfile;

// One line "program or port;name;protocol bits;options" of the settings' firewall text
// (8-bit, the name UTF-8), without its line break.
struct FirewallLine {
  String target, name, protocols, options;
};

// Cuts the line that starts at *at (up to CR LF, LF or the end) and moves *at past its
// line break. False at the end of the text.
bool NextFirewallLine(const String& text, int* at, String& line);
// False unless the line has exactly four ';'-separated fields (empty ones count).
bool SplitFirewallLine(const String& line, FirewallLine& out);
// True when every line that is not blank has four fields; a text ending in CR LF ends
// with a blank line, which is skipped.
bool FirewallLinesWellFormed(const String& text);

// The install run's step: connects the profile, adds each program or opens each port of
// the settings' firewall text, logs each result, appends each line that succeeded and does
// not carry the option "1" to FirewallLines, and releases the profile. A line without four
// fields is skipped (the settings check refuses the text before the run).
void AddFirewallExceptions(FirewallProfile& firewall);
void AddFirewallExceptions();
// The uninstaller's step over the recorded lines: each program's authorisation removed,
// each port closed for its protocols; lines without four fields are skipped.
void RemoveFirewallExceptions(FirewallProfile& firewall, const String& lines);
// The same through the firewall's own profile over the [Firewall] lines as the uninstaller
// reads them from Uninstall.DAT, one line each.
void RemoveFirewallExceptions(const PtrVector<String>& lines);
