// The OS names of the running Windows, as the installer variables and notifications report them.
#include "system/os_version.h"

#include <utility>

#include "core/code_pages.h"

namespace {

// Builds the display name of a Windows version from an OsVersionInfo record. OsNameW turns the
// form flags into a NameBuilder, which is passed down a tree of helpers chosen by platform, major
// and minor version, and each helper appends its piece. Edition, architecture, service pack and
// release id follow in that order. No separators are added automatically, so a piece that follows
// another brings its own leading space or has one added just before it.
struct EditionText {
  DWORD edition;
  const char* text;
};

// Each text begins with a space because it is appended straight to the version name: "Windows
// Vista" and " Home Basic" give "Windows Vista Home Basic".
constexpr EditionText kEditionTexts[] = {
    {PRODUCT_BUSINESS, " Business"},
    {PRODUCT_BUSINESS_N, " Business N"},
    {PRODUCT_CLUSTER_SERVER, " Cluster Server"},
    {PRODUCT_CLUSTER_SERVER_V, " Cluster Server (without Hyper-V)"},
    {PRODUCT_DATACENTER_SERVER, " Datacenter"},
    {PRODUCT_DATACENTER_SERVER_CORE, " Datacenter (core)"},
    {PRODUCT_DATACENTER_SERVER_CORE_V, " Server Datacenter (without Hyper-V) (core)"},
    {PRODUCT_DATACENTER_SERVER_V, " Server Datacenter (without Hyper-V)"},
    {PRODUCT_ENTERPRISE, " Enterprise"},
    {PRODUCT_ENTERPRISE_SERVER, " Enterprise"},
    {PRODUCT_ENTERPRISE_N, " Enterprise N"},
    {PRODUCT_ENTERPRISE_SERVER_CORE, " Enterprise (core)"},
    {PRODUCT_ENTERPRISE_SERVER_CORE_V, " Server Enterprise (without Hyper-V) (core)"},
    {PRODUCT_ENTERPRISE_SERVER_IA64, " Enterprise for Itanium"},
    {PRODUCT_ENTERPRISE_SERVER_V, " Server Enterprise (without Hyper-V)"},
    {PRODUCT_HOME_BASIC, " Home Basic"},
    {PRODUCT_HOME_BASIC_N, " Home Basic N"},
    {PRODUCT_HOME_PREMIUM, " Home Premium"},
    {PRODUCT_HOME_PREMIUM_N, " Home Premium N"},
    {PRODUCT_HYPERV, " Hyper-V Server"},
    {PRODUCT_MEDIUMBUSINESS_SERVER_MANAGEMENT, " Essential Business Server Management Server"},
    {PRODUCT_MEDIUMBUSINESS_SERVER_MESSAGING, " Essential Business Server Messaging Server"},
    {PRODUCT_MEDIUMBUSINESS_SERVER_SECURITY, " Essential Business Server Security Server"},
    {PRODUCT_PROFESSIONAL, " Professional"},
    {PRODUCT_PROFESSIONAL_N, " Professional N"},
    {PRODUCT_SERVER_FOR_SMALLBUSINESS, " for Windows Essential Server Solutions"},
    {PRODUCT_SERVER_FOR_SMALLBUSINESS_V, " for Windows Essential Server Solutions (without Hyper-V)"},
    {PRODUCT_SERVER_FOUNDATION, " Server Foundation"},
    {PRODUCT_SMALLBUSINESS_SERVER, " Small Business Server"},
    {PRODUCT_SMALLBUSINESS_SERVER_PREMIUM, " Small Business Server Premium"},
    {PRODUCT_SMALLBUSINESS_SERVER_PREMIUM_CORE, " Small Business Server Premium (core)"},
    {PRODUCT_SOLUTION_EMBEDDEDSERVER, " MultiPoint Server"},
    {PRODUCT_SOLUTION_EMBEDDEDSERVER_CORE, " MultiPoint Server (core)"},
    {PRODUCT_STANDARD_SERVER, " Server Standard"},
    {PRODUCT_STANDARD_SERVER_CORE, " Server Standard (core)"},
    {PRODUCT_STANDARD_SERVER_CORE_V, " Server Standard (without Hyper-V) (core)"},
    {PRODUCT_STANDARD_SERVER_V, " Server Standard (without Hyper-V)"},
    {PRODUCT_STARTER, " Starter"},
    {PRODUCT_STARTER_N, " Starter N"},
    {PRODUCT_STORAGE_ENTERPRISE_SERVER, " Storage Server Enterprise"},
    {PRODUCT_STORAGE_ENTERPRISE_SERVER_CORE, " Storage Server Enterprise (core)"},
    {PRODUCT_STORAGE_EXPRESS_SERVER, " Storage Server Express"},
    {PRODUCT_STORAGE_EXPRESS_SERVER_CORE, " Storage Server Express (core)"},
    {PRODUCT_STORAGE_STANDARD_SERVER, " Storage Server Standard"},
    {PRODUCT_STORAGE_STANDARD_SERVER_CORE, " Storage Server Standard (core)"},
    {PRODUCT_STORAGE_WORKGROUP_SERVER, " Storage Server Workgroup"},
    {PRODUCT_STORAGE_WORKGROUP_SERVER_CORE, " Storage Server Workgroup (core)"},
    {PRODUCT_ULTIMATE, " Ultimate"},
    {PRODUCT_ULTIMATE_N, " Ultimate N"},
    {PRODUCT_WEB_SERVER, " Web Server"},
    {PRODUCT_WEB_SERVER_CORE, " Web Server (core)"},
};

// The name is built from ASCII pieces and the record's UTF-16 texts.
class NameBuilder {
public:
  // kOsNameNoPrefix clears both switches and kOsNameShort only the long one, so a long name is
  // also a prefixed one. Helpers may therefore test Long alone before adding details.
  explicit NameBuilder(int form)
      : prefix_((form & kOsNameNoPrefix) == 0), long_((form & (kOsNameShort | kOsNameNoPrefix)) == 0) {}

  bool Prefixed() const { return prefix_; }
  bool Long() const { return long_; }
  void Add(const char* ascii) {
    String wide;
    wide.SetWidenedA(ascii);
    name_.Append(wide);
  }
  void AddW(const String& text) { name_.Append(text); }
  // One of two texts: with the "Windows " prefix, or without it.
  void AddPrefixed(const char* withPrefix, const char* withoutPrefix) { Add(prefix_ ? withPrefix : withoutPrefix); }
  void AddFormat(const char* format, DWORD a, DWORD b) { Add(String::FromFormatA(format, a, b).TextA()); }
  // Cuts trailing spaces and moves the text out, so this must be the last call on a builder.
  String Finish() {
    int units = name_.LengthW();
    while (units > 0 && name_.CharAtW(units - 1) == L' ') --units;
    name_.KeepRangeW(0, units);
    return std::move(name_);
  }

private:
  bool prefix_;
  bool long_;
  String name_;
};

// Windows 9x keeps the major and minor version in the high word of the build number, so only the
// low word can be compared: 0x040A08AE gives 0x08AE, which is 2222.
DWORD LowWord(DWORD value) { return value & 0xFFFF; }

// The minor version is matched by range, not by exact value: 4.0 gives "95", 4.10 gives "98" and
// 4.90 gives "ME". Windows9xFamily in os_version.cpp uses the same bounds, so change both
// together.
void AddWindows9xName(NameBuilder& name, const OsVersionInfo& info) {
  if (info.Major() != 4) {
    name.AddFormat("9x %d.%d", info.Major(), info.Minor());
  } else if (info.Minor() <= 9) {
    name.Add("95");
    if (name.Long() && LowWord(info.Build()) == 1111) name.Add(" OSR2");
  } else if (info.Minor() <= 89) {
    name.Add("98");
    if (name.Long() && LowWord(info.Build()) == 2222) name.Add(" SE");
  } else {
    name.Add("ME");
  }
}

void AddWindows2000Name(NameBuilder& name, const OsVersionInfo& info) {
  name.Add("2000");
  if (!name.Long()) return;
  WORD suite = info.version.wSuiteMask;
  // The product type decides first; the suite bits are read only for the other types, and a system
  // with neither bit is a plain Server.
  if (info.IsWorkstation()) name.Add(" Professional");
  else if (suite & VER_SUITE_ENTERPRISE) name.Add(" Advanced Server");
  else if (suite & VER_SUITE_DATACENTER) name.Add(" Datacenter Server");
  else name.Add(" Server");
}

// After Home or Professional the traits add up instead of excluding one another, in this fixed
// order: the personal suite bit with the starter flag gives "XP Home Starter".
void AddXpName(NameBuilder& name, const OsVersionInfo& info) {
  name.Add("XP");
  if (!name.Long()) return;
  name.Add((info.version.wSuiteMask & VER_SUITE_PERSONAL) ? " Home" : " Professional");
  if (info.version.wSuiteMask & VER_SUITE_EMBEDDEDNT) name.Add(" Embedded");
  if (info.mediaCenter) name.Add(" Media Center");
  if (info.starter) name.Add(" Starter");
  if (info.tabletPc) name.Add(" Tablet PC");
}

void AddServer2003Name(NameBuilder& name, const OsVersionInfo& info) {
  WORD suite = info.version.wSuiteMask;
  // Without the prefix the bare year is the whole version name, so the storage and R2 variants
  // can't be told apart from it.
  if (!name.Prefixed()) {
    name.Add("2003");
    return;
  }
  name.Add((suite & VER_SUITE_STORAGE_SERVER) ? "Storage Server 2003" : "Server 2003");
  // Added before the test for the long form, so a short name keeps it: "Windows Server 2003 R2".
  if (info.serverR2) name.Add(" R2");
  if (!name.Long()) return;
  if (suite & VER_SUITE_ENTERPRISE) name.Add(" Enterprise");
  else if (suite & VER_SUITE_DATACENTER) name.Add(" Datacenter");
  else if (suite & VER_SUITE_BLADE) name.Add(" Web");
  else if (suite & VER_SUITE_COMPUTE_SERVER) name.Add(" Compute Cluster");
}

// Version 5.2 is shared by several products, so the order of the tests matters: the home server
// bit must come before the product type, or such a system would be named as Server 2003. The last
// branch takes minor versions above 2 and also a 5.2 workstation that is not 64-bit, which becomes
// "NT 5.2".
void AddNt5Name(NameBuilder& name, const OsVersionInfo& info) {
  bool nt52 = info.Minor() == 2;
  if (info.Minor() == 0) {
    AddWindows2000Name(name, info);
  } else if (info.Minor() == 1) {
    AddXpName(name, info);
  } else if (nt52 && (info.version.wSuiteMask & VER_SUITE_WH_SERVER)) {
    name.AddPrefixed("Home Server", "XP");
  } else if (nt52 && info.IsWorkstation() && info.is64BitWindows) {
    name.Add(name.Long() ? "XP Professional" : "XP");
  } else if (nt52 && !info.IsWorkstation()) {
    AddServer2003Name(name, info);
  } else {
    name.AddFormat("NT 5.%d", info.Minor(), 0);
  }
}

// Workstations have the same name with and without the prefix, while servers drop "Server" and
// "R2" without it: 6.0 and 6.1 both give "2008", 6.2 and 6.3 both give "2012".
void AddNt6Name(NameBuilder& name, const OsVersionInfo& info) {
  bool workstation = info.IsWorkstation();
  switch (info.Minor()) {
    case 0:
      if (workstation) name.Add("Vista");
      else name.AddPrefixed("Server 2008", "2008");
      break;
    case 1:
      if (workstation) name.Add("7");
      else if (info.productEdition == PRODUCT_HOME_PREMIUM_SERVER) name.AddPrefixed("Home Server 2011", "7");
      else name.AddPrefixed("Server 2008 R2", "2008");
      break;
    case 2:
      if (workstation) name.Add("8");
      else name.AddPrefixed("Server 2012", "2012");
      break;
    case 3:
      if (workstation) name.Add("8.1");
      else name.AddPrefixed("Server 2012 R2", "2012");
      break;
    case 4: name.AddPrefixed("10 alpha", "10"); break;
    default:
      if (name.Prefixed()) name.AddFormat("NT 6.%d", info.Minor(), 0);
      else name.Add("NT6");
  }
}

// All these systems report 10.0, so the build number tells them apart. A workstation of build
// 19045 is "10" and one of 22000 is "11"; a server of build 14393 is 2016, 17763 is 2019 and 20348
// is 2022. Nt10Code in os_version.cpp splits at the same builds.
void AddNt10Name(NameBuilder& name, const OsVersionInfo& info) {
  if (info.IsWorkstation()) name.Add(info.Build() > 21995 ? "11" : "10");
  else if (info.Build() <= 17732) name.AddPrefixed("Server 2016", "2016");
  else if (info.Build() <= 20297) name.AddPrefixed("Server 2019", "2019");
  else name.AddPrefixed("Server 2022", "2022");
}

// The platform is tested before the version because Windows 95 and NT 4 both report 4.0. Whatever
// no helper covers still gets a numeric name, such as "NT 4.0" or "NT 10.1".
void AddVersionName(NameBuilder& name, const OsVersionInfo& info) {
  if (info.Platform() == VER_PLATFORM_WIN32s) {
    name.AddFormat("%d.%d", info.Major(), info.Minor());
  } else if (info.Platform() == VER_PLATFORM_WIN32_WINDOWS) {
    AddWindows9xName(name, info);
  } else if (info.Major() == 5) {
    AddNt5Name(name, info);
  } else if (info.Major() == 6) {
    AddNt6Name(name, info);
  } else if (info.IsNtVersion(10, 0)) {
    AddNt10Name(name, info);
  } else {
    name.AddFormat("NT %d.%d", info.Major(), info.Minor());
  }
}

}  // namespace

// An edition without a row, 0 included, gives an empty text and not null, so the result can be
// appended unchecked.
const char* ProductEditionText(DWORD edition) {
  for (const EditionText& row : kEditionTexts) {
    if (row.edition == edition) return row.text;
  }
  return "";
}

// A 64-bit Windows 7 Professional with its first service pack gives "Windows 7 Professional x64
// Service Pack 1" in the long form, "Windows 7" in the short one and "7" without the prefix.
String OsNameW(const OsVersionInfo& info, int form) {
  NameBuilder name(form);
  if (name.Prefixed()) {
    if (info.IsUnderWine()) {
      name.Add("WINE ");
      name.Add(info.wineVersion.TextA());
      name.Add(" reporting as ");
    }
    name.Add("Windows ");
  }
  AddVersionName(name, info);
  if (name.Long()) {
    // Older systems have their edition added from the suite mask by the version helpers.
    if (IsVistaOrLater(info)) name.Add(ProductEditionText(info.productEdition));
    if (info.is64BitWindows) name.Add(" x64");
    if ((form & kOsNameNoServicePack) == 0 && info.version.szCSDVersion[0] != 0) {
      name.Add(" ");
      name.AddW(String(info.version.szCSDVersion));
    }
  }
  // This stands outside the long block, so short and unprefixed names carry the release id too:
  // "10" becomes "10 2009".
  if (info.IsNtVersion(10, 0) && info.IsWorkstation() && info.releaseId.Length() > 0) {
    name.Add(" ");
    name.AddW(info.releaseId);
  }
  return name.Finish();
}

String GetOsNameW(int form) { return OsNameW(GetOsVersionInfo(), form); }

String GetOsNameA(int form) {
  String name;
  Utf16StringToMultiByte(GetOsNameW(form), name, kAnsiCodePage, "?", 0);
  return name;
}
