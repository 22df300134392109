// Privileges of the process token and whether the process runs elevated.
#include "system/security.h"

bool EnablePrivilege(const char* name, bool enable, HANDLE process) {
  TokenHandle token;
  if (!token.Open(process, TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY)) return false;
  return Advapi::AdjustPrivilege(token.Get(), name, enable);
}

bool IsProcessElevated(HANDLE process, bool defaultAnswer) {
  TokenHandle token;
  if (!token.Open(process, TOKEN_QUERY)) return defaultAnswer;
  DWORD elevated = 0;
  DWORD returned = 0;
  // Windows before Vista does not know the class and answers FALSE.
  if (!Advapi::GetTokenInformation(token.Get(), TokenElevation, &elevated, sizeof elevated, &returned) ||
      returned != sizeof elevated)
    return defaultAnswer;
  return elevated != 0;
}
