// The installer's crash callback: the report in the failure text and Install.log, the dialog, and the post.
#pragma once
#include "core/string_buffer.h"
#include "net/crash_handler.h"

// The installer's callback of InstallCrashHandler: 1 after "Inform Us" (and under /silent,
// which shows nothing), else 0.
int ReportInstallerCrash(const CrashInfo* info);

// The form's texts for a report that the user sent, with what the user typed.
struct CrashReportForm {
  String subject;
  String headers;
  String body;
};
// The e-mail address as typed loses its control characters (CR and LF among them), so that
// it cannot add header lines of its own.
CrashReportForm MakeCrashReportForm(const String& report, const String& programName, const String& email,
                                    const String& comments, const String& internalHeaderLine);
