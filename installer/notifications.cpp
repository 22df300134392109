// Notifications: one worker thread requests the settings' web addresses, so that no step waits for the network.
#include "installer/notifications.h"

#include "core/platform.h"

#include "core/code_pages.h"
#include "core/text_codecs.h"
#include "core/text_search.h"
#include "installer/app_info.h"
#include "installer/firewall_authorization.h"
#include "installer/run_settings.h"
#include "installer/run_state.h"
#include "net/http_client.h"
#include "net/ip_address.h"
#include "net/url.h"
#include "net/wininet_request.h"
#include "system/firewall.h"
#include "system/os_version.h"
#include "system/outside_call.h"
#include "system/program_path.h"
#include "system/vq_thread.h"

namespace {

constexpr uint32_t kRequestCommand = 0;
constexpr uint32_t kStopCommand = 1;
constexpr int32_t kNotificationRequestFlags = 0x13A;
constexpr uint32_t kRequestTimeoutMs = 30000;
// The worker's requests each end within their time-outs; a server that accepts and never
// answers must still not hold the exit for ever.
constexpr DWORD kStopWaitMs = 60000;
// Once its connections are closed under it, a request in WinInet ends at once.
constexpr DWORD kAfterCloseWaitMs = 5000;
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
const wchar_t kInstallerVersion[] = L"43.0";

int ConnectToFirewall(FirewallProfile& firewall) { return firewall.Connect(); }

class WebNotifyThread : public Thread {
public:
  void Run() override;
};

constinit WebNotifyThread* worker = nullptr;
constinit bool workerTried = false;
constinit DWORD workerThreadId = 0;

// The first request prepares everything; a worker that cannot start leaves later requests
// dropped. The installer is not put on the firewall's list of authorised programs for its
// requests: they go out, and an inbound exception that a killed or crashed run never took
// back would stay open.
WebNotifyThread* Worker() {
  if (workerTried) return worker;
  workerTried = true;
  InitWinInet(AppInfo.productName.Length() > 0 ? AppInfo.productName.TextA() : nullptr);
  // The creator's reference is kept until the stop, so that its handle stays open for the wait.
  WebNotifyThread* thread = new WebNotifyThread;
  if (!thread->Start(kThreadPriorityNormal)) {
    thread->Release();
    return nullptr;
  }
  worker = thread;
  return worker;
}

// The third word says where the URL ends; a POST's report follows it, built when queued so
// that the worker never reads the failure text a later step may still extend.
void QueueRequest(const String& url, bool post) {
  WebNotifyThread* thread = Worker();
  if (thread == nullptr) return;
  GenericCommand request;
  request.command = kRequestCommand;
  request.flag = post ? 1 : 0;
  request.text = url;
  ExpandUrlPlaceholders(request.text, Settings.version);
  request.third = uint32_t(request.text.Length());
  if (post) request.text.Append(ProblemReportText(FailureText));
  thread->Commands().PostMove(request);
}

String UrlEncoded(const String& text) {
  String encoded;
  UrlEncodeString(encoded, text, 0);
  return encoded;
}

// The form's extra text splits at its empty line into the header lines and the body.
bool BuildProblemForm(const String& report, String& headers, String& body) {
  String form;
  if (!BuildMultipartFormDataV(&form, "problems", report.TextA(), nullptr)) return false;
  const int split = form.FindTextA("\r\n\r\n", 4, 0, 0);
  if (split < 0) return false;
  headers = form.SubstrA(0, split);
  headers.Append(String("\r\n"));
  body = form.SubstrA(split + 4, form.Length() - split - 4);
  return true;
}

int SendOverWinInet(const Url& url, const String& headers, const String& body, bool post) {
  const bool secure = url.scheme.EqualsA("https");
  String objectPath("/", url.GetPathAndQuery());
  String answer;
  WinInetRequestParams params;
  params.host = url.host.TextA();
  params.objectPath = objectPath.TextA();
  params.output = &answer;
  params.flags = kNotificationRequestFlags | (secure ? kWinInetSecure : 0);
  params.port = url.port != 0 ? url.port : (secure ? kHttpsPort : kHttpPort);
  params.timeLimitMs = kRequestTimeoutMs;
  params.exchangeTimeoutMs = kRequestTimeoutMs;
  if (post) {
    params.verb = "POST";
    params.extraHeaders = headers.TextA();
    params.data = body.TextA();
    params.dataLength = body.Length();
  }
  int status = kWinInetRequestFailed;
  CallGuarded([&] { status = WinInetHttpRequest(params); });
  return status;
}

void SendPlainGet(const String& url) {
  HttpRequestParams params;
  params.url = url;
  IP_Address none;
  params.bind = &none;
  params.deadlineMs = int32_t(kRequestTimeoutMs);
  CallGuarded([&] { RunHttpRequest(params); });
}

// Every failure drops the request: nothing of a notification decides the run.
void SendNotification(const GenericCommand& request) {
  const int urlLength = int(request.third) <= request.text.Length() ? int(request.third) : request.text.Length();
  String url = request.text.SubstrA(0, urlLength);
  Url parsed;
  if (!parsed.Parse(url, kUrlKeepRawQuery | kUrlNoDecode)) return;
  const bool post = request.flag == 1;
  String headers, body;
  if (post) {
    String report = request.text.SubstrA(urlLength, request.text.Length() - urlLength);
    if (!BuildProblemForm(report, headers, body)) return;
  }
  if (SendOverWinInet(parsed, headers, body, post) <= 0 && url.StartsWithNoCaseA("http:")) SendPlainGet(url);
}

void WebNotifyThread::Run() {
  workerThreadId = GetCurrentThreadId();
  RunWebNotifyLoop(*this, SendNotification);
}

NotificationUrl CompletionUrl() {
  if (InstallType == kInstallTypeUpgrade) return NotificationUrl::kUpgradeDone;
  if (InstallType == kInstallTypeDowngrade) return NotificationUrl::kDowngradeDone;
  if (ExistingInstallation) return NotificationUrl::kReinstallDone;
  return NotificationUrl::kNewInstallDone;
}

void WaitForWorkerEnd(WebNotifyThread* thread) {
  HANDLE handle = thread->Handle();
  if (handle == nullptr || WaitForSingleObject(handle, kStopWaitMs) != WAIT_TIMEOUT) return;
  CloseWinInet();
  WaitForSingleObject(handle, kAfterCloseWaitMs);
}

}  // namespace

NotificationHooks NotificationSeams = {ConnectToFirewall};

void QueueWebNotification(const String& url, bool post) {
  if (url.IsBlankA()) return;
  CallGuarded([&] { QueueRequest(url, post); });
}

void QueueSettingsNotification(NotificationUrl which) {
  QueueWebNotification(Settings.summaryAndUrls[int(which)], which == NotificationUrl::kProblem);
}

void QueueCancelNotification() { QueueSettingsNotification(NotificationUrl::kCancel); }

void QueueCompletionNotification() { QueueSettingsNotification(CompletionUrl()); }

void StopWebNotifications() {
  WebNotifyThread* thread = worker;
  worker = nullptr;
  if (thread != nullptr) {
    thread->Commands().PostValues(kStopCommand, 0, 0, String());
    WaitForWorkerEnd(thread);
    thread->Release();
  }
  if (!HasFirewallAuthorizationMark()) return;
  FirewallProfile firewall;
  NotificationSeams.connectFirewall(firewall);
  RemoveFirewallAuthorization(firewall);
}

void ExpandUrlPlaceholders(String& url, const String& version) {
  url.TrimSpaceA();
  const OsVersionInfo& os = GetOsVersionInfo();
  const struct {
    const char* name;
    String value;
  } rows[] = {
      {"%version%", UrlEncoded(version)},
      {"%Session%", String::FromHex64A(SessionNumber, 16)},
      {"%OS%", String::FromFormatA("%d", os.OsCode())},
      {"%OSMajor%", String::FromFormatA("%lu", os.Major())},
      {"%OSMinor%", String::FromFormatA("%lu", os.Minor())},
      {"%OSName%", UrlEncoded(GetOsNameA(kOsNameNoPrefix))},
      {"%OSDescription%", UrlEncoded(GetOsNameA(0))},
      {"%OSServer%", String(os.IsServer() ? "1" : "0")},
  };
  for (const auto& row : rows) url.ReplaceTextA(row.name, row.value, kSearchNoCase);
}

String ProblemReportText(const String& failureW) {
  String program = GetProgramFileNameW();
  String report = String::FromManyW(ProductName.TextW(), L" ", AnsiToUtf16(Settings.version).TextW(),
                                    L"\r\nInstaller version: ", kInstallerVersion, L"\r\nOS: ",
                                    GetOsNameW(0).TextW(), L"\r\n", program.TextW(), L"\r\n", nullptr);
  report.Append(failureW);
  String utf8;
  Utf16ToUtf8Replacing(report.TextW(), report.LengthW(), utf8);
  return utf8;
}

void RunWebNotifyLoop(Thread& thread, void (*send)(const GenericCommand& request)) {
  for (;;) {
    GenericCommand command;
    if (!thread.TryTake(command)) {
      thread.Commands().Wait();
      continue;
    }
    if (command.command == kStopCommand) return;
    if (command.command == kRequestCommand) send(command);
  }
}

bool WebNotificationWorkerStarted() { return worker != nullptr; }

bool OnWebNotificationWorker() { return workerThreadId != 0 && workerThreadId == GetCurrentThreadId(); }
