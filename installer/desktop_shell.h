// Starting a program through the desktop's shell, with the rights of the desktop user.
#pragma once
#include "core/platform.h"

#include <objbase.h>

// The interface of the desktop's active shell view: ShellWindows' desktop window, its top-level
// browser and that browser's active view. The first failing HRESULT (E_NOINTERFACE for an
// object that is missing); *out is null then. COM must be initialised on the thread.
HRESULT GetDesktopShellView(REFIID interfaceId, void** out);
// The interface of the desktop view's background dispatch object (IShellView::GetItemObject
// of SVGIO_BACKGROUND).
HRESULT GetDesktopViewDispatch(REFIID interfaceId, void** out);
// IShellDispatch2::ShellExecute of the desktop's shell: the file, arguments, folder and
// verb (null texts as empty ones) and the show command. The program runs as a child of the
// desktop's shell, so with the desktop user's rights and not those of this process. The
// HRESULT of the first step that failed, else that of ShellExecute; E_UNEXPECTED when a
// call into the shell raised.
HRESULT ShellExecuteAsDesktopUser(const wchar_t* file, const wchar_t* arguments, const wchar_t* folder,
                                  const wchar_t* verb, int show);
