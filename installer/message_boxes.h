// The installer's message boxes: questions and messages with translated buttons, error boxes.
#pragma once
#include <initializer_list>

#include "core/platform.h"
#include "core/string_buffer.h"
#include "installer/message_texts.h"

// Each of these answers at once, without a box, in silent mode (true, true, 1).
// True on OK.
bool AskOkCancel(const String& text, const String& caption);
// True on Yes.
bool AskYesNo(const String& text, const String& caption);
// The pressed button's id. An empty caption is the product's; a null owner is the dialog
// parent of the run.
int ShowMessage(const String& text, const String& caption, UINT type, HWND owner = nullptr);

// The CBT hook of those boxes: at the box's activation its icons, its place over the
// parent, the translated Yes, No, Cancel and Retry captions (a message without text keeps
// the system's caption) and the button bar; then it removes itself.
LRESULT CALLBACK MessageBoxRelabelHook(int code, WPARAM wParam, LPARAM lParam);

// Nothing for a blank text, nothing in automatic mode unless H 0x8 shows errors there;
// otherwise an error box captioned message 21 (or "Error").
void ShowErrorBox(const String& text);
// ShowErrorBox of the format filled by the payload texts' formatter: the format may come
// from the payload, so only %s, %d and %c take arguments and anything else stays text.
void ShowErrorFormatted(const String& format, std::initializer_list<MessageArgument> arguments);
// ShowErrorBox of an 8-bit text in code page 1252.
void ShowSystemErrorA(const char* text);

// The progress page's cancel question; Yes ends the run through AbortSetup.
void ConfirmCancel();
