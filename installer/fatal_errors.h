// The installer's fatal path for a payload that cannot be trusted.
#pragma once

// Ends the run with the fatal code; withSystemError adds the last Windows error's text.
[[noreturn]] void FatalInstallerError(int code, bool withSystemError);
