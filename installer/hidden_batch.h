// A prepared batch file started hidden through the command interpreter, not waited for.
#pragma once
#include "core/string_buffer.h"

// The interpreter in double quotes, "/c" and the file's short path, itself quoted when it
// holds a blank.
String HiddenBatchCommand(const String& interpreterW, const String& pathW);
// Starts HiddenBatchCommand hidden in a new console, not waited for; when that cannot be
// created, the file is opened with the shell, hidden. True when the batch was started.
bool RunBatchHidden(const String& pathW);
