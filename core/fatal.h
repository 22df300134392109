// The core fatal path: internal errors end the process through one formatted text and one handler call.
#pragma once

// Modules named in the internal-error report.
#define VQ_MODULE_CORE "vq_core"
#define VQ_MODULE_THREAD "vq_thread"

// The lines that each module's internal-error reports name. Callers and tests read them
// from here, so that a report's number is written once.
namespace CoreLines {  // VQ_MODULE_CORE
constexpr int kDequeRotateForward = 4319;
constexpr int kDequeRotateBackward = 4320;
constexpr int kDequeSetCount = 4719;
constexpr int kDequeInsertDefault = 4760;
constexpr int kTakeFirstPtr = 4764;
constexpr int kTakeLastPtr = 4765;
constexpr int kDequeResize = 4786;
constexpr int kDequeSort = 4792;
constexpr int kDequeSortRange = 4793;
constexpr int kDequeSwap = 4794;
constexpr int kHashTableAddPtr = 9355;
constexpr int kHashTableAdd = 9356;
constexpr int kHashTableAddAll = 9357;
constexpr int kHashTablePrependPtr = 9358;
constexpr int kHashTablePrepend = 9359;
constexpr int kHashTablePrependAll = 9360;
constexpr int kHashTableRotateForward = 9361;
constexpr int kHashTableRotateBackward = 9362;
}  // namespace CoreLines

namespace ThreadLines {  // VQ_MODULE_THREAD
constexpr int kReleaseMemoryOfTheBase = 728;
}  // namespace ThreadLines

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

// What a narrow handler receives for a wide fatal text: the text in the code page, unmappable
// characters as "?", or an empty text when the conversion fails. In buffer (size >= 1 bytes)
// when it fits, else in a block from malloc, which the caller frees.
char* NarrowFatalText(const wchar_t* text, unsigned codePage, char* buffer, int size);

bool IsWindowCreationDisallowed();
bool IsThreadRegistryEnabled();
