// The core fatal path: internal errors end the process through one formatted text and one handler call.
#pragma once

// Modules named in the internal-error report.
#define VQ_MODULE_CORE "vq_core"
#define VQ_MODULE_THREAD "vq_thread"

using FatalHandlerA = void (*)(const char* text);
using FatalHandlerW = void (*)(const wchar_t* text);
using AtFatalFunction = void (*)(const char* text);

// Each of these ends the process with exit code -1; the installed handler is
// called once, with the text, on the first fatal call of the process only.
[[noreturn]] void FatalError(const char* text);
[[noreturn]] void FatalErrorW(const wchar_t* text);
// printf-style; the text is cut to 4095 bytes (units).
[[noreturn]] void FatalErrorF(const char* format, ...);
[[noreturn]] void FatalErrorFW(const wchar_t* format, ...);
// "Internal Fatal Error\r\nModule: <module>\r\nLine: <line>"
[[noreturn]] void InternalFatalError(const char* module, int line);

// A null handler removes it.
void SetFatalErrorHandler(FatalHandlerA handler);
void SetFatalErrorHandlerW(FatalHandlerW handler);

// Functions called with the text before the handler; each is taken off the list before its call.
void AddAtFatalFunction(AtFatalFunction function);

bool IsWindowCreationDisallowed();
bool IsThreadRegistryEnabled();
