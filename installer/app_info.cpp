// The application-information record: who made this program and where its crash reports go.
#include "installer/app_info.h"

// The build passes these (installer/CMakeLists.txt); an empty text means none is set.
#ifndef VQ_SUPPORT_ADDRESS
#define VQ_SUPPORT_ADDRESS ""
#endif
#ifndef VQ_CRASH_REPORT_ENDPOINT
#define VQ_CRASH_REPORT_ENDPOINT ""
#endif

namespace {

AppInfoRecord MakeAppInfo() {
  AppInfoRecord info;
  info.edition = "Standard Edition";
  info.makerShortName = "Corvenith";
  info.supportAddress = VQ_SUPPORT_ADDRESS;
  info.internalHeaderLine = "X-Corvenith-Internal: 2";
  info.crashReportEndpoint = VQ_CRASH_REPORT_ENDPOINT;
  return info;
}

}  // namespace

AppInfoRecord AppInfo = MakeAppInfo();

void SetAppInfoProductName() {
  AppInfo.productName = "Tarrowind Setup";
  AppInfo.productNameW = L"Tarrowind Setup";
}
