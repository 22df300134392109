// Notifications end to end (the cases of notify_run_test): installs, a cancelled run and an uninstall whose settings name the nginx of tests/net/with_servers.sh, checked in nginx's logs of every request.
// The installers come from tests/installer/notify_runs.sh (make_notify_installers.py), in the
// folder VQ_NOTIFY_INSTALLERS names.
#include <gtest/gtest.h>

#include "core/platform.h"

#include <wincrypt.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "installer_launch.h"
#include "net/network_startup.h"
#include "notify_log.h"
#include "tests/system/test_folder.h"
#include "uninstall_runs.h"

namespace {

// The method and URI and the agent of each exchange nginx logged with the Host header host
// (the TLS port's requests among them): "serial peer length "request" "host" "agent" ...".
std::vector<std::string> ExchangesWithHost(const std::string& host, std::vector<std::string>* agents) {
  std::vector<std::string> requests;
  for (const std::string& line : ServerLogLines("/exchange-log")) {
    std::vector<std::string> quoted;
    for (size_t open = line.find('"'); open != std::string::npos && quoted.size() < 3;) {
      size_t close = line.find('"', open + 1);
      if (close == std::string::npos) break;
      quoted.push_back(line.substr(open + 1, close - open - 1));
      open = line.find('"', close + 1);
    }
    if (quoted.size() < 3 || quoted[1] != host) continue;
    requests.push_back(quoted[0].substr(0, quoted[0].rfind(" HTTP/")));
    agents->push_back(quoted[2]);
  }
  return requests;
}

// The TLS port's certificate in the user's Root store for as long as the object lives (Wine
// keeps the machine's Root store in memory, from the host's certificates).
class TrustedCertificate {
public:
  explicit TrustedCertificate(const std::wstring& derFile) {
    std::string der = TestFolder::Read(derFile);
    store_ = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
    if (store_ == nullptr || der.empty()) return;
    CertAddEncodedCertificateToStore(store_, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                     DWORD(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, &added_);
    // Other processes read the store from the registry, which the store writes only when told.
    if (added_ != nullptr) CertControlStore(store_, 0, CERT_STORE_CTRL_COMMIT, nullptr);
  }
  ~TrustedCertificate() {
    if (added_ != nullptr) CertDeleteCertificateFromStore(added_);
    if (store_ != nullptr) CertCloseStore(store_, 0);
  }
  bool Added() const { return added_ != nullptr; }

private:
  HCERTSTORE store_ = nullptr;
  PCCERT_CONTEXT added_ = nullptr;
};

void PutText(HKEY key, const wchar_t* name, const std::wstring& text) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(2 * (text.size() + 1)));
}

void DeleteProductKey(const std::wstring& product) { DeleteKeyTree(HKEY_LOCAL_MACHINE, ProductKey(product)); }

uint64_t SessionOf(const std::wstring& product) {
  uint64_t value = 0;
  DWORD size = sizeof value;
  RegGetValueW(HKEY_LOCAL_MACHINE, ProductKey(product).c_str(), L"Session", RRF_RT_QWORD, nullptr, &value,
               &size);
  return value;
}

class NotifyRun : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(ServerPort(), 0) << "run through tests/installer/notify_runs.sh";
    ASSERT_EQ(NetworkStartup(), kNetworkStarted);
    installers_ = NotifyInstallersFolder();
    ASSERT_FALSE(installers_.empty()) << "run through tests/installer/notify_runs.sh";
  }

  InstallerRun Install(const wchar_t* name, const std::wstring& product, const wchar_t* mode = L"/silent") {
    products_.push_back(product);
    InstallerRun run =
        RunInstallerWith(installers_ + L"\\" + name + L".exe", std::wstring(mode) + L" /d:\"" + Dir() + L"\"");
    EXPECT_TRUE(run.started) << Narrow(name);
    EXPECT_FALSE(run.timedOut) << Narrow(name);
    EXPECT_EQ(run.exitCode, 1u) << Narrow(name);
    EXPECT_TRUE(run.boxes.empty()) << Narrow(name);
    return run;
  }

  void TearDown() override {
    for (const std::wstring& product : products_) DeleteProductKey(product);
    WaitFor(TempPath(L"delunins.bat"), true);
  }

  std::wstring Dir() const { return folder_ / L"inst"; }

  std::wstring installers_;
  std::vector<std::wstring> products_;
  TestFolder folder_{L"notify"};
  // uninstall_run_test's uninstalls may run beside this one.
  TemporaryFolderOverride ownTemp_{folder_ / L"temp"};
};

// The install types in turn (automatic runs: /silent leaves the versions uncompared), then the
// uninstall: every address requested in the order of the events, each over WinInet with the
// product's agent, the start's placeholders filled in, the uninstall's version the installed one.
TEST_F(NotifyRun, EveryEventInTheOrderOfTheRuns) {
  const std::wstring product = L"Vexamo Notify Types";
  DeleteProductKey(product);
  Install(L"First", product, L"/a");
  const uint64_t session = SessionOf(product);
  for (const wchar_t* name : {L"Same", L"Newer", L"Older"}) Install(name, product, L"/a");
  InstallerRun uninstall =
      RunInstallerWith(Dir() + L"\\Uninstall\\uninstall.exe", L"/silent /u:\"" + product + L"\"");
  EXPECT_EQ(uninstall.exitCode, 0u);
  EXPECT_FALSE(uninstall.timedOut);

  std::vector<LoggedRequest> log = NotificationLog();
  const std::vector<std::string> expected = {
      "GET /notify/Types/start", "GET /notify/Types/installing", "GET /notify/Types/new",
      "GET /notify/Types/start", "GET /notify/Types/installing", "GET /notify/Types/reinstall",
      "GET /notify/Types/start", "GET /notify/Types/installing", "GET /notify/Types/upgrade",
      "GET /notify/Types/start", "GET /notify/Types/installing", "GET /notify/Types/downgrade",
      "GET /notify/Types/uninstall"};
  EXPECT_EQ(MethodsAndPaths(log), expected);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back().uri, "/notify/Types/uninstall?v=1.0") << "the version the Uninstall key kept";
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].host, ServerHost()) << i;
    EXPECT_EQ(log[i].agent, "Tarrowind Setup") << i;
    EXPECT_EQ(log[i].body, "") << i;
  }
  ASSERT_FALSE(log.empty());
  ASSERT_NE(session, 0u);
  ASSERT_EQ(Text(String::FromHex64A(session, 16)).size(), 16u);
  EXPECT_EQ(log[0].uri, FilledStartUri("Types", "2.0%20beta", session));
}

// https addresses with the TLS port's certificate trusted: the start's and the new install's
// arrive there over TLS (WinInet's, with the product's agent); the one naming the plain port
// fails its handshake and, not being http:, is not sent again in clear.
TEST_F(NotifyRun, HttpsReachesTheTlsPortAndNotThePlainOne) {
  const int tlsPort = PortOf("VQ_HTTPS_PORT");
  ASSERT_NE(tlsPort, 0);
  const std::wstring product = L"Vexamo Notify Secure";
  DeleteProductKey(product);
  {
    TrustedCertificate trusted(installers_ + L"\\localhost.cer");
    ASSERT_TRUE(trusted.Added());
    Install(L"Secure", product);
  }
  std::vector<std::string> agents;
  const std::vector<std::string> expected = {"GET /notify/Secure/start?v=6.0", "GET /notify/Secure/new"};
  std::string exchanges;
  for (const std::string& line : ServerLogLines("/exchange-log")) exchanges += line + "\n";
  EXPECT_EQ(ExchangesWithHost("localhost:" + std::to_string(tlsPort), &agents), expected) << exchanges;
  for (const std::string& agent : agents) EXPECT_EQ(agent, "Tarrowind Setup");
  EXPECT_TRUE(NotificationLog().empty()) << "nothing on the plain port";
  EXPECT_EQ(exchanges.find("/notify/Secure/installing"), std::string::npos) << exchanges;
}

// An automatic run over an installed older version, whose question (H 0x1000) is answered
// Cancel: the start, then the cancel address, before the run ends; nothing is installed.
TEST_F(NotifyRun, CancelledAutomaticRunRequestsTheCancelAddress) {
  const std::wstring product = L"Vexamo Notify Cancel";
  DeleteProductKey(product);
  products_.push_back(product);
  ASSERT_TRUE(CreateDirectoryW(Dir().c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, ProductKey(product).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  PutText(key, L"InstallLocation", Dir());
  PutText(key, L"DisplayVersion", L"2.0");
  RegCloseKey(key);
  InstallerRun run = RunInstallerWith(installers_ + L"\\Cancel.exe", L"/a", kInstallerRunTimeoutMs, IDCANCEL);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 1u);
  EXPECT_EQ(run.boxes.size(), 1u) << "the question alone";
  EXPECT_FALSE(TestFolder::Exists(Dir() + L"\\a.txt"));
  const std::vector<std::string> expected = {"GET /notify/Cancel/start", "GET /notify/Cancel/cancel"};
  EXPECT_EQ(MethodsAndPaths(NotificationLog()), expected);
}

// A run that ends on a file whose check fails: the start and the install, then the problem
// report as the one field of a form, with what the user's Install.log says went wrong.
TEST_F(NotifyRun, FailingRunPostsItsReport) {
  const std::wstring product = L"Vexamo Notify Failing";
  DeleteProductKey(product);
  Install(L"Failing", product);
  std::vector<LoggedRequest> log = NotificationLog();
  const std::vector<std::string> expected = {"GET /notify/Failing/start", "GET /notify/Failing/installing",
                                             "POST /notify/Failing/problem"};
  ASSERT_EQ(MethodsAndPaths(log), expected);
  const LoggedRequest& post = log[2];
  EXPECT_EQ(post.agent, "Tarrowind Setup");
  const std::string boundaryTag = "multipart/form-data; boundary=";
  ASSERT_EQ(post.contentType.compare(0, boundaryTag.size(), boundaryTag), 0) << post.contentType;
  const std::string boundary = post.contentType.substr(boundaryTag.size());
  EXPECT_EQ(post.contentLength, std::to_string(post.body.size()));
  const std::string head = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"problems\"\r\n\r\n";
  ASSERT_EQ(post.body.compare(0, head.size(), head), 0) << post.body;
  const std::string report = post.body.substr(head.size());
  const std::string opening = "Vexamo E2E 4.0\r\nInstaller version: 43.0\r\nOS: " + Text(GetOsNameA(0)) +
                              "\r\nFailing.exe\r\n";
  EXPECT_EQ(report.compare(0, opening.size(), opening), 0) << report;
  std::string installLog = TestFolder::Read(Dir() + L"\\Uninstall\\Install.log");
  EXPECT_NE(installLog.find("*** FAILURE SUMMARY ***"), std::string::npos) << installLog;
  const std::string failure = report.substr(opening.size(), report.find("\r\n--" + boundary) - opening.size());
  ASSERT_FALSE(failure.empty());
  EXPECT_NE(installLog.find(failure.substr(0, failure.find("\r\n"))), std::string::npos)
      << "the report's failure text is the log's: " << failure;
  EXPECT_NE(post.body.find("\r\n--" + boundary + "--"), std::string::npos) << "the form is closed";
}

// WinInet kept from loading (the case's ctest entry disables it in Wine): every request fails
// there and, as each address is http:, goes again through the plain client, the problem's as a
// GET without the report.
TEST_F(NotifyRun, WithoutWinInetEachRequestIsRetriedAsAPlainGet) {
  HMODULE wininet = LoadLibraryW(L"wininet.dll");
  if (wininet != nullptr) {
    FreeLibrary(wininet);
    GTEST_SKIP() << "WinInet loads: run with WINEDLLOVERRIDES=wininet=d";
  }
  const std::wstring product = L"Vexamo Notify Fallback";
  DeleteProductKey(product);
  Install(L"Fallback", product);
  std::vector<LoggedRequest> log = NotificationLog();
  const std::vector<std::string> expected = {"GET /notify/Fallback/start", "GET /notify/Fallback/installing",
                                             "GET /notify/Fallback/problem"};
  ASSERT_EQ(MethodsAndPaths(log), expected);
  for (const LoggedRequest& r : log) {
    EXPECT_NE(r.agent, "Tarrowind Setup") << "not WinInet's request";
    EXPECT_EQ(r.body, "");
    EXPECT_EQ(r.contentType, "");
  }
}

}  // namespace
