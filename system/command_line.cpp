// The program's command line split into arguments, as the installer's command-line grammar reads it.
#include "system/command_line.h"

#include "core/char_classes.h"
#include "core/platform.h"
#include "system/path_units.h"

namespace {

// Cuts arguments off the front of a text, with one template body for UTF-16 and 8-bit text; the
// empty Char() passed to path_units picks the overload. TakeArgument shortens its input as it
// goes, so repeated calls walk through the line. CommandLineRest uses it once to drop the
// program's name.
template <class Char>
int SkipBlanks(const Char* units, int count, int start) {
  while (start < count && IsSpace(units[start])) ++start;
  return start;
}

template <class Char>
String TakeArgument(String& text) {
  const Char* units = path_units::Text(text, Char());
  const int count = path_units::Count(text, Char());
  const int start = SkipBlanks(units, count, 0);
  int end = start;
  bool quoted = false;
  while (end < count && (quoted || !IsSpace(units[end]))) {
    // The quote flips the state and stays in the argument: a" "b c gives a" "b and leaves c.
    if (units[end] == '"') quoted = !quoted;
    ++end;
  }
  // Read out before Keep changes the text that units points into.
  String argument = path_units::Range(units, start, end);
  const int next = end < count ? end + 1 : count;
  path_units::Keep(text, next, count - next, Char());
  return argument;
}

template <class Char>
String CommandLineRest(const Char* commandLine) {
  String rest;
  path_units::Assign(rest, commandLine, path_units::Measure(commandLine));
  TakeArgument<Char>(rest);
  const int count = path_units::Count(rest, Char());
  const int start = SkipBlanks(path_units::Text(rest, Char()), count, 0);
  path_units::Keep(rest, start, count - start, Char());
  return rest;
}

}  // namespace

String TakeArgumentW(String& text) { return TakeArgument<wchar_t>(text); }

String TakeArgumentA(String& text) { return TakeArgument<char>(text); }

void SplitFirstArgumentW(const String& text, String& first, String& rest) {
  // Works on a copy, since first or rest may be text itself and both are assigned last.
  String remainder(text);
  String argument = TakeArgumentW(remainder);
  argument.StripEnclosingCharW(L'"');
  rest.Take(remainder);
  first.Take(argument);
}

bool RemoveLeadingSwitchChar(String& atom) {
  const wchar_t c = atom.CharAtW(0);
  if (c != L'/' && c != L'-') return false;
  atom.RemoveFirstW(1);
  return true;
}

String GetCommandLineRestW() { return CommandLineRest(GetCommandLineW()); }

String GetCommandLineRestA() { return CommandLineRest(GetCommandLineA()); }
