// Tests of the Windows version record: family mask, OS code, OS names and predicates, by hand and live under Wine.
#include "system/os_version.h"

#include "system/kernel32_functions.h"
#include "system/os_entry_points.h"

#include "core/platform.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

namespace {

// Checks how a Windows version record is turned into a family bit, an OS code, names and yes-or-no
// answers, and how that record is read from the running system. The table tests build records by
// hand through MakeInfo, so they do not depend on the machine. The live tests compare the shared
// record with direct system calls, and one of them takes entry points away for a moment and must
// put them back. The override test starts renamed copies of this program, each under another Wine
// version setting, and reads their findings from a file.
std::string Narrow(const String& wide) {
  std::string out;
  for (int i = 0; i < wide.LengthW(); ++i) out += static_cast<char>(wide.CharAtW(i));
  return out;
}

// The inputs of one record, in the order the table rows list them. A null servicePack stands for
// an empty text.
struct Version {
  DWORD platform, major, minor, build;
  BYTE productType;
  WORD suite;
  DWORD edition;
  bool is64;
  const wchar_t* servicePack;
};

// Sets only what Version carries. The metrics, release id and Wine version keep the defaults of
// OsVersionInfo, and the tests that need them assign them afterwards.
OsVersionInfo MakeInfo(const Version& v) {
  OsVersionInfo info;
  info.version.dwOSVersionInfoSize = sizeof info.version;
  info.version.dwPlatformId = v.platform;
  info.version.dwMajorVersion = v.major;
  info.version.dwMinorVersion = v.minor;
  info.version.dwBuildNumber = v.build;
  info.version.wProductType = v.productType;
  info.version.wSuiteMask = v.suite;
  // The limit of 128 is the full size of szCSDVersion and includes the terminator, so a longer
  // text would be cut and still end in a zero.
  lstrcpynW(info.version.szCSDVersion, v.servicePack ? v.servicePack : L"", 128);
  info.productEdition = v.edition;
  info.is64BitWindows = v.is64;
  return info;
}

constexpr DWORD k9x = VER_PLATFORM_WIN32_WINDOWS;
constexpr DWORD kNt = VER_PLATFORM_WIN32_NT;
constexpr BYTE kWs = VER_NT_WORKSTATION;
// A domain controller counts as a server just as kSrv does. The 9x rows use product type 0, which
// is neither server nor workstation.
constexpr BYTE kDc = VER_NT_DOMAIN_CONTROLLER;
constexpr BYTE kSrv = VER_NT_SERVER;

// Values that MakeRowInfo copies into the record. Empty braces in a row leave all four at zero, so
// none of these words appears in the name.
struct Metrics {
  int serverR2, mediaCenter, starter, tabletPc;
};

struct NameRow {
  Version version;
  Metrics metrics;
  // Shows in workstation names of Windows 10: the row with 2009 gives "Windows 10 2009", while the
  // server row with 1607 is still plain "Windows Server 2016".
  const wchar_t* releaseId;
  // A single bit for each row. Server 2019 and Server 2022 share 0x20000, so only the code, 52 or
  // 60, tells them apart. Versions that fit no known family, such as NT 6.5 and NT 10.1, get 0x1.
  uint32_t family;
  // Zero for versions before XP and for unknown ones. A 64-bit system can have a code of its own:
  // Server 2003 R2 x64 expects 26 where the 32-bit Server 2003 rows expect 22.
  int code;
  const char* longName;     // form 0
  const char* shortName;    // form 2
  const char* bareName;     // form 4
};

// Several rows stand in pairs on both sides of a build limit: 21995 is Windows 10 and 21996 is
// Windows 11, 17732 is Server 2016 and 17733 is Server 2019, 20297 is Server 2019 and 20298 is
// Server 2022. Moving a limit in the code under test breaks one row of its pair. The Windows 98 SE
// row has spaces around its service pack text: the leading one stays, giving two spaces in the
// name, and the trailing one is dropped.
const NameRow kNameRows[] = {
    {{VER_PLATFORM_WIN32s, 3, 10, 0, 0, 0, 0, false, nullptr}, {}, nullptr, 0x2, 0, "Windows 3.10", "Windows 3.10", "3.10"},
    {{k9x, 4, 0, 0x040003B6, 0, 0, 0, false, nullptr}, {}, nullptr, 0x4, 0, "Windows 95", "Windows 95", "95"},
    // Windows 9x keeps the version in the build number's high word.
    {{k9x, 4, 0, 0x04000457, 0, 0, 0, false, nullptr}, {}, nullptr, 0x4, 0, "Windows 95 OSR2", "Windows 95", "95"},
    {{k9x, 4, 10, 0x040A07CE, 0, 0, 0, false, nullptr}, {}, nullptr, 0x8, 0, "Windows 98", "Windows 98", "98"},
    {{k9x, 4, 10, 0x040A08AE, 0, 0, 0, false, L" A "}, {}, nullptr, 0x8, 0, "Windows 98 SE  A", "Windows 98", "98"},
    {{k9x, 4, 90, 3000, 0, 0, 0, false, nullptr}, {}, nullptr, 0x10, 0, "Windows ME", "Windows ME", "ME"},
    {{k9x, 5, 0, 0, 0, 0, 0, false, nullptr}, {}, nullptr, 0x10, 0, "Windows 9x 5.0", "Windows 9x 5.0", "9x 5.0"},
    {{kNt, 3, 51, 1057, kWs, 0, 0, false, nullptr}, {}, nullptr, 0x20, 0, "Windows NT 3.51", "Windows NT 3.51", "NT 3.51"},
    {{kNt, 4, 0, 1381, kWs, 0, 0, false, L"Service Pack 6"}, {}, nullptr, 0x40, 0,
     "Windows NT 4.0 Service Pack 6", "Windows NT 4.0", "NT 4.0"},
    {{kNt, 5, 0, 2195, kWs, 0, 0, false, L"Service Pack 4"}, {}, nullptr, 0x80, 0,
     "Windows 2000 Professional Service Pack 4", "Windows 2000", "2000"},
    {{kNt, 5, 0, 2195, kSrv, VER_SUITE_ENTERPRISE, 0, false, nullptr}, {}, nullptr, 0x80, 0,
     "Windows 2000 Advanced Server", "Windows 2000", "2000"},
    {{kNt, 5, 0, 2195, kSrv, VER_SUITE_DATACENTER, 0, false, nullptr}, {}, nullptr, 0x80, 0,
     "Windows 2000 Datacenter Server", "Windows 2000", "2000"},
    {{kNt, 5, 0, 2195, kDc, 0, 0, false, nullptr}, {}, nullptr, 0x80, 0, "Windows 2000 Server", "Windows 2000", "2000"},
    {{kNt, 5, 1, 2600, kWs, VER_SUITE_PERSONAL, 0, false, L"Service Pack 3"}, {}, nullptr, 0x100, 20,
     "Windows XP Home Service Pack 3", "Windows XP", "XP"},
    {{kNt, 5, 1, 2600, kWs, VER_SUITE_EMBEDDEDNT, 0, false, nullptr}, {0, 1, 1, 1}, nullptr, 0x100, 20,
     "Windows XP Professional Embedded Media Center Starter Tablet PC", "Windows XP", "XP"},
    {{kNt, 5, 2, 3790, kWs, 0, 0, true, L"Service Pack 2"}, {}, nullptr, 0x100, 24,
     "Windows XP Professional x64 Service Pack 2", "Windows XP", "XP"},
    {{kNt, 5, 2, 3790, kWs, 0, 0, false, nullptr}, {}, nullptr, 0x100, 20, "Windows NT 5.2", "Windows NT 5.2", "NT 5.2"},
    {{kNt, 5, 2, 3790, kSrv, VER_SUITE_ENTERPRISE, 0, false, nullptr}, {}, nullptr, 0x200, 22,
     "Windows Server 2003 Enterprise", "Windows Server 2003", "2003"},
    {{kNt, 5, 2, 3790, kSrv, VER_SUITE_DATACENTER, 0, true, nullptr}, {1, 0, 0, 0}, nullptr, 0x200, 26,
     "Windows Server 2003 R2 Datacenter x64", "Windows Server 2003 R2", "2003"},
    {{kNt, 5, 2, 3790, kSrv, VER_SUITE_STORAGE_SERVER, 0, false, nullptr}, {}, nullptr, 0x200, 22,
     "Windows Storage Server 2003", "Windows Storage Server 2003", "2003"},
    {{kNt, 5, 2, 3790, kSrv, VER_SUITE_BLADE, 0, false, nullptr}, {}, nullptr, 0x200, 22,
     "Windows Server 2003 Web", "Windows Server 2003", "2003"},
    {{kNt, 5, 2, 3790, kDc, VER_SUITE_COMPUTE_SERVER, 0, false, nullptr}, {}, nullptr, 0x200, 22,
     "Windows Server 2003 Compute Cluster", "Windows Server 2003", "2003"},
    {{kNt, 5, 2, 3790, kSrv, VER_SUITE_WH_SERVER, 0, false, nullptr}, {}, nullptr, 0x200, 28,
     "Windows Home Server", "Windows Home Server", "XP"},
    {{kNt, 6, 0, 6002, kWs, 0, PRODUCT_ULTIMATE, true, L"Service Pack 2"}, {}, nullptr, 0x400, 30,
     "Windows Vista Ultimate x64 Service Pack 2", "Windows Vista", "Vista"},
    {{kNt, 6, 0, 6002, kSrv, 0, PRODUCT_DATACENTER_SERVER, false, nullptr}, {}, nullptr, 0x800, 32,
     "Windows Server 2008 Datacenter", "Windows Server 2008", "2008"},
    {{kNt, 6, 1, 7601, kWs, 0, PRODUCT_HOME_PREMIUM, true, L"Service Pack 1"}, {}, nullptr, 0x1000, 36,
     "Windows 7 Home Premium x64 Service Pack 1", "Windows 7", "7"},
    {{kNt, 6, 1, 7601, kSrv, 0, PRODUCT_STANDARD_SERVER, true, nullptr}, {}, nullptr, 0x800, 34,
     "Windows Server 2008 R2 Server Standard x64", "Windows Server 2008 R2", "2008"},
    {{kNt, 6, 1, 8400, kSrv, 0, PRODUCT_HOME_PREMIUM_SERVER, false, nullptr}, {}, nullptr, 0x800, 38,
     "Windows Home Server 2011", "Windows Home Server 2011", "7"},
    {{kNt, 6, 2, 9200, kWs, 0, PRODUCT_PROFESSIONAL, false, nullptr}, {}, nullptr, 0x2000, 40,
     "Windows 8 Professional", "Windows 8", "8"},
    {{kNt, 6, 2, 9200, kDc, 0, PRODUCT_DATACENTER_SERVER, false, nullptr}, {}, nullptr, 0x4000, 42,
     "Windows Server 2012 Datacenter", "Windows Server 2012", "2012"},
    {{kNt, 6, 3, 9600, kWs, 0, 0x65, false, nullptr}, {}, nullptr, 0x2000, 44, "Windows 8.1", "Windows 8.1", "8.1"},
    {{kNt, 6, 3, 9600, kSrv, 0, PRODUCT_STANDARD_SERVER_CORE, false, nullptr}, {}, nullptr, 0x4000, 46,
     "Windows Server 2012 R2 Server Standard (core)", "Windows Server 2012 R2", "2012"},
    {{kNt, 6, 4, 9841, kWs, 0, 0, false, nullptr}, {}, nullptr, 0x8000, 48, "Windows 10 alpha", "Windows 10 alpha", "10"},
    {{kNt, 6, 5, 1, kSrv, 0, 0, false, nullptr}, {}, nullptr, 0x1, 0, "Windows NT 6.5", "Windows NT 6.5", "NT6"},
    {{kNt, 10, 0, 19045, kWs, 0, PRODUCT_PROFESSIONAL, true, nullptr}, {}, L"2009", 0x8000, 48,
     "Windows 10 Professional x64 2009", "Windows 10 2009", "10 2009"},
    {{kNt, 10, 0, 21995, kWs, 0, 0, false, nullptr}, {}, nullptr, 0x8000, 48, "Windows 10", "Windows 10", "10"},
    {{kNt, 10, 0, 21996, kWs, 0, 0, false, nullptr}, {}, nullptr, 0x80000, 56, "Windows 11", "Windows 11", "11"},
    {{kNt, 10, 0, 22000, kWs, 0, PRODUCT_ENTERPRISE, true, nullptr}, {}, nullptr, 0x80000, 56,
     "Windows 11 Enterprise x64", "Windows 11", "11"},
    {{kNt, 10, 0, 14393, kSrv, 0, PRODUCT_STANDARD_SERVER, true, nullptr}, {}, L"1607", 0x10000, 50,
     "Windows Server 2016 Server Standard x64", "Windows Server 2016", "2016"},
    {{kNt, 10, 0, 17732, kSrv, 0, 0, false, nullptr}, {}, nullptr, 0x10000, 50,
     "Windows Server 2016", "Windows Server 2016", "2016"},
    {{kNt, 10, 0, 17733, kSrv, 0, 0, false, nullptr}, {}, nullptr, 0x20000, 52,
     "Windows Server 2019", "Windows Server 2019", "2019"},
    {{kNt, 10, 0, 17763, kDc, 0, PRODUCT_DATACENTER_SERVER, true, nullptr}, {}, nullptr, 0x20000, 52,
     "Windows Server 2019 Datacenter x64", "Windows Server 2019", "2019"},
    {{kNt, 10, 0, 20297, kSrv, 0, 0, false, nullptr}, {}, nullptr, 0x20000, 52,
     "Windows Server 2019", "Windows Server 2019", "2019"},
    {{kNt, 10, 0, 20298, kSrv, 0, 0, false, nullptr}, {}, nullptr, 0x20000, 60,
     "Windows Server 2022", "Windows Server 2022", "2022"},
    {{kNt, 10, 0, 20348, kSrv, 0, PRODUCT_DATACENTER_SERVER_CORE, true, nullptr}, {}, nullptr, 0x20000, 60,
     "Windows Server 2022 Datacenter (core) x64", "Windows Server 2022", "2022"},
    {{kNt, 10, 1, 1, kWs, 0, 0, false, nullptr}, {}, nullptr, 0x1, 0, "Windows NT 10.1", "Windows NT 10.1", "NT 10.1"},
};

// Adds to MakeInfo the fields that Version lacks. The Wine version stays unset, which is why the
// table can expect names without a WINE prefix.
OsVersionInfo MakeRowInfo(const NameRow& row) {
  OsVersionInfo info = MakeInfo(row.version);
  info.serverR2 = row.metrics.serverR2;
  info.mediaCenter = row.metrics.mediaCenter;
  info.starter = row.metrics.starter;
  info.tabletPc = row.metrics.tabletPc;
  info.releaseId = row.releaseId;
  return info;
}

TEST(OsVersionTables, FamilyCodeAndNamesOfEveryVersion) {
  for (size_t i = 0; i < std::size(kNameRows); ++i) {
    const NameRow& row = kNameRows[i];
    OsVersionInfo info = MakeRowInfo(row);
    EXPECT_EQ(GetOsFamily(info), row.family) << "row " << i;
    // Without a Wine version the mask equals the family. WineNamesAndMask covers the case where
    // the two differ.
    EXPECT_EQ(GetOsFamilyMask(info), row.family) << "row " << i;
    EXPECT_EQ(info.OsCode(), row.code) << "row " << i;
    EXPECT_EQ(Narrow(OsNameW(info, 0)), row.longName) << "row " << i;
    EXPECT_EQ(Narrow(OsNameW(info, kOsNameShort)), row.shortName) << "row " << i;
    // The short form already leaves the service pack out, so the extra flag must change nothing:
    // NT 4.0 with Service Pack 6 is "Windows NT 4.0" either way.
    EXPECT_EQ(Narrow(OsNameW(info, kOsNameShort | kOsNameNoServicePack)), row.shortName) << "row " << i;
    // This form drops the word Windows but keeps a release id, as in "10 2009".
    EXPECT_EQ(Narrow(OsNameW(info, kOsNameNoPrefix)), row.bareName) << "row " << i;
  }
}

TEST(OsVersionTables, NoServicePackFormDropsOnlyTheServicePack) {
  OsVersionInfo info = MakeInfo(Version{kNt, 6, 1, 7601, kWs, 0, PRODUCT_ULTIMATE, true, L"Service Pack 1"});
  // The edition and the x64 mark must survive, since the flag takes away the service pack alone.
  EXPECT_EQ(Narrow(OsNameW(info, kOsNameNoServicePack)), "Windows 7 Ultimate x64");
  info.releaseId = L"ignored";  // only Windows 10 and 11 workstations show it
  EXPECT_EQ(Narrow(OsNameW(info, 0)), "Windows 7 Ultimate x64 Service Pack 1");
}

TEST(OsVersionTables, WineNamesAndMask) {
  OsVersionInfo info = MakeInfo(Version{kNt, 6, 1, 7601, kWs, 0, 0, false, L"Service Pack 1"});
  // Setting this field is enough to make the record count as Wine. The family still names the
  // reported Windows, and the mask adds bit 0x40000 to it, here 0x41000 in all.
  info.wineVersion = "8.0";
  EXPECT_EQ(GetOsFamily(info), 0x1000u);
  EXPECT_EQ(GetOsFamilyMask(info), 0x1000u | 0x40000u);
  EXPECT_EQ(Narrow(OsNameW(info, 0)), "WINE 8.0 reporting as Windows 7 Service Pack 1");
  EXPECT_EQ(Narrow(OsNameW(info, kOsNameShort | kOsNameNoServicePack)), "WINE 8.0 reporting as Windows 7");
  // Without the prefix the Wine text goes too, so a caller of this form cannot tell Wine from
  // Windows by the name.
  EXPECT_EQ(Narrow(OsNameW(info, kOsNameNoPrefix)), "7");
  // The same record now becomes Windows 98 SE while its Wine version stays, to show that the
  // prefix and the mask bit do not depend on the NT platform.
  info.version.dwPlatformId = k9x;
  info.version.dwMajorVersion = 4;
  info.version.dwMinorVersion = 10;
  // The high word 0x040A repeats version 4.10 and the low word 0x08AE is build 2222, the second
  // edition. Plain Windows 98 has 0x07CE, which is 1998.
  info.version.dwBuildNumber = 0x040A08AE;
  // Empties the service pack text, which would otherwise end the name, as 9x names show that field
  // too.
  info.version.szCSDVersion[0] = 0;
  EXPECT_EQ(GetOsFamilyMask(info), 0x8u | 0x40000u);
  EXPECT_EQ(Narrow(OsNameW(info, 0)), "WINE 8.0 reporting as Windows 98 SE");
}

// Each text starts with a space so that it can be joined straight to the Windows name. Some carry
// the word Server themselves, so 0x07 after "Windows Server 2008 R2" gives "Windows Server 2008 R2
// Server Standard".
TEST(OsVersionTables, EditionTexts) {
  struct Row {
    DWORD edition;
    const char* text;
  };
  // The last four rows are codes without a text. They must give an empty string and not null,
  // because EXPECT_STREQ treats the two as different.
  const Row rows[] = {
      {0x06, " Business"}, {0x10, " Business N"}, {0x12, " Cluster Server"},
      {0x40, " Cluster Server (without Hyper-V)"}, {0x08, " Datacenter"}, {0x0C, " Datacenter (core)"},
      {0x27, " Server Datacenter (without Hyper-V) (core)"}, {0x25, " Server Datacenter (without Hyper-V)"},
      {0x04, " Enterprise"}, {0x0A, " Enterprise"}, {0x1B, " Enterprise N"}, {0x0E, " Enterprise (core)"},
      {0x29, " Server Enterprise (without Hyper-V) (core)"}, {0x0F, " Enterprise for Itanium"},
      {0x26, " Server Enterprise (without Hyper-V)"}, {0x02, " Home Basic"}, {0x05, " Home Basic N"},
      {0x03, " Home Premium"}, {0x1A, " Home Premium N"}, {0x2A, " Hyper-V Server"},
      {0x1E, " Essential Business Server Management Server"}, {0x20, " Essential Business Server Messaging Server"},
      {0x1F, " Essential Business Server Security Server"}, {0x30, " Professional"}, {0x31, " Professional N"},
      {0x18, " for Windows Essential Server Solutions"},
      {0x23, " for Windows Essential Server Solutions (without Hyper-V)"}, {0x21, " Server Foundation"},
      {0x09, " Small Business Server"}, {0x19, " Small Business Server Premium"},
      {0x3F, " Small Business Server Premium (core)"}, {0x38, " MultiPoint Server"},
      {0x39, " MultiPoint Server (core)"}, {0x07, " Server Standard"}, {0x0D, " Server Standard (core)"},
      {0x28, " Server Standard (without Hyper-V) (core)"}, {0x24, " Server Standard (without Hyper-V)"},
      {0x0B, " Starter"}, {0x2F, " Starter N"}, {0x17, " Storage Server Enterprise"},
      {0x2E, " Storage Server Enterprise (core)"}, {0x14, " Storage Server Express"},
      {0x2B, " Storage Server Express (core)"}, {0x15, " Storage Server Standard"},
      {0x2C, " Storage Server Standard (core)"}, {0x16, " Storage Server Workgroup"},
      {0x2D, " Storage Server Workgroup (core)"}, {0x01, " Ultimate"}, {0x1C, " Ultimate N"},
      {0x11, " Web Server"}, {0x1D, " Web Server (core)"},
      {0x00, ""}, {0x22, ""}, {0x65, ""}, {0xABCDABCD, ""},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_STREQ(ProductEditionText(rows[i].edition), rows[i].text) << "row " << i;
  }
  // The edition shows from Vista on only.
  OsVersionInfo xp = MakeInfo(Version{kNt, 5, 1, 2600, kWs, 0, PRODUCT_ULTIMATE, false, nullptr});
  // Professional comes from the workstation type without the personal suite bit, and the Ultimate
  // edition code must leave no trace.
  EXPECT_EQ(Narrow(OsNameW(xp, 0)), "Windows XP Professional");
}

TEST(OsVersionTables, Predicates) {
  struct Row {
    Version version;
    // Not all of these are "or later" tests. sevenWs is false for Windows 10 and for the server of
    // version 6.1, nine is false for 9x version 5.0, and ninetyFiveOr98 leaves out version 4.90.
    // xp64 needs a 64-bit workstation at 5.2 in these rows, but is true from 6.0 on even for
    // 32-bit systems.
    bool seven, ten, vista, xp64, sevenWs, nine, ninetyFiveOr98, nt;
  };
  const Row rows[] = {
      {{k9x, 4, 0, 950, 0, 0, 0, false, nullptr}, false, false, false, false, false, true, true, false},
      {{k9x, 4, 10, 1998, 0, 0, 0, false, nullptr}, false, false, false, false, false, true, true, false},
      {{k9x, 4, 90, 3000, 0, 0, 0, false, nullptr}, false, false, false, false, false, true, false, false},
      {{k9x, 5, 0, 0, 0, 0, 0, false, nullptr}, false, false, false, false, false, false, false, false},
      {{kNt, 5, 1, 2600, kWs, 0, 0, false, nullptr}, false, false, false, false, false, false, false, true},
      {{kNt, 5, 2, 3790, kWs, 0, 0, true, nullptr}, false, false, false, true, false, false, false, true},
      {{kNt, 5, 2, 3790, kSrv, 0, 0, false, nullptr}, false, false, false, false, false, false, false, true},
      {{kNt, 6, 0, 6002, kSrv, 0, 0, false, nullptr}, false, false, true, true, false, false, false, true},
      {{kNt, 6, 1, 7601, kWs, 0, 0, false, nullptr}, true, false, true, true, true, false, false, true},
      {{kNt, 6, 1, 7601, kSrv, 0, 0, false, nullptr}, true, false, true, true, false, false, false, true},
      {{kNt, 10, 0, 22000, kWs, 0, 0, false, nullptr}, true, true, true, true, false, false, false, true},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    OsVersionInfo info = MakeInfo(r.version);
    EXPECT_EQ(IsWindows7OrLater(info), r.seven) << "row " << i;
    EXPECT_EQ(IsWindows10OrLater(info), r.ten) << "row " << i;
    EXPECT_EQ(IsVistaOrLater(info), r.vista) << "row " << i;
    EXPECT_EQ(IsXp64OrLater(info), r.xp64) << "row " << i;
    EXPECT_EQ(IsWindows7Workstation(info), r.sevenWs) << "row " << i;
    EXPECT_EQ(IsWindows9x(info), r.nine) << "row " << i;
    EXPECT_EQ(IsWindows95Or98(info), r.ninetyFiveOr98) << "row " << i;
    EXPECT_EQ(IsWindowsNT(info), r.nt) << "row " << i;
    // The expected value comes from the row's product type, so the 9x rows, with type 0, must
    // answer false both here and on the next check.
    EXPECT_EQ(info.IsServer(), r.version.productType == kSrv || r.version.productType == kDc) << "row " << i;
    EXPECT_EQ(info.IsWorkstation(), r.version.productType == kWs) << "row " << i;
  }
}

// The running Wine, as ntdll and kernel32 report it without the record.
TEST(OsVersionLive, RecordMatchesTheSystem) {
  // Both functions are fetched straight from ntdll, so the expected values do not pass through the
  // code under test.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto rtlGetVersion = reinterpret_cast<LONG(WINAPI*)(OSVERSIONINFOEXW*)>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  auto wineGetVersion =
      reinterpret_cast<const char*(CDECL*)()>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  ASSERT_NE(rtlGetVersion, nullptr);
  // Wine's ntdll exports this function and that of Windows does not, so the test can pass only
  // under Wine.
  ASSERT_NE(wineGetVersion, nullptr);
  OSVERSIONINFOEXW expected = {};
  // The size must be set before the call, as it tells the function that the longer structure with
  // product type and suite mask is wanted.
  expected.dwOSVersionInfoSize = sizeof expected;
  ASSERT_EQ(rtlGetVersion(&expected), 0);

  const OsVersionInfo& info = GetOsVersionInfo();
  // Callers may keep the reference, since each call must hand out the same record.
  EXPECT_EQ(&info, &GetOsVersionInfo());
  // 284 is the size of OSVERSIONINFOEXW: five 4-byte fields, 128 wide characters, three 2-byte
  // fields and two single bytes, or 20 + 256 + 6 + 2.
  EXPECT_EQ(info.version.dwOSVersionInfoSize, 284u);
  EXPECT_EQ(info.Major(), expected.dwMajorVersion);
  EXPECT_EQ(info.Minor(), expected.dwMinorVersion);
  EXPECT_EQ(info.Build(), expected.dwBuildNumber);
  EXPECT_EQ(info.version.wProductType, expected.wProductType);
  EXPECT_STREQ(GetWineVersion(), wineGetVersion());
  BOOL wow64 = FALSE;
  // The answer is true for a 32-bit process on a 64-bit system. The checks below therefore rely on
  // this program being a 32-bit build.
  IsWow64Process(GetCurrentProcess(), &wow64);
  EXPECT_EQ(Is64BitWindows(), wow64 != FALSE);
  EXPECT_STREQ(GetBitsText(), wow64 ? "64" : "32");
  EXPECT_EQ(GetOsFamilyMask(), GetOsFamily() | 0x40000u);
  // A search with rfind from position 0 can match only at the start, so a result of 0 means that
  // the name begins with this text.
  EXPECT_EQ(Narrow(GetOsNameW(0)).rfind("WINE " + std::string(wineGetVersion()) + " reporting as Windows ", 0), 0u)
      << Narrow(GetOsNameW(0));
  // The 8-bit names are the same text in the ANSI code page.
  for (int form = 0; form < 8; ++form) {
    String name = GetOsNameA(form);
    // Building the string from pointer and length also checks Length: a count that was too long or
    // too short would make the texts differ.
    EXPECT_EQ(std::string(name.TextA(), name.Length()), Narrow(GetOsNameW(form))) << "form " << form;
    EXPECT_GT(name.Length(), 0) << "form " << form;
  }
}

// Each optional function missing in turn: the record falls back field by field.
TEST(OsVersionLive, MissingOptionalFunctionsLeaveTheirFieldsEmpty) {
  OsEntryPoints& entry = GetOsEntryPoints();
  // A full copy of the table, because the test edits the live one that the rest of the program
  // uses.
  const OsEntryPoints saved = entry;
  // These checks come before the first change, since a failing ASSERT leaves the test at once and
  // would skip the restoring lines. They also make sure that there is something to take away.
  ASSERT_NE(entry.rtlGetVersion, nullptr);
  ASSERT_NE(FindKernel32Function(Kernel32Function::GetNativeSystemInfo), nullptr);
  ASSERT_NE(entry.wineGetVersion, nullptr);
  // Without these two the reader has neither its first source for the version nor a sign of Wine.
  entry.rtlGetVersion = entry.wineGetVersion = nullptr;
  HoldKernel32FunctionEmpty(Kernel32Function::GetNativeSystemInfo, true);
  HoldKernel32FunctionEmpty(Kernel32Function::GetProductInfo, true);
  OsVersionInfo info;
  // Both fields start with wrong values, so the checks for 0 and false pass only if the reader
  // writes them even when their functions are missing.
  info.productEdition = 0xdeadbeef;
  info.is64BitWindows = true;
  // Fills a local record, not the shared one from GetOsVersionInfo, which later tests go on using.
  ReadOsVersionInfo(info);
  // The table and the two held functions are put back before the first assertion about the result,
  // so a failure below cannot affect other tests.
  entry = saved;
  HoldKernel32FunctionEmpty(Kernel32Function::GetNativeSystemInfo, false);
  HoldKernel32FunctionEmpty(Kernel32Function::GetProductInfo, false);
  OSVERSIONINFOEXW expected = {};
  expected.dwOSVersionInfoSize = sizeof expected;
  // The expected numbers come from GetVersionExW and not from RtlGetVersion, because that is what
  // remains when RtlGetVersion is gone.
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&expected)));
  EXPECT_EQ(info.Major(), expected.dwMajorVersion);
  EXPECT_EQ(info.Minor(), expected.dwMinorVersion);
  EXPECT_EQ(info.Build(), expected.dwBuildNumber);
  EXPECT_EQ(info.productEdition, 0u);
  EXPECT_FALSE(info.is64BitWindows);
  EXPECT_FALSE(info.IsUnderWine());
  // The system is still Wine, but with no function to ask, the mask must lack the Wine bit and the
  // name must begin with Windows.
  EXPECT_EQ(GetOsFamilyMask(info) & 0x40000u, 0u);
  EXPECT_EQ(Narrow(OsNameW(info, kOsNameShort)).rfind("Windows ", 0), 0u);
}

// GetModuleFileNameExW is not a kernel32 export on most systems: psapi from the system folder stands in.
TEST(OsVersionLive, ModuleFileNameFunctionIsBound) {
  auto getModuleFileNameEx =
      reinterpret_cast<OsEntryPoints::GetModuleFileNameExFn>(GetOsEntryPoints().getModuleFileNameEx);
  ASSERT_NE(getModuleFileNameEx, nullptr);
  wchar_t expected[MAX_PATH], seen[MAX_PATH];
  GetModuleFileNameW(nullptr, expected, MAX_PATH);
  // A null module means the program file of the process, so the result must equal what
  // GetModuleFileNameW gives for null.
  ASSERT_GT(getModuleFileNameEx(GetCurrentProcess(), nullptr, seen, MAX_PATH), 0u);
  EXPECT_STREQ(seen, expected);
  EXPECT_NE(GetOsEntryPoints().setThreadExecutionState, nullptr);
}

// Wine's per-program version override (HKCU\Software\Wine\AppDefaults\<exe>\Version),
// seen by a copy of this program under a name of its own.
const wchar_t kReportVariable[] = L"VQ_OS_REPORT";

// A non-empty result marks this process as the child. On success the call returns the length
// without the terminator, and for a buffer that is too small the size needed, so only 1 to
// MAX_PATH - 1 means that value was filled.
std::wstring ReportPath() {
  wchar_t value[MAX_PATH] = {};
  DWORD n = GetEnvironmentVariableW(kReportVariable, value, MAX_PATH);
  return n > 0 && n < MAX_PATH ? value : L"";
}

// Writes platform, version, mask, code and the two names on one line, for example "2 6.0 263168 30
// Vista|WINE" followed by the rest of the short name. The rows of the override test depend on this
// order and on the bar.
void WriteReport(const std::wstring& path) {
  const OsVersionInfo& info = GetOsVersionInfo();
  std::string report = std::to_string(info.Platform()) + " " + std::to_string(info.Major()) + "." +
                       std::to_string(info.Minor()) + " " + std::to_string(GetOsFamilyMask()) + " " +
                       std::to_string(info.OsCode()) + " " + Narrow(GetOsNameW(kOsNameNoPrefix)) + "|" +
                       Narrow(GetOsNameW(kOsNameShort));
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, report.data(), DWORD(report.size()), &written, nullptr);
  CloseHandle(file);
}

// Gives an empty text when the file is missing, so a child that wrote nothing shows up as a
// mismatch. One read of up to 512 bytes takes the whole short line.
std::string ReadReport(const std::wstring& path) {
  std::string text;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[512];
  DWORD got = 0;
  if (ReadFile(file, buffer, sizeof buffer, &got, nullptr)) text.assign(buffer, got);
  CloseHandle(file);
  return text;
}

// Copies this program, stores the version under the copy's name in the registry, runs the current
// test in the copy and returns its report. Failures come back as plain texts that match no
// expected row.
std::string RunUnderVersion(const std::wstring& version) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The range ends before the last backslash, so the folder has no trailing one and the paths
  // below add it.
  std::wstring folder(self, wcsrchr(self, L'\\'));
  // Wine looks the setting up by program file name, so each version gets its own name and this
  // process keeps its own setting.
  std::wstring name = L"vq-osver-" + version + L".exe";
  std::wstring copy = folder + L"\\" + name;
  std::wstring report = folder + L"\\vq-osver-" + version + L".txt";
  std::wstring keyPath = L"Software\\Wine\\AppDefaults\\" + name;
  if (!CopyFileW(self, copy.c_str(), FALSE)) return "copy failed";
  HKEY key = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  // The size is in bytes and includes the terminator: for win10 it is (5 + 1) * 2 = 12.
  RegSetValueExW(key, L"Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(version.c_str()),
                 DWORD((version.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);

  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  // Limits the child to the test that is running now, which then takes its reporting branch.
  std::string filter = std::string(test->test_suite_name()) + "." + test->name();
  std::wstring command = L"\"" + copy + L"\" --gtest_filter=" + std::wstring(filter.begin(), filter.end());
  // The child inherits this environment, so the variable must be set before CreateProcessW. It has
  // its own copy once started, and the parent can clear the variable straight after.
  SetEnvironmentVariableW(kReportVariable, report.c_str());
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessW may write into the command line, which is why it gets the string's own buffer
  // and not the result of c_str().
  BOOL started = CreateProcessW(copy.c_str(), &command[0], nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                                nullptr, &startup, &process);
  SetEnvironmentVariableW(kReportVariable, nullptr);
  std::string text = "not started";
  if (started) {
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    text = ReadReport(report);
  }
  // Removal comes after the wait, because the file of a running program cannot be deleted.
  DeleteFileW(report.c_str());
  DeleteFileW(copy.c_str());
  RegDeleteKeyW(HKEY_CURRENT_USER, keyPath.c_str());
  return text;
}

TEST(OsVersionOverride, WineReportsTheChosenWindows) {
  std::wstring report = ReportPath();
  // The child must return here. If it went on to the rows, it would start further copies of
  // itself.
  if (!report.empty()) {
    WriteReport(report);
    return;
  }
  struct Row {
    const wchar_t* version;
    const char* expected;  // platform major.minor mask code bare-name|short-name
  };
  // Each mask is the Wine bit 262144 plus the family: 294912 is 262144 + 32768, or 0x40000 with
  // 0x8000 for Windows 10.
  const Row rows[] = {
      {L"win10", "2 10.0 294912 48 10|WINE"},
      {L"win81", "2 6.3 270336 44 8.1|WINE"},
      {L"vista", "2 6.0 263168 30 Vista|WINE"},
      {L"win2003", "2 5.2 262656 22 2003|WINE"},
      {L"winxp", "2 5.1 262400 20 XP|WINE"},
      {L"win2k", "2 5.0 262272 0 2000|WINE"},
      {L"win98", "1 4.10 262152 0 98|WINE"},
      {L"win95", "1 4.0 262148 0 95|WINE"},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string seen = RunUnderVersion(rows[i].version);
    // Cuts after "|WINE", as the Wine version behind it varies. For a text without a bar, find
    // returns npos and adding 5 wraps to 4, so "copy failed" is compared as "copy" and the message
    // still shows it in full.
    EXPECT_EQ(seen.substr(0, seen.find('|') + 5), rows[i].expected) << "row " << i << ": " << seen;
  }
}

}  // namespace
