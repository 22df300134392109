// Content-Type header values: media type, subtype and parameters, and the code page of the charset.
#pragma once
#include "core/string_buffer.h"

// Splits the value at ';' outside double quotes. The first part gives type and subtype
// (lower-cased; "unknown" reads as application/octet-stream); of the other parts,
// "boundary" and "name" are kept as written, "charset" and "report-type" lower-cased,
// any other ignored. Every given output is emptied first; any may be null. A part
// without '=' makes the result false, adds a line to the errors and leaves the other
// outputs filled.
bool ParseContentType(const String& value, String* errors, String* type, String* subtype, String* charset,
                      String* name, String* boundary, String* reportType);

// The code page of the value's charset parameter; false, codePage untouched, when there
// is no charset or the charset table lacks it.
bool CodePageFromContentType(const String& value, int* codePage);
