// The rich-text viewer: RTF in a RichEdit 2.0 control over a dialog's rectangle, with links and a Copy, Print, Save as menu.
#pragma once
#include "core/platform.h"

#include <commdlg.h>
#include <richedit.h>

#include "core/geometry.h"
#include "core/string_buffer.h"

// Creation flags of CreateRichTextViewer.
constexpr int kViewerEditable = 1;  // no ES_READONLY, and no context menu
constexpr int kViewerHidden = 2;    // no WS_VISIBLE

// The context menu's commands, and the WM_COMMAND id that hands the print job's DOCINFOW
// (its address in lParam) to the viewer and then to its parent before the job starts.
constexpr int kViewerCopyCommand = 14900;
constexpr int kViewerPrintCommand = 14901;
constexpr int kViewerSaveAsCommand = 14902;
constexpr int kViewerPrintJobCommand = 14903;

// riched20.dll from the system folder; it stays loaded. False when it can't be loaded.
bool LoadRichEditLibrary();
// The control over the inclusive rectangle (the parent's client coordinates), subclassed with
// RichTextViewer::WndProc; null when the library or the window can't be had.
HWND CreateRichTextViewer(HWND parent, const Rect& rect, int flags);

// Every operation on a null window does nothing and gives false.
namespace RichTextViewer {

bool AutoUrlDetect(HWND viewer, bool on);
bool EnableLinkEvents(HWND viewer);
bool SetTextLimit(HWND viewer, int limit);
// Streams the 8-bit RTF in; true when the control took text and the stream reported no error.
bool LoadRtf(HWND viewer, const String& rtf);
// The control's RTF, cut to the byte count it reports; false (out emptied) when the
// stream failed.
bool SaveRtfToString(HWND viewer, String& out);
// For EN_LINK with WM_LBUTTONUP: opens the link's text with the shell ("open", SW_SHOW); true
// when the notification was such a click.
bool OnLink(HWND viewer, const ENLINK* link);
// The whole text when nothing is selected, with the selection and the scroll position kept.
bool Copy(HWND viewer);
// The print dialog, the job, and a "Print" box when it failed; false when it failed or was not printed.
bool Print(HWND viewer);
// The job on the printer's context: margins of half an inch from the paper's edges within the
// printable area, page by page. A job cancelled at StartPage (ERROR_INVALID_HANDLE) is
// aborted and gives true with last error 1235; a page that takes no text fails the job.
bool PrintText(HWND viewer, HDC printer);
// The save dialog over the remembered path, and the RTF as the whole file; a failed write
// shows the "Save As" box. True when the file was written.
bool SaveAs(HWND viewer);
// All: select everything; else a non-empty selection collapses to its end.
bool SelectAllOrCollapse(HWND viewer, bool all);
LRESULT CALLBACK WndProc(HWND viewer, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace RichTextViewer

// The printing calls, a seam for tests: Wine has no printers and its EM_FORMATRANGE draws
// nothing. A null member is the real call (formatRange: EM_FORMATRANGE to the viewer).
struct ViewerPrintCalls {
  BOOL(WINAPI* printDialog)(PRINTDLGA* dialog) = nullptr;
  int(WINAPI* deviceCaps)(HDC dc, int index) = nullptr;
  int(WINAPI* startDoc)(HDC dc, const DOCINFOW* document) = nullptr;
  int(WINAPI* startPage)(HDC dc) = nullptr;
  int(WINAPI* endPage)(HDC dc) = nullptr;
  int(WINAPI* endDoc)(HDC dc) = nullptr;
  int(WINAPI* abortDoc)(HDC dc) = nullptr;
  LRESULT (*formatRange)(HWND viewer, BOOL render, FORMATRANGE* range) = nullptr;
};
void SetViewerPrintCalls(const ViewerPrintCalls& calls);
