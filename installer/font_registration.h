// Fonts added to and removed from the running system and the system's Fonts registry key.
#pragma once
#include "core/platform.h"

// AddFontResourceW: true when it added at least one font.
bool AddFontResourceChecked(const wchar_t* fontFile);
// RemoveFontResourceW's answer.
bool RemoveFontResourceChecked(const wchar_t* fontFile);
// The font's text value under HKLM "Software\Microsoft\Windows NT\CurrentVersion\Fonts"
// ("Software\Microsoft\Windows\CurrentVersion\Fonts" before Windows NT), the key opened or
// created; true when written.
bool RegisterFontFile(const wchar_t* valueName, const wchar_t* fileName);
// Deletes the value under the same key; true when it was deleted or was not there.
bool UnregisterFontFile(const wchar_t* valueName);
