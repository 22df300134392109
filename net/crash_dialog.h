// EXCEPTIONDLG: the crash report dialog, its apology, the report, and what the user typed.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// The dialog's items.
constexpr int kCrashInformUs = 2700;
constexpr int kCrashExit = 2701;
constexpr int kCrashApology = 2702;
constexpr int kCrashReportText = 2703;
constexpr int kCrashCopyReport = 2704;
constexpr int kCrashEmail = 2705;
constexpr int kCrashComments = 2707;

// What the user typed, in code page 1252; both empty until "Inform Us" is pressed.
extern String CrashDialogEmail;
extern String CrashDialogComments;

// The creation parameter is the report text (8-bit, code page 1252).
INT_PTR CALLBACK ExceptionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Shows EXCEPTIONDLG modally without an owner; kCrashInformUs, kCrashExit, or -1 when it could not be shown.
INT_PTR ShowExceptionDialog(const char* report);
