// The application-information record: who made this program and where its crash reports go.
#pragma once
#include "core/string_buffer.h"

struct AppInfoRecord {
  String productName;         // 8-bit
  String productNameW;        // UTF-16: message box captions and window titles
  String productVersion;      // 8-bit; empty in this program
  String edition;
  String makerShortName;
  String supportAddress;      // the maker's support e-mail address (a build setting)
  String internalHeaderLine;  // sent with a crash report
  String crashReportEndpoint; // the web address crash reports are posted to (a build setting)
};

// Filled by its static initializer before WinMain; WinMain stores the product name.
extern AppInfoRecord AppInfo;

void SetAppInfoProductName();
