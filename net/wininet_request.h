// The WinInet path: one process-wide Internet handle bound at run time, and one HTTP request through it.
#pragma once
#include <cstdint>

#include "core/string_buffer.h"

// Results of InitWinInet.
constexpr int kWinInetUnusable = 0;
constexpr int kWinInetReady = 1;            // without the dial-up functions
constexpr int kWinInetReadyWithDialUp = 2;
constexpr int kWinInetAlreadyStarted = 3;

// Flags of WinInetRequestParams; other bits are ignored.
constexpr int32_t kWinInetReload = 0x8;        // INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE
constexpr int32_t kWinInetNoCacheWrite = 0x10;
constexpr int32_t kWinInetNoBody = 0x20;
constexpr int32_t kWinInetSecure = 0x40;       // INTERNET_FLAG_SECURE: TLS to the port

// Results of WinInetHttpRequest beside the HTTP status.
constexpr int kWinInetRequestFailed = -1;  // the last error says why
constexpr int kWinInetReadFailed = -2;     // the body failed or took longer than the time limit (1460)

struct WinInetRequestParams {
  const char* host = nullptr;
  const char* objectPath = nullptr;  // path and query
  String* output = nullptr;          // emptied first; receives the body
  int32_t flags = 0;
  const char* extraHeaders = nullptr;
  const void* data = nullptr;  // the request body
  int32_t dataLength = 0;
  const char* verb = nullptr;  // "GET" when null or empty
  int32_t port = 80;  // 0 to 65535 (0: the service's default); others fail with ERROR_INVALID_PARAMETER
  uint32_t timeLimitMs = 0;  // for reading the body
  // Connect, send and receive time-outs of the request's handles; 0 keeps WinInet's own,
  // under which Wine waits for an answer that never comes as long as the peer stays.
  uint32_t exchangeTimeoutMs = 0;
};

// The agent InitWinInet names when it is given none; the installer sets its product's name.
extern const char* wininet_default_agent;

// Binds WinInet (and the dial-up list of RASAPI32 when present) from the system folder
// and opens the Internet handle; runs once, later calls give kWinInetAlreadyStarted.
int InitWinInet(const char* agent);
// The HTTP status, or kWinInetRequestFailed / kWinInetReadFailed.
int WinInetHttpRequest(const WinInetRequestParams& params);
// Closes the Internet handle; InitWinInet registers it for process exit.
void CloseWinInet();
