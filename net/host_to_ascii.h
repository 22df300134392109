// International host names in their ASCII form, through normaliz.dll's IdnToAscii.
#pragma once
#include "core/string_buffer.h"

// Options of ConvertHostToAscii: IDN_USE_STD3_ASCII_RULES and IDN_ALLOW_UNASSIGNED.
constexpr int kIdnStd3AsciiRules = 0x1;
constexpr int kIdnAllowUnassigned = 0x4;

// The 8-bit name, read in the code page, converted; out may be name itself. False, out
// untouched, when IdnToAscii is missing or refuses the name, or its result would
// exceed 4094 characters.
bool ConvertHostToAscii(const String& name, int codePage, int options, String& out);

// The bound IdnToAscii, null when normaliz.dll lacks it. The first call binds, once: a
// failed binding is not tried again. Tests may empty the slot and restore it.
void*& IdnToAsciiEntry();
