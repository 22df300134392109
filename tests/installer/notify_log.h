// The notification requests that the nginx of tests/net/with_servers.sh kept, read back by the runs that make them.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/platform.h"
#include "core/text_codecs.h"
#include "net/http_client.h"
#include "net/ip_address.h"
#include "system/os_version.h"

inline std::string Text(const String& s) { return std::string(s.TextA(), s.Length()); }

// The folder of the set's installers that tests/installer/notify_runs.sh made; empty when the
// program was not started through it.
inline std::wstring NotifyInstallersFolder() {
  const char* folder = getenv("VQ_NOTIFY_INSTALLERS");
  return folder != nullptr ? std::wstring(folder, folder + strlen(folder)) : std::wstring();
}

// One request of nginx's notification log (the JSON escapes undone).
struct LoggedRequest {
  std::string method, uri, host, agent, contentType, contentLength, body;
};

inline std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    if (next == 'r') out += '\r';
    else if (next == 'n') out += '\n';
    else if (next == 't') out += '\t';
    else if (next == 'u' && i + 4 < text.size()) {
      out += char(strtol(text.substr(i + 1, 4).c_str(), nullptr, 16));
      i += 4;
    } else {
      out += next;
    }
  }
  return out;
}

// "METHOD URI "host" "agent" "type" "length" "body"": quoted fields end at a quote no
// backslash escapes.
inline LoggedRequest ParseLine(const std::string& line) {
  LoggedRequest r;
  size_t space = line.find(' ');
  size_t second = line.find(' ', space + 1);
  r.method = line.substr(0, space);
  r.uri = line.substr(space + 1, second - space - 1);
  std::string* fields[] = {&r.host, &r.agent, &r.contentType, &r.contentLength, &r.body};
  size_t at = second + 1;
  for (std::string* field : fields) {
    size_t open = line.find('"', at);
    if (open == std::string::npos) break;
    size_t close = open + 1;
    while (close < line.size() && !(line[close] == '"' && line[close - 1] != '\\')) ++close;
    *field = Unescaped(line.substr(open + 1, close - open - 1));
    at = close + 1;
  }
  return r;
}

inline int PortOf(const char* name) { return atoi(getenv(name) ? getenv(name) : "0"); }
inline int ServerPort() { return PortOf("VQ_HTTP_PORT"); }
inline std::string ServerHost() { return "127.0.0.1:" + std::to_string(ServerPort()); }

// The lines of one of nginx's logs, read through its plain port.
inline std::vector<std::string> ServerLogLines(const char* path) {
  String log;
  HttpRequestParams params;
  params.url = (ServerHost() + path).c_str();
  params.output = &log;
  IP_Address none;
  params.bind = &none;
  std::vector<std::string> lines;
  if (RunHttpRequest(params) != 200) return lines;
  std::string text = Text(log);
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

inline std::vector<LoggedRequest> NotificationLog() {
  std::vector<LoggedRequest> requests;
  for (const std::string& line : ServerLogLines("/notify-log")) requests.push_back(ParseLine(line));
  return requests;
}

// The method and the path of each request, the query left out.
inline std::vector<std::string> MethodsAndPaths(const std::vector<LoggedRequest>& requests) {
  std::vector<std::string> out;
  for (const LoggedRequest& r : requests) out.push_back(r.method + " " + r.uri.substr(0, r.uri.find('?')));
  return out;
}

inline std::string Encoded(const String& text) {
  String out;
  UrlEncodeString(out, text, 0);
  return Text(out);
}

// The start address of make_notify_installers.py's urls() with every placeholder filled in
// for this machine, the run's encoded version and its session number.
inline std::string FilledStartUri(const std::string& key, const std::string& encodedVersion, uint64_t session) {
  const OsVersionInfo& os = GetOsVersionInfo();
  return "/notify/" + key + "/start?v=" + encodedVersion + "&s=" + Text(String::FromHex64A(session, 16)) +
         "&os=" + std::to_string(os.OsCode()) + "&major=" + std::to_string(os.Major()) +
         "&minor=" + std::to_string(os.Minor()) + "&name=" + Encoded(GetOsNameA(kOsNameNoPrefix)) +
         "&description=" + Encoded(GetOsNameA(0)) + "&server=" + (os.IsServer() ? "1" : "0");
}
