// Crash runs of the build that faults on request, seen from outside: Install.log with the
// report, the "Illegal Operation" dialog driven and photographed, the report posted to a
// loopback server of the test's own after "Inform Us", and the run's exit code. Also the
// form's texts built from what a user typed.
#include <gtest/gtest.h>
#include <winsock2.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/platform.h"
#include "attached_runs.h"
#include "installer/crash_report.h"
#include "tests/support/gui_driver.h"
#include "tests/support/screenshot.h"
#include "tests/system/test_folder.h"

namespace {

std::string Contents(const std::string& text) { return "\nin\n" + text; }
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

constexpr DWORD kRunEndMs = 60000;
constexpr DWORD kServerLimitMs = 90000;
constexpr size_t kRequestLimit = 4 * 1024 * 1024;
constexpr DWORD kAccessViolation = 0xC0000005;
constexpr DWORD kStackOverflow = 0xC00000FD;
// Before the data phase: the temporary log is open and the install folder made.
constexpr int kCrashPhase = 24;

// One HTTP/1.1 server on 127.0.0.1 that keeps every request whole and answers "ok"; it
// serves until stopped, at most kServerLimitMs.
class RecordingServer {
public:
  RecordingServer() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~RecordingServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    closesocket(listener_);
    WSACleanup();
  }
  int Port() const { return port_; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
  }

private:
  void Serve() {
    for (DWORD start = GetTickCount(); !stop_ && GetTickCount() - start < kServerLimitMs;) {
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(listener_, &ready);
      timeval wait = {0, 100000};
      if (select(0, &ready, nullptr, nullptr, &wait) != 1) continue;
      SOCKET peer = accept(listener_, nullptr, nullptr);
      if (peer == INVALID_SOCKET) continue;
      std::string request = ReadRequest(peer);
      const char answer[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
      send(peer, answer, sizeof answer - 1, 0);
      closesocket(peer);
      std::lock_guard<std::mutex> hold(lock_);
      requests_.push_back(request);
    }
  }
  static std::string ReadRequest(SOCKET peer) {
    DWORD timeout = 10000;
    setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    std::string data;
    char buffer[8192];
    size_t wanted = kRequestLimit;
    while (data.size() < wanted) {
      int got = recv(peer, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      data.append(buffer, got);
      size_t end = data.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      size_t at = data.find("Content-Length: ");
      size_t length = at != std::string::npos && at < end ? strtoul(data.c_str() + at + 16, nullptr, 10) : 0;
      wanted = std::min(end + 4 + length, kRequestLimit);
    }
    return data;
  }

  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex lock_;
  std::vector<std::string> requests_;
};

// The value of a multipart field, "<none>" when the form has none.
std::string FormField(const std::string& request, const std::string& name) {
  std::string head = "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
  size_t at = request.find(head);
  if (at == std::string::npos) return "<none>";
  at += head.size();
  size_t end = request.find("\r\n--", at);
  return request.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// What the user does in the dialog.
enum class Answer { kExit, kInformUs, kCloseBox };

struct CrashRunResult {
  bool dialogShown = false;
  std::vector<ControlState> controls;
  std::wstring title;
  std::wstring clipboard;
  DWORD exitCode = 0;
  bool ended = false;
};

const ControlState* Control(const CrashRunResult& run, int id) {
  for (const ControlState& c : run.controls) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

std::wstring ControlText(const CrashRunResult& run, int id) {
  const ControlState* c = Control(run, id);
  return c != nullptr ? c->text : L"<no control>";
}

void SetVariable(const wchar_t* name, const std::wstring& value) {
  SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
}

// Each case installs the product into a folder of its own and faults before the data phase.
class CrashRun : public ::testing::Test {
protected:
  void TearDown() override {
    for (const wchar_t* name : {L"VQ_CRASH_AT", L"VQ_CRASH_KIND", L"VQ_CRASH_THREAD", L"VQ_SUPPORT_ADDRESS", L"VQ_CRASH_ENDPOINT"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
  }

  void Ask(const wchar_t* kind, const wchar_t* thread, const std::wstring& support, const std::wstring& endpoint) {
    SetVariable(L"VQ_CRASH_AT", std::to_wstring(kCrashPhase));
    SetVariable(L"VQ_CRASH_KIND", kind);
    SetVariable(L"VQ_CRASH_THREAD", thread);
    SetVariable(L"VQ_SUPPORT_ADDRESS", support);
    SetVariable(L"VQ_CRASH_ENDPOINT", endpoint);
  }

  std::wstring Dir() const { return folder_ / L"product"; }
  std::string InstallLog() const { return TestFolder::Read(Dir() + L"\\Uninstall\\Install.log"); }

  // Runs the installer; with a dialog expected, reads it, saves its picture, copies the
  // report when asked, types the address and comments and answers.
  CrashRunResult Run(const std::wstring& switches, bool dialogExpected, Answer answer, const wchar_t* shot,
                     const std::wstring& email = L"", const std::wstring& comments = L"", bool copy = false) {
    CrashRunResult result;
    std::wstring exe = WriteAttachedInstaller(folder_.Path(), "CrashRun");
    HANDLE process = nullptr;
    DWORD id = StartProgram(L"\"" + exe + L"\" " + switches + L" /d:\"" + Dir() + L"\"", &process);
    if (id == 0) {
      ADD_FAILURE() << "cannot start " << Narrow(exe);
      return result;
    }
    HWND dialog = dialogExpected ? WaitForWindow(WindowQuery{id, L"#32770", L"Illegal Operation"}) : nullptr;
    if (dialog != nullptr) {
      result.dialogShown = true;
      result.title = ReadControl(dialog).text;
      result.controls = ReadControls(dialog);
      SaveScreenshot(dialog, shot);
      if (copy) {
        // Another test's text may be there from before (the clipboard is the display's).
        if (OpenClipboard(nullptr)) {
          EmptyClipboard();
          CloseClipboard();
        }
        ClickButton(GetDlgItem(dialog, 2704));
        for (int i = 0; i < 40 && !(ReadClipboardText(result.clipboard) && !result.clipboard.empty()); ++i) Sleep(50);
      }
      if (!email.empty()) SetControlText(GetDlgItem(dialog, 2705), email);
      if (!comments.empty()) SetControlText(GetDlgItem(dialog, 2707), comments);
      if (answer == Answer::kCloseBox) PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
      else ClickButton(GetDlgItem(dialog, answer == Answer::kInformUs ? 2700 : 2701));
    }
    result.ended = WaitForSingleObject(process, kRunEndMs) == WAIT_OBJECT_0;
    if (!result.ended) TerminateProcess(process, 99);
    GetExitCodeProcess(process, &result.exitCode);
    CloseHandle(process);
    DeleteFileW(exe.c_str());
    return result;
  }

  static void SaveScreenshot(HWND window, const wchar_t* name) {
    CreateDirectoryW(L"C:\\vq-screenshots", nullptr);
    Screenshot shot;
    ASSERT_TRUE(CaptureWindow(window, shot));
    EXPECT_TRUE(WritePngFile(shot, std::wstring(L"C:\\vq-screenshots\\") + name + L".png"));
  }

  std::wstring Endpoint(const RecordingServer& server) const {
    return L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/cgi/formmail.php";
  }

  TestFolder folder_{L"crash"};
};

// The report's start as Install.log and the dialog show it: the exception's line, the blank
// line, the product without a version.
std::string ReportStart(DWORD code) {
  return std::string(code == kStackOverflow ? "Exception: Stack overflow." : "Exception: Illegal memory access.") +
         "\r\n\r\nProduct: Tarrowind Setup\r\nException code: " + (code == kStackOverflow ? "C00000FD" : "C0000005");
}

// Every fault kind on either thread: the log is written before the dialog, the dialog shows
// the report and the apology, and "Inform Us" posts the form and ends the run with the
// exception's code.
TEST_F(CrashRun, EachFaultOnEitherThreadIsReportedAndPosted) {
  const struct {
    const wchar_t* kind;
    const wchar_t* thread;
    DWORD code;
  } rows[] = {{L"write", L"main", kAccessViolation}, {L"call", L"main", kAccessViolation},
              {L"recursion", L"main", kStackOverflow}, {L"write", L"worker", kAccessViolation},
              {L"call", L"worker", kAccessViolation}, {L"recursion", L"worker", kStackOverflow}};
  for (const auto& row : rows) {
    std::string name = Narrow(row.kind) + " on " + Narrow(row.thread);
    RecordingServer server;
    ASSERT_NE(server.Port(), 0);
    Ask(row.kind, row.thread, L"support@corvenith.example", Endpoint(server));
    std::wstring shot = std::wstring(L"crash-") + row.kind + L"-" + row.thread;
    CrashRunResult run = Run(L"/a", true, Answer::kInformUs, shot.c_str(), L"user@example.org", L"It fell over.");
    ASSERT_TRUE(run.dialogShown) << name;
    EXPECT_TRUE(run.ended) << name;
    EXPECT_EQ(run.exitCode, row.code) << name << std::hex << " 0x" << run.exitCode;
    EXPECT_EQ(run.title, L"Illegal Operation") << name;
    std::string report = Narrow(ControlText(run, 2703));
    EXPECT_EQ(report.substr(0, ReportStart(row.code).size()), ReportStart(row.code)) << name << Contents(report);
    EXPECT_NE(ControlText(run, 2702).find(L"report this problem to Corvenith by clicking"), std::wstring::npos) << name;
    // The faulting thread is the one reported, also when the report ran on another.
    size_t threads = report.find("\r\nThread ID: ");
    ASSERT_NE(threads, std::string::npos) << name << Contents(report);
    std::string ids = report.substr(threads + 13, report.find("\r\n", threads + 2) - threads - 13);
    size_t main = ids.find("  Main Thread: ");
    ASSERT_NE(main, std::string::npos) << name << Contents(report);
    EXPECT_EQ(ids.substr(0, main) == ids.substr(main + 15), std::wstring(row.thread) == L"main") << name << " " << ids;
    ASSERT_NE(Control(run, 2700), nullptr);
    EXPECT_TRUE(Control(run, 2700)->enabled) << name;
    if (std::wstring(row.kind) == L"call") {
      size_t stack = report.find("\r\nCall Stack:\r\n");
      ASSERT_NE(stack, std::string::npos) << name << Contents(report);
      EXPECT_EQ(report.substr(stack + 15 + 17, 13), " CRASHRUN.EXE") << name << " starts in the caller" << Contents(report);
    }

    std::string log = InstallLog();
    EXPECT_NE(log.find("INSTALLER CRASHED!\r\n" + ReportStart(row.code)), std::string::npos) << name << Contents(log);
    EXPECT_NE(log.find("Install type: New"), std::string::npos) << name << Contents(log);

    std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u) << name;
    const std::string& post = requests[0];
    EXPECT_EQ(post.substr(0, 27), "POST /cgi/formmail.php HTTP") << name << Contents(post);
    EXPECT_NE(post.find("Content-Type: multipart/form-data; boundary="), std::string::npos) << name << Contents(post);
    EXPECT_EQ(FormField(post, "from"), "support@corvenith.example") << name;
    EXPECT_EQ(FormField(post, "subject"), "Exception - Installer 43.0: CrashRun.exe") << name;
    EXPECT_EQ(FormField(post, "headers"),
              "X-Corvenith-Internal: 2\r\nX-Exception-Email: user@example.org\r\nReply-To: user@example.org\r\n")
        << name;
    std::string body = FormField(post, "body");
    EXPECT_EQ(body.substr(0, ReportStart(row.code).size()), ReportStart(row.code)) << name << Contents(body);
    const std::string tail = "\r\nEmail: user@example.org\r\n\r\nComments:\r\nIt fell over.";
    EXPECT_EQ(body.size() >= tail.size() ? body.substr(body.size() - tail.size()) : body, tail) << name << Contents(body);
    EXPECT_LT(post.find("name=\"from\""), post.find("name=\"body\"")) << name;
    EXPECT_LT(post.find("name=\"body\""), post.find("name=\"subject\"")) << name;
    EXPECT_LT(post.find("name=\"subject\""), post.find("name=\"headers\"")) << name;
  }
}

// "Exit" and the close box post nothing and leave the exception to the system; without a
// support address "Inform Us" is disabled; without an endpoint it ends the run quietly
// without a post. "Copy Report" puts the report on the clipboard.
TEST_F(CrashRun, ExitCloseBoxAndMissingSettingsPostNothing) {
  const struct {
    const wchar_t* support;
    bool endpoint;
    Answer answer;
    bool informEnabled;
    const wchar_t* shot;
  } rows[] = {{L"support@corvenith.example", true, Answer::kExit, true, L"crash-exit"},
              {L"support@corvenith.example", true, Answer::kCloseBox, true, L"crash-close-box"},
              {L"", true, Answer::kExit, false, L"crash-no-support-address"},
              {L"support@corvenith.example", false, Answer::kInformUs, true, L"crash-no-endpoint"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    RecordingServer server;
    ASSERT_NE(server.Port(), 0);
    Ask(L"write", L"main", rows[i].support, rows[i].endpoint ? Endpoint(server) : L"");
    CrashRunResult run = Run(L"/a", true, rows[i].answer, rows[i].shot, L"user@example.org", L"", i == 0);
    ASSERT_TRUE(run.dialogShown) << "row " << i;
    EXPECT_TRUE(run.ended) << "row " << i;
    EXPECT_NE(run.exitCode, 0u) << "row " << i;
    ASSERT_NE(Control(run, 2700), nullptr);
    EXPECT_EQ(Control(run, 2700)->enabled, rows[i].informEnabled) << "row " << i;
    if (rows[i].answer == Answer::kInformUs) {
      EXPECT_EQ(run.exitCode, kAccessViolation) << "row " << i;
    }
    if (i == 0) {
      std::string copied = Narrow(run.clipboard);
      EXPECT_EQ(copied.substr(0, ReportStart(kAccessViolation).size()), ReportStart(kAccessViolation)) << Contents(copied);
    }
    Sleep(500);
    EXPECT_TRUE(server.Requests().empty()) << "row " << i;
    EXPECT_NE(InstallLog().find("INSTALLER CRASHED!\r\n"), std::string::npos) << "row " << i;
  }
}

// /silent shows nothing and posts nothing; the log holds the report and the run ends with
// the exception's code.
TEST_F(CrashRun, SilentRunOnlyLogs) {
  RecordingServer server;
  Ask(L"write", L"worker", L"support@corvenith.example", Endpoint(server));
  CrashRunResult run = Run(L"/silent", false, Answer::kExit, nullptr);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, kAccessViolation);
  std::string log = InstallLog();
  EXPECT_NE(log.find("INSTALLER CRASHED!\r\n" + ReportStart(kAccessViolation)), std::string::npos) << Contents(log);
  EXPECT_TRUE(server.Requests().empty());
}

// An https endpoint is spoken to in TLS: the plain server sees a handshake, never the form.
TEST_F(CrashRun, AnHttpsEndpointGetsNothingInClear) {
  RecordingServer server;
  ASSERT_NE(server.Port(), 0);
  Ask(L"write", L"main", L"support@corvenith.example",
      L"https://localhost:" + std::to_wstring(server.Port()) + L"/cgi/formmail.php");
  CrashRunResult run = Run(L"/a", true, Answer::kInformUs, L"crash-https", L"user@example.org");
  ASSERT_TRUE(run.dialogShown);
  EXPECT_TRUE(run.ended);
  EXPECT_EQ(run.exitCode, kAccessViolation);
  std::vector<std::string> requests = server.Requests();
  ASSERT_FALSE(requests.empty()) << "the endpoint was not reached";
  for (const std::string& request : requests) {
    ASSERT_FALSE(request.empty());
    EXPECT_EQ(request[0], '\x16') << "a TLS handshake record" << Contents(request);
    for (const char* clear : {"POST", "formmail", "Illegal memory access", "user@example.org"}) {
      EXPECT_EQ(request.find(clear), std::string::npos) << clear << Contents(request);
    }
  }
}

// The typed address loses its control characters: it cannot add header lines of its own.
TEST(CrashReportForm, HeadersBodyAndSubjectFromWhatTheUserTyped) {
  const struct {
    const char* email;
    const char* comments;
    const char* internal;
    const char* headers;
    const char* body;
  } rows[] = {
      {"a@b.example", "Steps.", "X-Corvenith-Internal: 2", "X-Corvenith-Internal: 2\r\nX-Exception-Email: a@b.example\r\nReply-To: a@b.example\r\n",
       "REPORT\r\nEmail: a@b.example\r\n\r\nComments:\r\nSteps."},
      {"a@b.example\r\nBcc: evil@x.example", "", "X-Corvenith-Internal: 2 \t\r\n",
       "X-Corvenith-Internal: 2\r\nX-Exception-Email: a@b.exampleBcc: evil@x.example\r\nReply-To: a@b.exampleBcc: evil@x.example\r\n",
       "REPORT\r\nEmail: a@b.exampleBcc: evil@x.example\r\n"},
      {"", "Only comments.", "X-Corvenith-Internal: 2", "X-Corvenith-Internal: 2\r\n", "REPORT\r\nComments:\r\nOnly comments."},
      {"\r\n", "", "", "", "REPORT"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    CrashReportForm form = MakeCrashReportForm(String("REPORT"), String("setup.exe"), String(rows[i].email),
                                               String(rows[i].comments), String(rows[i].internal));
    EXPECT_STREQ(form.subject.TextA(), "Exception - Installer 43.0: setup.exe") << "row " << i;
    EXPECT_STREQ(form.headers.TextA(), rows[i].headers) << "row " << i;
    EXPECT_STREQ(form.body.TextA(), rows[i].body) << "row " << i;
  }
}

}  // namespace
