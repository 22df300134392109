// The one door to the Windows SDK: every project file that needs Windows includes this first.
#pragma once

// The build defines these for every target (cmake/project_options.cmake); a file compiled
// some other way must not get a different Windows or a different printf family.
#if !defined(_WIN32_WINNT) || !defined(WIN32_LEAN_AND_MEAN) || !defined(NOMINMAX) || !defined(NO_SHLWAPI_STRFCNS)
#error "compile through the project's CMake build"
#endif

// The text formats of this system assume msvcrt's printf family: "%s" in a wide
// format reads wide text, and "%.0f" rounds as msvcrt does. The build sets
// __USE_MINGW_ANSI_STDIO=0, but libstdc++'s os_defines.h forces it back to 1 in
// every C++ file that includes a standard header, which redirects the plain C99
// names (snprintf, vswprintf, ...) to mingw's own formatter. So the project
// formats only through msvcrt's own entry points, which no setting redirects:
// _vsnprintf, _vscprintf, _snprintf, _vsnwprintf, _vscwprintf, _snwprintf.

#include <windows.h>

// UTF-16 text is held in wchar_t throughout; there is no Linux-native build of this code.
static_assert(sizeof(wchar_t) == 2, "wchar_t must be a UTF-16 unit");
static_assert(sizeof(void*) == 4, "the installer is a 32-bit x86 program");
