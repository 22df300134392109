// The installer's batches: the builder's scripts run through the command interpreter.
#pragma once
#include "core/string_buffer.h"

// True when the batch ran or its text is blank; a title asks for its output in the install log.
bool RunInstallerBatch(const String& textA, bool hidden, const wchar_t* title);
