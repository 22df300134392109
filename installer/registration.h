// The registration of installed COM servers and type libraries, and its undo for the uninstaller.
#pragma once
#include "core/string_buffer.h"

// The status line of one registration: message 77 with its "<file>" replaced by the name.
void ShowRegisteringStatus(const String& name);

// The run's registration phase: RegisterComServers, then RegisterTypeLibraries; always true,
// as their failures only reach the log.
bool RegisterComFiles();

// Each path of ComServerList in order: "regsvr32.exe /s" from the system folder, and when
// that does not give 0, the file's own DllRegisterServer in this process, whose HRESULT then
// decides (0 and above: registered). One log line each; a crash also adds its FailureText
// entry.
void RegisterComServers();
// Each path of TypeLibraryList in order through the type-library registration, logged the
// same way; then pending messages are pumped, input dropped, and the owner of the run's boxes
// is made active again.
void RegisterTypeLibraries();

// The uninstaller's undo of a shared file marked '^' and of one marked with the byte 0xA9
// (8-bit path form, its mark removed): "regsvr32.exe /s /u", then DllUnregisterServer; or the
// type library's unregistration. Each under the catch-all guard, followed by the same pump
// and activation; true when the file was unregistered.
bool UndoComServerRegistration(const String& narrowPath);
bool UndoTypeLibraryRegistration(const String& narrowPath);
