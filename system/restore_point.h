// System restore points around an installation, and the COM security they need.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"

#include <objbase.h>

// The records of System Restore, as srclient.dll takes them.
#pragma pack(push, 1)
struct RestorePointInfoW {
  uint32_t eventType;
  uint32_t restorePointType;
  int64_t sequenceNumber;
  wchar_t description[256];
};
struct StateManagerStatus {
  uint32_t status;
  int64_t sequenceNumber;
};
#pragma pack(pop)

constexpr uint32_t kBeginSystemChange = 100;
constexpr uint32_t kEndSystemChange = 101;
constexpr uint32_t kApplicationInstall = 0;

using SetRestorePointFunction = BOOL(WINAPI*)(RestorePointInfoW*, StateManagerStatus*);
using InitializeSecurityFunction = HRESULT(WINAPI*)(PSECURITY_DESCRIPTOR, LONG, SOLE_AUTHENTICATION_SERVICE*, void*,
                                                    DWORD, DWORD, void*, DWORD, void*);

// The process-wide entry of SRSetRestorePointW: null until the first Begin binds it from
// the system folder's srclient.dll. A slot set beforehand is used as it is, without the
// library (tests give Windows' answers this way).
SetRestorePointFunction& RestorePointEntry();
// CoInitializeSecurity, unless a test puts another function in its place.
InitializeSecurityFunction& ComSecurityEntry();

// A restore point begun by this process. The run ends by ExitProcess, which runs no
// destructor of a local holder: the run's end calls End itself.
class RestorePoint {
public:
  RestorePoint() = default;
  ~RestorePoint() { End(); }
  RestorePoint(const RestorePoint&) = delete;
  RestorePoint& operator=(const RestorePoint&) = delete;

  // Sets COM security, then begins an application-install restore point with the first
  // 255 units of the description. False with the reason (UTF-16) in *error (when given):
  // "Crashed", "Failed to initialize COM security: ...", "System Restore is not
  // present.", "SRSetRestorePointW is not present.", "System Restore is turned off."
  // (status 1058) or "Failed, code %u: %s".
  bool Begin(const wchar_t* description, String* error);
  // Ends the begun restore point; false when none is held, the entry is missing or the
  // call fails. The number is kept only when the call raised.
  bool End();

  int64_t SequenceNumber() const { return sequenceNumber_; }

private:
  int64_t sequenceNumber_ = 0;
};

// Process-wide COM security that lets only administrators and the service accounts
// call into the process. Security that is already set (RPC_E_TOO_LATE: the first
// marshalling of the process set it) counts as set. False with the reason (UTF-16) in
// error, which is untouched on success.
bool InitializeComSecurity(String& error);
