// The installer's crash callback: the report in the failure text and Install.log, the dialog, and the post.
#include "installer/crash_report.h"

#include "core/code_pages.h"
#include "installer/app_info.h"
#include "installer/install_log.h"
#include "installer/notifications.h"
#include "installer/run_state.h"
#include "net/crash_dialog.h"
#include "net/crash_report.h"
#include "net/http_client.h"
#include "net/network_startup.h"
#include "net/url.h"
#include "net/wininet_request.h"
#include "system/program_path.h"

namespace {

void TakeProductFromAppInfo() {
  CrashProduct.productName = AppInfo.productName;
  CrashProduct.productVersion = AppInfo.productVersion;
  CrashProduct.edition = AppInfo.edition;
  CrashProduct.makerShortName = AppInfo.makerShortName;
  CrashProduct.supportAddress = AppInfo.supportAddress;
}

// The report is code page 1252 text while FailureText is UTF-16, so it is converted before it is
// appended.
void AddReportToFailureText(const String& report) {
  String wide;
  MultiByteStringToUtf16(report, wide, 1252);
  FailureText.AppendW(L"\r\n\r\nINSTALLER CRASHED!\r\n");
  FailureText.Append(wide);
}

String WithoutControlCharacters(const String& text) {
  String clean;
  for (int i = 0; i < text.Length(); ++i) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and be dropped as control
    // characters. "a\r\nb" becomes "ab", and accented letters stay.
    unsigned char c = static_cast<unsigned char>(text.TextA()[i]);
    if (c >= 0x20 && c != 0x7F) clean.AppendCharA(static_cast<char>(c));
  }
  return clean;
}

String ProgramFileName() {
  String name = GetProgramFileNameW();
  ConvertFromUtf16InPlace(name, 1252, "?", 0);
  return name;
}

constexpr int kHttpsPort = 443;
constexpr uint32_t kSecurePostTimeLimitMs = 30000;

// The plain client speaks no TLS: an https endpoint gets the report through WinInet, with
// the form's Content-Type line as its header (WinInet counts the body's length itself).
void PostOverWinInet(const Url& endpoint, const String& form) {
  // The blank line divides header from body. For "Content-Type: x\r\n\r\nBODY" split is 15: the
  // header is the first 17 bytes, its line break included, and the body starts at 19 with length
  // 23 - 15 - 4 = 4.
  int split = form.FindA("\r\n\r\n", 0, 0);
  if (split < 0) return;
  String contentType = form.SubstrA(0, form.FindA("\r\n", 0, 0) + 2);
  String objectPath = String::FromManyA("/", endpoint.GetPathAndQuery().TextA(), nullptr);
  InitWinInet(AppInfo.productName.TextA());
  String response;
  // The parameters hold bare pointers into endpoint, objectPath, contentType and form, so those
  // strings must stay alive and unchanged until the request returns.
  WinInetRequestParams params;
  params.host = endpoint.host.TextA();
  params.objectPath = objectPath.TextA();
  params.output = &response;
  params.flags = kWinInetSecure | kWinInetReload | kWinInetNoCacheWrite;
  params.extraHeaders = contentType.TextA();
  params.data = form.TextA() + split + 4;
  params.dataLength = form.Length() - split - 4;
  params.verb = "POST";
  params.port = endpoint.port != 0 ? endpoint.port : kHttpsPort;
  params.timeLimitMs = kSecurePostTimeLimitMs;
  params.exchangeTimeoutMs = kSecurePostTimeLimitMs;
  WinInetHttpRequest(params);
}

void PostOverPlainClient(const String& form) {
  if (NetworkStartup() != kNetworkStarted) return;
  String response;
  IP_Address any;
  HttpRequestParams params;
  params.url = AppInfo.crashReportEndpoint;
  params.output = &response;
  params.flags = kHttpPost;
  params.extra = form.TextA();
  params.bind = &any;
  RunHttpRequest(params);
}

// The result is not looked at: a report that does not arrive changes nothing for the user.
void PostCrashReport(const CrashReportForm& fields) {
  SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  String form;
  Url endpoint;
  if (BuildMultipartFormDataV(&form, "from", AppInfo.supportAddress.TextA(), "body", fields.body.TextA(), "subject",
                              fields.subject.TextA(), "headers", fields.headers.TextA(), nullptr)) {
    // An endpoint that does not parse also goes to the plain client, which receives the address
    // text as it stands.
    if (endpoint.Parse(AppInfo.crashReportEndpoint, kUrlKeepRawQuery | kUrlNoDecode) && endpoint.scheme.EqualsA("https")) {
      PostOverWinInet(endpoint, form);
    } else {
      PostOverPlainClient(form);
    }
  }
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace

CrashReportForm MakeCrashReportForm(const String& report, const String& programName, const String& email,
                                    const String& comments, const String& internalHeaderLine) {
  CrashReportForm form;
  form.subject = String::FromFormatA("Exception - Installer 43.0: %s", programName.TextA());
  String header = internalHeaderLine;
  // Trimming first and adding one line break after it keeps a configured line that already ends in
  // CR LF from producing an empty line, which would end the headers early. A line of blanks alone
  // adds nothing.
  header.TrimEndCharsA(" \t\r\n");
  if (header.Length() > 0) form.headers.AppendManyA(header.TextA(), "\r\n", nullptr);
  String address = WithoutControlCharacters(email);
  if (address.Length() > 0) {
    form.headers.AppendManyA("X-Exception-Email: ", address.TextA(), "\r\nReply-To: ", address.TextA(), "\r\n", nullptr);
  }
  form.body = report;
  // The address in the body is the cleaned one too, whereas the comments go in as typed, since
  // they reach only the body and no header.
  if (address.Length() > 0) form.body.AppendManyA("\r\nEmail: ", address.TextA(), "\r\n", nullptr);
  if (comments.Length() > 0) form.body.AppendManyA("\r\nComments:\r\n", comments.TextA(), nullptr);
  return form;
}

namespace {

// Returns 1 when silent or when the user chose to inform, even if no endpoint is set or the post
// fails; any other answer to the dialog gives 0.
int ReportAndOffer(const CrashInfo* info) {
  TakeProductFromAppInfo();
  Streng report;
  BuildCrashReport(info, &report);
  AddReportToFailureText(report.Data());
  // Must follow the append above, because the log is finished with FailureText as it is now. Doing
  // it before the dialog means the report is logged whatever the user answers.
  FinishInstallLog(FailureText, false, false);
  if (SilentMode) return 1;
  if (ShowExceptionDialog(report.Data().TextA()) != kCrashInformUs) return 0;
  if (AppInfo.crashReportEndpoint.Length() == 0) return 1;
  CrashReportForm form =
      MakeCrashReportForm(report.Data(), ProgramFileName(), CrashDialogEmail, CrashDialogComments, AppInfo.internalHeaderLine);
  PostCrashReport(form);
  return 1;
}

}  // namespace

// The process ends once the filter returns, so the problem report that the log's finish
// queued goes out first (within the worker's time-outs). A crash on the worker itself
// cannot wait for it.
int ReportInstallerCrash(const CrashInfo* info) {
  int result = ReportAndOffer(info);
  if (!OnWebNotificationWorker()) StopWebNotifications();
  return result;
}
