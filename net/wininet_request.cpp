// WinInet bound by name from the system folder: the process's Internet handle and one HTTP request with it.
#include "net/wininet_request.h"

#include "core/platform.h"

#include <wininet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "system/dynamic_library.h"
#include "system/outside_call.h"
#include "system/ticks.h"

// Performs HTTP requests through WinInet functions looked up at run time. InitWinInet must run
// first: it fills the shared function table and opens the one Internet handle that
// WinInetHttpRequest builds on until CloseWinInet drops it. A request opens a connection and a
// request handle, sends, asks for the status, reads the body of a 200 and closes both handles.
// Calls into WinInet go through CallGuarded, and the helpers that close handles or set time-outs
// put back the last error, so the caller still sees the reason of the step that failed.
const char* wininet_default_agent = nullptr;

namespace {

using InternetOpenAFn = HINTERNET(WINAPI*)(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD);
using InternetConnectAFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, INTERNET_PORT, LPCSTR, LPCSTR, DWORD, DWORD,
                                              DWORD_PTR);
using HttpOpenRequestAFn = HINTERNET(WINAPI*)(HINTERNET, LPCSTR, LPCSTR, LPCSTR, LPCSTR, LPCSTR*, DWORD, DWORD_PTR);
using HttpSendRequestAFn = BOOL(WINAPI*)(HINTERNET, LPCSTR, DWORD, LPVOID, DWORD);
using HttpQueryInfoAFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, LPDWORD, LPDWORD);
using InternetReadFileFn = BOOL(WINAPI*)(HINTERNET, LPVOID, DWORD, LPDWORD);
using InternetCloseHandleFn = BOOL(WINAPI*)(HINTERNET);
using InternetSetOptionAFn = BOOL(WINAPI*)(HINTERNET, DWORD, LPVOID, DWORD);

// The bound entry points; every one is tested before use.
struct WinInetFunctions {
  void* rasEnumEntries = nullptr;  // RASAPI32, for the dial-up list
  void* httpOpenRequest = nullptr;
  void* httpSendRequest = nullptr;
  void* httpQueryInfo = nullptr;
  void* internetAutodial = nullptr;
  void* internetAutodialHangup = nullptr;
  void* internetCloseHandle = nullptr;
  void* internetConnect = nullptr;
  void* internetGetConnectedState = nullptr;
  void* internetGetLastResponseInfo = nullptr;
  void* internetOpen = nullptr;
  void* internetOpenUrlA = nullptr;
  void* internetOpenUrlW = nullptr;
  void* internetReadFile = nullptr;
  void* internetSetOption = nullptr;
  void* internetDial = nullptr;
  void* internetHangUp = nullptr;
};

constinit WinInetFunctions functions;
constinit HMODULE rasModule = nullptr;
constinit HMODULE winInetModule = nullptr;
constinit HINTERNET internetHandle = nullptr;
constinit bool winInetStarted = false;

constexpr DWORD kBodyPiece = 8192;
constexpr int32_t kHighestPort = 65535;

// The slots are untyped, so nothing checks that Function fits the entry point: the alias named at
// the call has to be the one for that slot.
template <class Function> Function Bound(void* slot) { return reinterpret_cast<Function>(slot); }

bool BindWinInet() {
  // InternetOpenA alone is marked false: InitWinInet calls it without a null test once this
  // function has returned true. The other slots that get called are tested first. The row of nulls
  // ends the table.
  const ProcTableRow rows[] = {
      {"HttpOpenRequestA", &functions.httpOpenRequest, true},
      {"HttpSendRequestA", &functions.httpSendRequest, true},
      {"HttpQueryInfoA", &functions.httpQueryInfo, true},
      {"InternetAutodial", &functions.internetAutodial, true},
      {"InternetAutodialHangup", &functions.internetAutodialHangup, true},
      {"InternetCloseHandle", &functions.internetCloseHandle, true},
      {"InternetConnectA", &functions.internetConnect, true},
      {"InternetGetConnectedState", &functions.internetGetConnectedState, true},
      {"InternetGetLastResponseInfoA", &functions.internetGetLastResponseInfo, true},
      {"InternetOpenA", &functions.internetOpen, false},
      {"InternetOpenUrlA", &functions.internetOpenUrlA, true},
      {"InternetOpenUrlW", &functions.internetOpenUrlW, true},
      {"InternetReadFile", &functions.internetReadFile, true},
      {"InternetSetOptionA", &functions.internetSetOption, true},
      {"InternetDialA", &functions.internetDial, true},
      {"InternetHangUp", &functions.internetHangUp, true},
      {nullptr, nullptr, false},
  };
  return ResolveProcTable(winInetModule, rows);
}

// Closes a handle; a fault inside WinInet is swallowed and the caller's last error kept.
void CloseInternetHandle(HINTERNET handle) {
  // Null is accepted, so WinInetHttpRequest can pass a request handle that was never opened.
  if (handle == nullptr || functions.internetCloseHandle == nullptr) return;
  const DWORD error = GetLastError();
  CallGuarded([&] { Bound<InternetCloseHandleFn>(functions.internetCloseHandle)(handle); });
  SetLastError(error);
}

// Each handle keeps its own time-outs; a failure leaves WinInet's, which is no reason to
// give the request up.
void SetExchangeTimeouts(HINTERNET handle, uint32_t milliseconds) {
  if (handle == nullptr || milliseconds == 0 || functions.internetSetOption == nullptr) return;
  const DWORD error = GetLastError();
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    DWORD value = milliseconds;
    CallGuarded([&] { Bound<InternetSetOptionAFn>(functions.internetSetOption)(handle, option, &value, sizeof value); });
  }
  SetLastError(error);
}

DWORD OpenRequestFlags(int32_t flags) {
  DWORD result = INTERNET_FLAG_NO_UI;
  if (flags & kWinInetReload) result |= INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE;
  if (flags & kWinInetNoCacheWrite) result |= INTERNET_FLAG_NO_CACHE_WRITE;
  if (flags & kWinInetSecure) result |= INTERNET_FLAG_SECURE;
  return result;
}

// Sends the request and gives its status; kWinInetRequestFailed when a step failed or faulted.
int SendAndQueryStatus(HINTERNET request, const WinInetRequestParams& params) {
  // These start out as failures, so a fault partway through the guarded call cannot pass for a
  // result.
  BOOL sent = FALSE;
  DWORD status = 0;
  BOOL queried = FALSE;
  const bool ran = CallGuarded([&] {
    const char* headers = params.extraHeaders;
    // A negative dataLength counts as no body; the cast alone would turn -1 into 4294967295.
    sent = Bound<HttpSendRequestAFn>(functions.httpSendRequest)(
        request, headers, headers ? static_cast<DWORD>(strlen(headers)) : 0, const_cast<void*>(params.data),
        static_cast<DWORD>(params.dataLength > 0 ? params.dataLength : 0));
    if (!sent) return;
    DWORD size = sizeof status;
    queried = Bound<HttpQueryInfoAFn>(functions.httpQueryInfo)(
        request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
  });
  return ran && sent && queried ? static_cast<int>(status) : kWinInetRequestFailed;
}

// The body in pieces until a read of nothing; kWinInetReadFailed for a failed read or
// once the time limit has passed.
int ReadBody(HINTERNET request, const WinInetRequestParams& params, int status) {
  String body;
  const uint32_t start = GetTickCount();
  for (;;) {
    // Checked between reads only, so a single slow read is bounded by the handle's receive
    // time-out and not by this limit. A limit of 0 does not mean unlimited: it fails as soon as
    // the tick count has moved on.
    if (TicksSince(start) > params.timeLimitMs) {
      SetLastError(ERROR_TIMEOUT);
      return kWinInetReadFailed;
    }
    char* piece = body.TryGrowBy(kBodyPiece);
    if (piece == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return kWinInetReadFailed;
    }
    DWORD got = 0;
    BOOL read = FALSE;
    const bool ran = CallGuarded(
        [&] { read = Bound<InternetReadFileFn>(functions.internetReadFile)(request, piece, kBodyPiece, &got); });
    // The string was grown by a full piece before the read, and this cuts off the part that was
    // not filled. With 8192 bytes held and 100 read: 16384 - 8192 + 100 = 8292. The min keeps the
    // length within the piece whatever count came back.
    body.SetLength(body.Length() - static_cast<int>(kBodyPiece) + static_cast<int>(std::min(got, kBodyPiece)));
    if (!ran || !read) return kWinInetReadFailed;
    if (got == 0) break;
  }
  // Handed over only when complete, so after a failed read the output stays empty, as
  // WinInetHttpRequest left it.
  if (params.output != nullptr) params.output->Take(body);
  return status;
}

}  // namespace

int InitWinInet(const char* agent) {
  if (winInetStarted) return kWinInetAlreadyStarted;
  // Set before anything is tried, so a failed start is not repeated: later calls give
  // kWinInetAlreadyStarted whether or not a handle was opened.
  winInetStarted = true;
  rasModule = LoadLibraryWithFlags("RASAPI32.DLL", kLoadFromSystemFolder);
  GetProcFromModule(rasModule, "RasEnumEntriesA", &functions.rasEnumEntries);
  winInetModule = LoadLibraryWithFlags("WinInet.DLL", kLoadFromSystemFolder);
  if (winInetModule == nullptr || !BindWinInet()) return kWinInetUnusable;
  HINTERNET handle = nullptr;
  const char* name = agent ? agent : wininet_default_agent;
  if (!CallGuarded([&] {
        handle = Bound<InternetOpenAFn>(functions.internetOpen)(name, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
      }) ||
      handle == nullptr) {
    return kWinInetUnusable;
  }
  internetHandle = handle;
  atexit(CloseWinInet);
  const bool dialUp = functions.internetAutodial && functions.internetAutodialHangup &&
                      functions.internetGetConnectedState;
  return dialUp ? kWinInetReadyWithDialUp : kWinInetReady;
}

void CloseWinInet() {
  // The shared handle is cleared before it is closed, so a second call finds null and closes
  // nothing, and a later request is refused with ERROR_CALL_NOT_IMPLEMENTED.
  HINTERNET handle = internetHandle;
  internetHandle = nullptr;
  CloseInternetHandle(handle);
}

int WinInetHttpRequest(const WinInetRequestParams& params) {
  if (params.output != nullptr) params.output->Free();
  // internetReadFile is not part of this test, since a request that reads no body can do without
  // it.
  if (internetHandle == nullptr || !functions.internetConnect || !functions.httpOpenRequest ||
      !functions.httpSendRequest || !functions.httpQueryInfo) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return kWinInetRequestFailed;
  }
  // INTERNET_PORT is 16 bits: 65616 would become port 80.
  if (params.port < 0 || params.port > kHighestPort) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return kWinInetRequestFailed;
  }
  // Clears a stale code, so that an error found after a failure is not one left from before this
  // request.
  SetLastError(0);
  HINTERNET connection = nullptr;
  CallGuarded([&] {
    connection = Bound<InternetConnectAFn>(functions.internetConnect)(
        internetHandle, params.host, static_cast<INTERNET_PORT>(params.port), nullptr, nullptr,
        INTERNET_SERVICE_HTTP, 0, 0);
  });
  if (connection == nullptr) return kWinInetRequestFailed;
  SetExchangeTimeouts(connection, params.exchangeTimeoutMs);
  const char* verb = params.verb && *params.verb ? params.verb : "GET";
  LPCSTR acceptTypes[] = {"*/*", nullptr};
  HINTERNET request = nullptr;
  CallGuarded([&] {
    request = Bound<HttpOpenRequestAFn>(functions.httpOpenRequest)(connection, verb, params.objectPath, "HTTP/1.0",
                                                                  nullptr, acceptTypes, OpenRequestFlags(params.flags), 0);
  });
  SetExchangeTimeouts(request, params.exchangeTimeoutMs);
  int status = request ? SendAndQueryStatus(request, params) : kWinInetRequestFailed;
  // Only a 200 has its body read: a 404 comes back as the status with an empty output. The body
  // step can replace the 200 with kWinInetReadFailed.
  if (status == 200 && (params.flags & kWinInetNoBody) == 0) {
    status = functions.internetReadFile ? ReadBody(request, params, status) : kWinInetReadFailed;
  }
  // The request was opened from the connection, so it is closed first. Both closings keep the last
  // error, such as the ERROR_TIMEOUT of ReadBody, for the caller.
  CloseInternetHandle(request);
  CloseInternetHandle(connection);
  return status;
}
