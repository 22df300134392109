// The installer's command-line grammar: switch atoms into the run state, and the usage text.
#include "installer/command_line_atoms.h"

#include "core/code_pages.h"
#include "core/fatal.h"
#include "installer/run_state.h"
#include "system/command_line.h"
#include "system/program_path.h"

namespace {

void TakeQuotedValue(String& value, const String& rest) {
  value = rest;
  value.StripEnclosingCharW(L'"');
}

// A value that began with a double quote: the closing one goes, and back-quotes stand for
// the double quotes inside it.
String TakeBackQuotedValue(const String& rest) {
  String value = rest;
  value.RemoveTrailingCharW(L'"');
  value.ReplaceCharW(L'`', L'"', true);
  return value;
}

// "~~" is a line break inside a batch addition. The replacements run on the UTF-16 text, so
// that no trail byte of a double-byte code page can pass for a '~' or a back-quote.
void SetBatchAddition(int index, const String& rest) {
  String value = TakeBackQuotedValue(rest);
  value.ReplaceTextW(L"~~", L"\r\n");
  Utf16StringToMultiByte(value, BatchAdditions[index], kAnsiCodePage, "?", 0);
}

bool TakeUninstallAtom(String& rest) {
  if (!rest.RemovePrefixNoCaseW(L"U")) return false;
  UninstallMode = true;
  if (rest.RemoveLeadingCharW(L':')) TakeQuotedValue(UninstallKeyName, rest);
  return true;
}

bool TakeBatchAtom(String& rest) {
  static const wchar_t* const kPrefixes[kBatchAdditionCount] = {L"B1:\"", L"B2:\"", L"B3:\""};
  for (int i = 0; i < kBatchAdditionCount; ++i) {
    if (!rest.RemovePrefixNoCaseW(kPrefixes[i])) continue;
    SetBatchAddition(i, rest);
    return true;
  }
  return false;
}

// One atom less its switch character; false when the grammar has no such atom.
bool ApplyAtom(String rest) {
  if (rest.EqualsNoCaseW(L"A")) {
    AutomaticMode = true;
  } else if (rest.RemovePrefixNoCaseW(L"D:")) {
    TakeQuotedValue(InstallDirW, rest);
    InstallDirW.RemoveTrailingCharW(L'\\');
  } else if (rest.RemovePrefixNoCaseW(L"N:")) {
    TakeQuotedValue(ProductName, rest);
  } else if (TakeUninstallAtom(rest)) {
  } else if (rest.RemovePrefixNoCaseW(L"R:\"")) {
    RunAfterInstall = TakeBackQuotedValue(rest);
  } else if (TakeBatchAtom(rest)) {
  } else if (rest.EqualsNoCaseW(L"Silent")) {
    AutomaticMode = true;
    SilentMode = true;
  } else if (rest.EqualsNoCaseW(L"MIN")) {
    MinimizedMode = true;
  } else {
    return rest.LengthW() == 0;
  }
  return true;
}

}  // namespace

bool ReadCommandLineAtoms(String text, String& complaint) {
  for (int count = 0; count < kMaxCommandLineAtoms; ++count) {
    String atom = TakeArgumentW(text);
    if (atom.LengthW() == 0) break;
    String rest = atom;
    if (!RemoveLeadingSwitchChar(rest)) {
      complaint.SetConcatW(L"Unexpected command line parameter:\r\n", atom);
      return false;
    }
    // The complaint shows the atom as it was typed, switch character included.
    if (!ApplyAtom(rest)) {
      complaint.SetConcatW(L"Illegal command line atom:\r\n", atom);
      return false;
    }
  }
  return true;
}

String UsageTextW(const String& complaint, const String& programName) {
  String text;
  text.FormatW(L"%s\r\n\r\nUsage:\r\n%s [/a] [/b1:\"commands\"] [/b2:\"commands\"] [/b3:\"commands\"] "
               L"[/d:\"dir\"] [/n:\"name\"] [/u:\"name\"] [/r:\"program\"] [/silent]\r\n\r\n"
               L"/a                  \tAutomatic mode.\r\n"
               L"/d:\"dir\"        \tOverride installation path.\r\n"
               L"/b1:\"commands\"\tAdd commands to the end of the Pre-Installation Batch.\r\n"
               L"/b2:\"commands\"\tAdd commands to the end of the Post-Installation Batch.\r\n"
               L"/b3:\"commands\"\tAdd commands to the end of the Installation-Exit Batch.\r\n"
               L"/n:\"name\"\tOverride product name.\r\n"
               L"/u:\"name\"\tUninstall product by name.\r\n"
               L"/r:\"program\"\tRun the specified program after a successful installation.\r\n"
               L"/silent\tDisplay no user interface.",
               complaint.TextW(), programName.TextW());
  return text;
}

// The wide fatal path keeps an atom's characters that the ANSI code page lacks.
void ShowUsage(const String& complaint) {
  FatalErrorW(UsageTextW(complaint, GetProgramFileNameW()).TextW());
}
