// Starting programs (RunProcess), opening and ending processes.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"

// Flags of RunProcess.
constexpr uint32_t kRunWait = 0x1;               // wait, and give the exit code
constexpr uint32_t kRunNewConsole = 0x2;         // CREATE_NEW_CONSOLE
constexpr uint32_t kRunIdlePriority = 0x4;       // when kRunHighPriority is clear
constexpr uint32_t kRunHighPriority = 0x8;
constexpr uint32_t kRunHidden = 0x10;            // when neither maximized nor minimized
constexpr uint32_t kRunMaximized = 0x20;
constexpr uint32_t kRunMinimized = 0x40;         // when not maximized
constexpr uint32_t kRunErrorBox = 0x80;          // a message box when the start fails
constexpr uint32_t kRunDispatchMessages = 0x100; // while waiting, every 75 ms
constexpr uint32_t kRunInheritHandles = 0x200;
constexpr uint32_t kRunInProgramFolder = 0x800;  // no folder given: the program's own

// Results of RunProcess besides an exit code.
constexpr uint32_t kRunStarted = 0x80000001;  // started, not waited for (or no exit code)
constexpr uint32_t kRunFailed = 0x80000000;   // not started: the last error tells why

// Starts the UTF-16 command line with CreateProcessW (no application name, the
// environment unchanged). Working folder: the given one; when none is given (null) and
// kRunInProgramFolder is set, the folder of the command's first argument when that
// folder exists (StartFolderOfCommandW); an empty folder is the caller's current one.
// The process id goes to *processId when given (untouched on failure). An empty command
// fails with last error 87; an exception with E_UNEXPECTED.
uint32_t RunProcess(const wchar_t* commandLine, uint32_t flags, const wchar_t* workingFolder, DWORD* processId);
// RunProcess of the program at the full path programPath, given to CreateProcessW as the
// application name: the system neither searches for it nor tries the command line's
// pieces before a blank as programs of their own, nor adds an extension.
uint32_t RunProgram(const wchar_t* programPath, const wchar_t* commandLine, uint32_t flags,
                    const wchar_t* workingFolder, DWORD* processId);
// A command's program as given: its first argument (TakeArgumentW: a quoted piece, or up
// to the first blank) without quotes, made absolute against the full path baseFolder. The
// program receives that path, and commandLine the path in double quotes followed by the
// rest of the command after one blank. False, both emptied, with last error 123, when the
// command has no program or no full path results.
bool ResolveProgramCommandW(const wchar_t* command, const wchar_t* baseFolder, String& program, String& commandLine);
// The creation flags CreateProcessW gets: the priority class (high before idle, else
// normal), plus CREATE_NEW_CONSOLE for kRunNewConsole.
DWORD ProcessCreationFlags(uint32_t flags);
// The folder of the command's first argument (its quotes removed) when it names an
// existing folder; else empty.
String StartFolderOfCommandW(const wchar_t* commandLine);
// The text of RunProcess's error box: "Unable to create process:", the command line and
// the Windows error text.
String RunProcessErrorText(const wchar_t* commandLine, DWORD error);

// TerminateProcess of the process, of the current one for null; true on success.
bool TerminateProcessOrSelf(HANDLE process, UINT exitCode);
// OpenProcess; null on failure.
HANDLE OpenProcessById(DWORD processId, bool inherit, DWORD access);
