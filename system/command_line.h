// The program's command line split into arguments, as the installer's command-line grammar reads it.
#pragma once
#include "core/string_buffer.h"

// Blanks are space, tab, CR and LF. An argument runs up to the first blank outside double
// quotes; a quoted piece keeps its quotes, and a quote that is never closed runs to the end.

// Removes the next argument from the front of the text and gives it: leading blanks are
// skipped, then the argument is cut off together with the one blank that ends it (any
// further blanks stay). Empty, with the text emptied, when only blanks are left.
String TakeArgumentW(String& text);
String TakeArgumentA(String& text);
// rest = text less its first argument (TakeArgumentW); first = that argument without
// enclosing double quotes. Either output may be text itself.
void SplitFirstArgumentW(const String& text, String& first, String& rest);
// Removes one leading '/' or '-' of a UTF-16 atom; false, nothing changed, when there is none.
bool RemoveLeadingSwitchChar(String& atom);

// The process's command line less its first argument (the program), leading blanks removed.
String GetCommandLineRestW();
String GetCommandLineRestA();
