// The installer's command-line grammar: switch atoms into the run state, and the usage text.
#pragma once
#include "core/string_buffer.h"

// Atoms after the 19th are ignored, whatever they hold.
constexpr int kMaxCommandLineAtoms = 19;

// Reads the atoms of text (the command line less the program's own name) into the run
// state. False on the first atom the grammar refuses: complaint then holds the UTF-16
// first line of the usage text, the run state keeps what the atoms before it set.
bool ReadCommandLineAtoms(String text, String& complaint);

// The UTF-16 usage text: the complaint, then the grammar under programName.
String UsageTextW(const String& complaint, const String& programName);
// Ends the run through the core fatal path with the usage text of this program.
[[noreturn]] void ShowUsage(const String& complaint);
