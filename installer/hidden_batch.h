// A prepared batch file started hidden through the command interpreter, not waited for.
#pragma once
#include "core/string_buffer.h"

// True when the batch was started.
bool RunBatchHidden(const String& pathW);
