// The cached Windows version record, its predicates, the OS family mask and the OS code.
#include "system/os_version.h"

#include "system/kernel32_functions.h"
#include "system/os_entry_points.h"

namespace {

// Reads the Windows version into one static record on first use and classifies it into family
// bits, a numeric code and yes-or-no answers. Functions without a parameter use that cached
// record; those that take a record work on whatever they are given. The classifiers narrow down by
// platform, then major and minor version, then product type, suite or build.
constinit OsVersionInfo osVersion;
constinit bool osVersionRead = false;

using GetProductInfoFunction = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, DWORD*);
using GetNativeSystemInfoFunction = void(WINAPI*)(SYSTEM_INFO*);

// (major, minor) as one comparable number.
constexpr DWORD VersionOf(DWORD major, DWORD minor) { return major << 16 | (minor & 0xFFFF); }

// The major version fills the high word, so plain comparison orders versions: 6.1 is 0x60001 and
// lies above 5.2, which is 0x50002.
DWORD VersionOf(const OsVersionInfo& info) { return VersionOf(info.Major(), info.Minor()); }

// The bounds are inclusive, so 4.10 falls in the 98 range and 4.90 beyond it. A major version
// above 4 also counts as Me.
uint32_t Windows9xFamily(DWORD version) {
  if (version < VersionOf(4, 0)) return kOsFamilyOther;
  if (version <= VersionOf(4, 9)) return kOsFamily95;
  if (version <= VersionOf(4, 89)) return kOsFamily98;
  return kOsFamilyMe;
}

uint32_t Nt5Family(const OsVersionInfo& info) {
  switch (info.Minor()) {
    case 0: return kOsFamily2000;
    case 1: return kOsFamilyXp;
    // A 5.2 workstation belongs to the XP family, whether it is 64-bit or not.
    case 2: return info.IsWorkstation() ? kOsFamilyXp : kOsFamily2003;
    default: return kOsFamilyOther;
  }
}

// Neighbouring releases share a family: 6.0 and 6.1 servers are both 2008, and 6.2 and 6.3 servers
// are both 2012. Nt6Code keeps them apart.
uint32_t Nt6Family(const OsVersionInfo& info) {
  bool workstation = info.IsWorkstation();
  switch (info.Minor()) {
    case 0: return workstation ? kOsFamilyVista : kOsFamily2008;
    case 1: return workstation ? kOsFamily7 : kOsFamily2008;
    case 2:
    case 3: return workstation ? kOsFamily8 : kOsFamily2012;
    case 4: return kOsFamily10;
    default: return kOsFamilyOther;
  }
}

// These are the limits of Nt10Code written from the other side: below 21996 here is the same as
// not above 21995 there. Servers above build 20297 have a code of their own but stay in the 2019
// family.
uint32_t Nt10Family(const OsVersionInfo& info) {
  if (info.Minor() != 0) return kOsFamilyOther;
  if (info.IsWorkstation()) return info.Build() < 21996 ? kOsFamily10 : kOsFamily11;
  return info.Build() < 17733 ? kOsFamily2016 : kOsFamily2019;
}

uint32_t NtFamily(const OsVersionInfo& info) {
  if (info.Major() <= 3) return kOsFamilyNt3;
  switch (info.Major()) {
    case 4: return kOsFamilyNt4;
    case 5: return Nt5Family(info);
    case 6: return Nt6Family(info);
    case 10: return Nt10Family(info);
    default: return kOsFamilyOther;
  }
}

// The home server bit wins over product type and R2. A workstation that is not 64-bit gets 20, the
// code OsCode also gives to 5.1.
int Nt52Code(const OsVersionInfo& info) {
  if (info.version.wSuiteMask & VER_SUITE_WH_SERVER) return 28;
  if (info.IsWorkstation()) return info.is64BitWindows ? 24 : 20;
  return info.serverR2 != 0 ? 26 : 22;
}

int Nt6Code(const OsVersionInfo& info) {
  bool workstation = info.IsWorkstation();
  switch (info.Minor()) {
    case 0: return workstation ? 30 : 32;
    case 1:
      // Tested before the product type, so this edition never gets the general server code 34.
      if (info.productEdition == PRODUCT_HOME_PREMIUM_SERVER) return 38;
      return workstation ? 36 : 34;
    case 2: return workstation ? 40 : 42;
    case 3: return workstation ? 44 : 46;
    // The same code as a 10.0 workstation below build 21996.
    case 4: return 48;
    default: return 0;
  }
}

int Nt10Code(const OsVersionInfo& info) {
  if (info.Minor() != 0) return 0;
  if (info.IsWorkstation()) return info.Build() > 21995 ? 56 : 48;
  if (info.Build() <= 17732) return 50;
  return info.Build() <= 20297 ? 52 : 60;
}

// "ReleaseId" of HKLM's CurrentVersion key; empty when it is missing or not text.
void ReadReleaseId(String& out) {
  // Emptied first, so the early returns leave no older value behind.
  out.Free();
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows NT\\CurrentVersion", 0,
                    KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return;
  }
  wchar_t text[64] = {};
  DWORD type = 0;
  DWORD size = sizeof text - sizeof(wchar_t);  // room kept for a terminator the value may lack
  LONG status = RegQueryValueExW(key, L"ReleaseId", nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  // A value too long for the buffer fails with ERROR_MORE_DATA and counts as missing.
  if (status != ERROR_SUCCESS || type != REG_SZ) return;
  // The size is in bytes and may include a terminator: "2009" stored with one takes 10 bytes,
  // which makes a bound of 5 units.
  out.AssignBoundedW(text, static_cast<int>(size / sizeof(wchar_t)));
}

void ReadVersionNumbers(OSVERSIONINFOEXW& version) {
  version = {};
  version.dwOSVersionInfoSize = sizeof version;
  // GetVersionExW reports no later Windows than the program's manifest names; ntdll's
  // RtlGetVersion reports the real one.
  auto rtlGetVersion = reinterpret_cast<OsEntryPoints::RtlGetVersionFn>(GetOsEntryPoints().rtlGetVersion);
  if (rtlGetVersion && rtlGetVersion(&version) == 0) return;
  // The failed call may have touched the record, so it is cleared and its size set again;
  // GetVersionExW rejects a record without a valid size.
  version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version));
}

}  // namespace

bool OsVersionInfo::IsServer() const {
  return version.wProductType == VER_NT_DOMAIN_CONTROLLER || version.wProductType == VER_NT_SERVER;
}

// Not the opposite of IsServer: a product type of 0 answers false to both, and the NT classifiers
// then take the server branch.
bool OsVersionInfo::IsWorkstation() const { return version.wProductType == VER_NT_WORKSTATION; }

// 0 means that there is no code, as for Windows 9x, NT 4 and 5.0.
int OsVersionInfo::OsCode() const {
  if (!IsNt()) return 0;
  switch (Major()) {
    case 5:
      if (Minor() == 1) return 20;
      return Minor() == 2 ? Nt52Code(*this) : 0;
    case 6: return Nt6Code(*this);
    case 10: return Nt10Code(*this);
    default: return 0;
  }
}

void ReadOsVersionInfo(OsVersionInfo& info) {
  const OsEntryPoints& entry = GetOsEntryPoints();
  // The version numbers must be read first: the steps below test the major version to decide what
  // to call.
  ReadVersionNumbers(info.version);
  info.productEdition = 0;
  auto getProductInfo = info.Major() > 5
      ? FindKernel32FunctionAs<GetProductInfoFunction>(Kernel32Function::GetProductInfo) : nullptr;
  if (getProductInfo) {
    getProductInfo(info.Major(), info.Minor(), info.version.wServicePackMajor,
                   info.version.wServicePackMinor, &info.productEdition);
  }
  info.nativeSystem = {};
  auto getNativeSystemInfo = info.Major() > 4
      ? FindKernel32FunctionAs<GetNativeSystemInfoFunction>(Kernel32Function::GetNativeSystemInfo) : nullptr;
  if (getNativeSystemInfo) getNativeSystemInfo(&info.nativeSystem);
  // Without the native call the zeroed record reads as PROCESSOR_ARCHITECTURE_INTEL, which is 0,
  // so the system counts as 32-bit.
  WORD architecture = info.nativeSystem.wProcessorArchitecture;
  info.is64BitWindows = architecture == PROCESSOR_ARCHITECTURE_IA64 || architecture == PROCESSOR_ARCHITECTURE_AMD64;
  auto wineGetVersion = reinterpret_cast<OsEntryPoints::WineGetVersionFn>(entry.wineGetVersion);
  info.wineVersion = wineGetVersion ? wineGetVersion() : nullptr;
  info.serverR2 = GetSystemMetrics(SM_SERVERR2);
  info.mediaCenter = GetSystemMetrics(SM_MEDIACENTER);
  info.starter = GetSystemMetrics(SM_STARTER);
  info.tabletPc = GetSystemMetrics(SM_TABLETPC);
  if (info.IsNt() && info.Major() >= 10) {
    ReadReleaseId(info.releaseId);
  } else {
    // A record that is read again must not keep an earlier release id.
    info.releaseId.Free();
  }
}

const OsVersionInfo& GetOsVersionInfo() {
  if (!osVersionRead) {
    // Set before the reading, so a nested call would return the record as it stands instead of
    // starting over.
    osVersionRead = true;
    ReadOsVersionInfo(osVersion);
  }
  return osVersion;
}

uint32_t GetOsFamily(const OsVersionInfo& info) {
  switch (info.Platform()) {
    case VER_PLATFORM_WIN32s: return kOsFamilyWin32s;
    case VER_PLATFORM_WIN32_WINDOWS: return Windows9xFamily(VersionOf(info));
    case VER_PLATFORM_WIN32_NT: return NtFamily(info);
    default: return kOsFamilyOther;
  }
}

// The Wine bit is added to the family bit, so test the mask with a bitwise and: under Wine it
// equals no single family.
uint32_t GetOsFamilyMask(const OsVersionInfo& info) {
  return GetOsFamily(info) | (info.IsUnderWine() ? uint32_t{kOsFamilyWine} : 0u);
}

uint32_t GetOsFamily() { return GetOsFamily(GetOsVersionInfo()); }
uint32_t GetOsFamilyMask() { return GetOsFamilyMask(GetOsVersionInfo()); }

bool IsWindowsNT(const OsVersionInfo& info) { return info.IsNt(); }

bool IsWindows7OrLater(const OsVersionInfo& info) { return info.IsNt() && VersionOf(info) >= VersionOf(6, 1); }

bool IsWindows10OrLater(const OsVersionInfo& info) { return info.IsNt() && info.Major() > 9; }

bool IsVistaOrLater(const OsVersionInfo& info) { return info.IsNt() && info.Major() > 5; }

// XP x64 and Server 2003 both report 5.2, and the product type separates them: the workstation
// passes, the server does not, and anything from 6.0 on passes.
bool IsXp64OrLater(const OsVersionInfo& info) {
  if (!info.IsNt()) return false;
  DWORD version = VersionOf(info);
  return version > VersionOf(5, 2) || (version == VersionOf(5, 2) && info.IsWorkstation());
}

bool IsWindows7Workstation(const OsVersionInfo& info) { return info.IsNtVersion(6, 1) && info.IsWorkstation(); }

bool IsWindows9x(const OsVersionInfo& info) {
  return info.Platform() == VER_PLATFORM_WIN32_WINDOWS && info.Major() == 4;
}

// Exact minor versions, unlike the ranges of Windows9xFamily: 4.0 and 4.10 pass, 4.90 does not.
bool IsWindows95Or98(const OsVersionInfo& info) {
  return IsWindows9x(info) && (info.Minor() == 0 || info.Minor() == 10);
}

bool Is64BitWindows() { return GetOsVersionInfo().is64BitWindows; }
bool IsWindows7OrLater() { return IsWindows7OrLater(GetOsVersionInfo()); }
bool IsWindows10OrLater() { return IsWindows10OrLater(GetOsVersionInfo()); }
bool IsVistaOrLater() { return IsVistaOrLater(GetOsVersionInfo()); }
bool IsXp64OrLater() { return IsXp64OrLater(GetOsVersionInfo()); }
bool IsWindows7Workstation() { return IsWindows7Workstation(GetOsVersionInfo()); }
bool IsWindows9x() { return IsWindows9x(GetOsVersionInfo()); }
bool IsWindows95Or98() { return IsWindows95Or98(GetOsVersionInfo()); }
bool IsWindowsNT() { return IsWindowsNT(GetOsVersionInfo()); }

const char* GetBitsText() { return Is64BitWindows() ? "64" : "32"; }

// The pointer leads into the cached record's own text, so the caller must not free it.
const char* GetWineVersion() {
  const OsVersionInfo& info = GetOsVersionInfo();
  return info.IsUnderWine() ? info.wineVersion.TextA() : nullptr;
}
