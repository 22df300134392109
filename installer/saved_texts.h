// The readme and licence texts that an installation leaves in its folder.
#pragma once
#include "core/ptr_vector.h"
#include "core/string_buffer.h"

// "{\rtf" at the start, after an optional UTF-8 byte-order mark.
bool IsRtfText(const String& text);

// The file name that the index-th text of the list is saved under, from the base ("readme",
// "eula"): base + ".txt" (or ".rtf") when the text is the only non-empty one up to the
// list's end and the list's last element, else base + the 1-based number among the
// non-empty texts; empty for an empty text (it is not saved).
String SavedTextFileName(const PtrVector<String>& texts, int index, const wchar_t* base);

// The file's bytes: an RTF text as it is, any other (UTF-16) text after FF FE.
String SavedTextBytes(const String& text);

// With H 0x4000 the readme texts, then with H 0x8000 the licence texts, each into
// InstallDir: the path on the status line, the file added to the uninstall list and, with
// L 0x100000, logged; a failed write is logged with the file error.
void SaveReadmeAndLicenceTexts();
