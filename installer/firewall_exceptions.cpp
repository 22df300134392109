// Firewall exceptions of the install run, each recorded for the uninstaller, and their removal.
#include "installer/firewall_exceptions.h"

#include "core/code_pages.h"
#include "core/cstring.h"
#include "installer/install_log.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "installer/uninstall_data.h"
#include "installer/variables.h"
#include "system/file_ops.h"
#include "system/firewall.h"
#include "system/paths.h"

namespace {

// Turns firewall text into exceptions and takes them back. NextFirewallLine cuts the text into
// lines and SplitFirewallLine cuts a line into fields; a target of digits alone is a port,
// anything else a program path. Lines that were added go to FirewallLines in their original form,
// so the same two parsers serve the removal. Both directions connect the profile first and release
// it after the last line.
constexpr uint32_t kSkipFirewallOnRemovable = 0x80000;

// An empty target is no port and neither is "80 " with its blank; both are then handled as program
// paths.
bool IsPortNumber(const String& text) {
  if (text.Length() == 0) return false;
  for (int i = 0; i < text.Length(); ++i)
    if (text.TextA()[i] < '0' || text.TextA()[i] > '9') return false;
  return true;
}

// Unsigned decimal digits from the start; what follows them is ignored.
uint32_t DecimalValue(const String& text) {
  uint32_t value = 0;
  for (const char* c = text.TextA(); *c >= '0' && *c <= '9'; ++c) value = value * 10 + static_cast<uint32_t>(*c - '0');
  return value;
}

long PortNumber(const String& text) { return static_cast<long>(DecimalValue(text)); }

// The program path of a line: variables expanded, made absolute against InstallDir.
String ProgramPath(const String& target) {
  // Variables are expanded first because one may itself yield an absolute path; only what is still
  // relative is joined to InstallDir. The removal derives its path here too, so it finds the same
  // program only while the variables and InstallDir have the values they had when the exception
  // was added.
  String path;
  NarrowPathToWide(target, path, kAnsiCodePage);
  ExpandVariables(path);
  MakeAbsolutePathW(path, InstallDirW.TextW(), 0);
  return path;
}

String DisplayName(const String& utf8) {
  String name;
  MultiByteToUtf16(utf8.TextA(), utf8.Length(), name, kCodePageUtf8);
  // A line with an empty name shows up under the product's name.
  return name.LengthW() > 0 ? name : ProductName;
}

int OpenPortFor(FirewallProfile& firewall, long port, int protocol, const String& name, const char* protocolName) {
  int result = firewall.OpenPort(port, protocol, name.TextW(), 0);
  if (result == kFirewallOk)
    InstallLog::PrintfA("Added firewall exception: %s port %d\r\n", protocolName, static_cast<int>(port));
  else
    InstallLog::PrintfA("Failed to open firewall port %d, code %d\r\n", static_cast<int>(port), result);
  return result;
}

int AddLine(FirewallProfile& firewall, const FirewallLine& line) {
  String name = DisplayName(line.name);
  int result = kFirewallOk;
  if (IsPortNumber(line.target)) {
    long port = PortNumber(line.target);
    // Bit 1 stands for TCP and bit 2 for UDP: "1" opens TCP alone, "3" opens both, and an empty
    // field gives 0 and opens neither.
    uint32_t protocols = DecimalValue(line.protocols);
    if ((protocols & 1) != 0) result = OpenPortFor(firewall, port, kFirewallTcp, name, "TCP");
    if ((protocols & 2) != 0) result = OpenPortFor(firewall, port, kFirewallUdp, name, "UDP");
    return result;
  }
  String path = ProgramPath(line.target);
  // The program must already be in place, so this step belongs after the files are written. The
  // failure code returned here keeps the line out of the uninstaller's record.
  if (!FileExistsW(path.TextW())) {
    InstallLog::PrintfW(L"Failed to add firewall exception for \"%s\": file does not exist\r\n", path.TextW());
    return kFirewallAddFailed;
  }
  result = firewall.AddApplication(path.TextW(), name.TextW(), 0);
  if (result == kFirewallOk)
    InstallLog::WriteManyW(L"Added firewall exception: ", path.TextW(), L"\r\n", nullptr);
  else
    InstallLog::PrintfW(L"Failed to add firewall exception for \"%s\", code %d\r\n", path.TextW(), result);
  return result;
}

void RemoveLine(FirewallProfile& firewall, const FirewallLine& line) {
  String target;
  NarrowPathToWide(line.target, target, kAnsiCodePage);
  if (IsPortNumber(line.target)) {
    long port = PortNumber(line.target);
    // Read exactly as in AddLine, so the ports closed are those the recorded line asked for.
    uint32_t protocols = DecimalValue(line.protocols);
    if ((protocols & 1) != 0) firewall.ClosePort(port, kFirewallTcp, 0);
    if ((protocols & 2) != 0) firewall.ClosePort(port, kFirewallUdp, 0);
    return;
  }
  firewall.RemoveApplication(ProgramPath(line.target).TextW(), 0);
}

}  // namespace

// For "a\r\nb" the calls give "a" (*at becomes 3), then "b" (*at becomes 4), then false. An empty
// line in the middle comes back as an empty String with true, so callers must go by the result and
// not by the length.
bool NextFirewallLine(const String& text, int* at, String& line) {
  if (*at >= text.Length()) return false;
  const char* start = text.TextA() + *at;
  int length = 0;
  while (*at + length < text.Length() && start[length] != '\r' && start[length] != '\n') ++length;
  line = String(start, length);
  *at += length;
  // At most one CR and one LF are taken, so "\r\n" counts as one break while "\n\n" leaves an
  // empty line for the next call.
  if (*at < text.Length() && text.TextA()[*at] == '\r') ++*at;
  if (*at < text.Length() && text.TextA()[*at] == '\n') ++*at;
  return true;
}

bool SplitFirewallLine(const String& line, FirewallLine& out) {
  String* fields[] = {&out.target, &out.name, &out.protocols, &out.options};
  const char* text = line.TextA();
  int start = 0;
  int field = 0;
  // Runs one step past the last character so that the end of the line closes the last field:
  // "a;b;3;" gives "a", "b", "3" and an empty fourth field.
  for (int i = 0; i <= line.Length(); ++i) {
    if (i < line.Length() && text[i] != ';') continue;
    // Stops a fifth field before it would be stored beyond the four-element array. out has been
    // overwritten by then, so its content counts only after true.
    if (field == 4) return false;
    *fields[field++] = String(text + start, i - start);
    start = i + 1;
  }
  return field == 4;
}

bool FirewallLinesWellFormed(const String& text) {
  int at = 0;
  String line;
  FirewallLine fields;
  while (NextFirewallLine(text, &at, line))
    if (!StrIsBlankA(line.TextA()) && !SplitFirewallLine(line, fields)) return false;
  return true;
}

void AddFirewallExceptions(FirewallProfile& firewall) {
  const String& text = Settings.firewallEntries;
  if (text.Length() == 0) return;
  if (RemovableInstallDrive && HasFlagF(kSkipFirewallOnRemovable)) return;
  if (int result = firewall.Connect(); result != kFirewallOk) {
    InstallLog::PrintfA("Failed to connect to the firewall service: code %d\r\n", result);
    return;
  }
  int at = 0;
  String line;
  FirewallLine fields;
  while (NextFirewallLine(text, &at, line)) {
    if (StrIsBlankA(line.TextA()) || !SplitFirewallLine(line, fields)) continue;
    // Only an exception that was really made is recorded. A '1' anywhere in the options leaves it
    // unrecorded, so the uninstaller will not remove it; "0" or an empty field gets it recorded.
    if (AddLine(firewall, fields) == kFirewallOk && fields.options.FindCharA('1', 0, 0) < 0)
      FirewallLines.Append(String(line, "\r\n"));
  }
  firewall.Release();
}

void AddFirewallExceptions() {
  FirewallProfile firewall;
  AddFirewallExceptions(firewall);
}

void RemoveFirewallExceptions(FirewallProfile& firewall, const String& lines) {
  // With nothing recorded the firewall service is not even contacted.
  if (lines.Length() == 0 || firewall.Connect() != kFirewallOk) return;
  int at = 0;
  String line;
  FirewallLine fields;
  while (NextFirewallLine(lines, &at, line))
    if (SplitFirewallLine(line, fields)) RemoveLine(firewall, fields);
  firewall.Release();
}

void RemoveFirewallExceptions(const PtrVector<String>& lines) {
  String text;
  // Each line gets its break back, because NextFirewallLine would otherwise read the joined text
  // as one long line.
  for (int i = 0; i < lines.count; ++i) text.Append(String(const_cast<PtrVector<String>&>(lines).At(i), "\r\n"));
  FirewallProfile firewall;
  RemoveFirewallExceptions(firewall, text);
}
