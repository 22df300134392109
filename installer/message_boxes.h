// The installer's message boxes: questions and messages with translated buttons, error boxes.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// Each of these answers at once, without a box, in silent mode (true, true, 1).
// True on OK.
bool AskOkCancel(const String& text, const String& caption);
// True on Yes.
bool AskYesNo(const String& text, const String& caption);
// The pressed button's id. An empty caption is the product's; a null owner is the dialog
// parent of the run.
int ShowMessage(const String& text, const String& caption, UINT type, HWND owner = nullptr);

// Nothing for a blank text, nothing in automatic mode unless H 0x8 shows errors there;
// otherwise an error box captioned message 21 (or "Error").
void ShowErrorBox(const String& text);

// The progress page's cancel question; Yes ends the run through AbortSetup.
void ConfirmCancel();
