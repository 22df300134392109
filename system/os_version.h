// The cached Windows version record, its predicates, the OS family mask and the OS code.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// OS family bits of GetOsFamily; the settings' OS filter tests them.
enum OsFamilyBit : uint32_t {
  kOsFamilyOther = 0x1,
  kOsFamilyWin32s = 0x2,
  kOsFamily95 = 0x4,
  kOsFamily98 = 0x8,
  kOsFamilyMe = 0x10,
  kOsFamilyNt3 = 0x20,
  kOsFamilyNt4 = 0x40,
  kOsFamily2000 = 0x80,
  kOsFamilyXp = 0x100,
  kOsFamily2003 = 0x200,
  kOsFamilyVista = 0x400,
  kOsFamily2008 = 0x800,
  kOsFamily7 = 0x1000,
  kOsFamily8 = 0x2000,
  kOsFamily2012 = 0x4000,
  kOsFamily10 = 0x8000,
  kOsFamily2016 = 0x10000,
  kOsFamily2019 = 0x20000,
  kOsFamilyWine = 0x40000,
  kOsFamily11 = 0x80000,
};

// Forms of the OS name.
constexpr int kOsNameNoServicePack = 0x1;
constexpr int kOsNameShort = 0x2;
constexpr int kOsNameNoPrefix = 0x4;  // implies short

// Everything the predicates, the family mask, the OS code and the OS names read: all of
// them are pure functions of this record, so any Windows can be described by hand.
struct OsVersionInfo {
  OSVERSIONINFOEXW version = {};        // dwOSVersionInfoSize 284
  DWORD productEdition = 0;             // GetProductInfo, Vista and later; 0 when unknown
  SYSTEM_INFO nativeSystem = {};        // GetNativeSystemInfo, when bound
  bool is64BitWindows = false;          // native processor architecture IA64 or AMD64
  String wineVersion;                   // 8-bit; empty when not under Wine
  // GetSystemMetrics answers that the long OS names and the OS code read.
  int serverR2 = 0, mediaCenter = 0, starter = 0, tabletPc = 0;
  String releaseId;                     // UTF-16 "ReleaseId" of Windows 10 and later; may be empty

  DWORD Major() const { return version.dwMajorVersion; }
  DWORD Minor() const { return version.dwMinorVersion; }
  DWORD Build() const { return version.dwBuildNumber; }
  DWORD Platform() const { return version.dwPlatformId; }
  bool IsNt() const { return Platform() == VER_PLATFORM_WIN32_NT; }
  bool IsNtVersion(DWORD major, DWORD minor) const { return IsNt() && Major() == major && Minor() == minor; }
  bool IsServer() const;
  bool IsWorkstation() const;
  bool IsUnderWine() const { return wineVersion.Length() > 0; }
  // The value of "%OS%": 0 for anything but the NT versions it names.
  int OsCode() const;
};

// Fills a record from the running Windows (what GetOsVersionInfo caches).
void ReadOsVersionInfo(OsVersionInfo& info);
// The process-wide record, read on first use.
const OsVersionInfo& GetOsVersionInfo();

uint32_t GetOsFamily(const OsVersionInfo& info);
// GetOsFamily plus kOsFamilyWine under Wine.
uint32_t GetOsFamilyMask(const OsVersionInfo& info);
uint32_t GetOsFamily();
uint32_t GetOsFamilyMask();

// Predicates of a record, and of the running Windows.
bool IsWindows7OrLater(const OsVersionInfo& info);
bool IsWindows10OrLater(const OsVersionInfo& info);
bool IsVistaOrLater(const OsVersionInfo& info);
bool IsXp64OrLater(const OsVersionInfo& info);  // NT 5.2 workstation or any later NT
bool IsWindows7Workstation(const OsVersionInfo& info);
bool IsWindows9x(const OsVersionInfo& info);
bool IsWindows95Or98(const OsVersionInfo& info);
bool IsWindowsNT(const OsVersionInfo& info);
bool Is64BitWindows();
bool IsWindows7OrLater();
bool IsWindows10OrLater();
bool IsVistaOrLater();
bool IsXp64OrLater();
bool IsWindows7Workstation();
bool IsWindows9x();
bool IsWindows95Or98();
bool IsWindowsNT();
// "64" on 64-bit Windows, else "32".
const char* GetBitsText();
// The Wine version text, or null when not under Wine.
const char* GetWineVersion();

// The OS name in UTF-16 for the form bits above.
String OsNameW(const OsVersionInfo& info, int form);
String GetOsNameW(int form);
// GetOsNameW in the ANSI code page, "?" for what it lacks.
String GetOsNameA(int form);
// The text GetProductInfo's edition stands for, with its leading blank; "" when unknown.
const char* ProductEditionText(DWORD edition);
