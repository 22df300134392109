// The Authenticode check of the own file through WinVerifyTrust.
#include "installer/signature_check.h"

#include <wintrust.h>
#include <softpub.h>

#include <iterator>

#include "installer/fatal_errors.h"
#include "system/dynamic_library.h"
#include "system/file_errors.h"
#include "system/file_stream.h"
#include "system/outside_call.h"

namespace {

// Asks WinVerifyTrust about the Authenticode signature of an open file, reduces the answer to a
// small class number and ends the run for a class that does not pass. CheckOwnSignature calls
// VerifyOpenFileSignature, which takes the function pointer from CryptoApi, runs
// CallWinVerifyTrust through RunGuarded and maps the outcome with SignatureClassOfTrustResult. The
// thread's last error travels beside the class as a second result, so a caller has to read it
// before any call that could overwrite it.
struct CryptoLibraries {
  CryptoApiFunctions functions;
  DynamicLibrary crypt32{kLoadFromSystemFolder};
  DynamicLibrary advapi32{kLoadFromSystemFolder};
  DynamicLibrary wintrust{kLoadFromSystemFolder};
};

// Kept to the end of the process: the bound slot points into wintrust.dll.
CryptoLibraries* LoadCryptoLibraries() {
  auto* libraries = new CryptoLibraries;
  libraries->crypt32.Load("crypt32.dll", kLoadFromSystemFolder);
  libraries->advapi32.Load("advapi32.dll", kLoadFromSystemFolder);
  // When the load fails the slot keeps its null, which VerifyOpenFileSignature later reports as
  // kNoWinVerifyTrust.
  if (libraries->wintrust.Load("wintrust.dll", kLoadFromSystemFolder)) {
    const ProcTableRow rows[] = {
        {"WinVerifyTrust", reinterpret_cast<void**>(&libraries->functions.winVerifyTrust), true},
        {nullptr, nullptr, false},
    };
    libraries->wintrust.ResolveTable(rows);
  }
  return libraries;
}

struct TrustRow {
  LONG result;
  int signatureClass;
};

// Searched by exact value, with no match giving kOther. TRUST_E_NOSIGNATURE has no row because
// SignatureClassOfTrustResult settles it first with the help of the last error.
const TrustRow kTrustRows[] = {
    {LONG(TRUST_E_EXPLICIT_DISTRUST), SignatureClass::kDistrusted},
    {LONG(TRUST_E_BAD_DIGEST), SignatureClass::kNotTrusted},
    {LONG(TRUST_E_SUBJECT_NOT_TRUSTED), SignatureClass::kNotTrusted},
    {LONG(CERT_E_UNTRUSTEDROOT), SignatureClass::kNotTrusted},
    {LONG(CRYPT_E_SECURITY_SETTINGS), SignatureClass::kSecuritySettings},
    {LONG(TRUST_E_SUBJECT_FORM_UNKNOWN), SignatureClass::kFormUnknown},
    {LONG(CERT_E_REVOKED), SignatureClass::kRevoked},
    {LONG(CERT_E_EXPIRED), SignatureClass::kExpired},
    {LONG(TRUST_E_TIME_STAMP), SignatureClass::kTimeStamp},
    {LONG(TRUST_E_CERT_SIGNATURE), SignatureClass::kCertSignature},
    {LONG(TRUST_E_PROVIDER_UNKNOWN), SignatureClass::kProviderUnknown},
    {LONG(CERT_E_CHAINING), SignatureClass::kChaining},
};

struct TrustCall {
  LONG(WINAPI* verify)(HWND, GUID*, void*);
  HANDLE file;
  const wchar_t* path;
  LONG result;
  DWORD lastError;
};

// Has the plain void* form that RunGuarded takes, so arguments and results both travel in the
// TrustCall.
void CallWinVerifyTrust(void* context) {
  TrustCall& call = *static_cast<TrustCall*>(context);
  WINTRUST_FILE_INFO file = {};
  file.cbStruct = sizeof(file);
  file.pcwszFilePath = call.path;
  // Read through the handle: the name may have come to mean another file since it was opened.
  file.hFile = call.file;
  WINTRUST_DATA data = {};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  // No state is kept between calls, so no second call is needed to close it.
  data.dwStateAction = WTD_STATEACTION_IGNORE;
  data.dwProvFlags = WTD_REVOCATION_CHECK_CHAIN;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window says that no user is present; a null window would stand for
  // the interactive desktop.
  call.result = call.verify(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
  // Taken inside the guarded call, before the way back through RunGuarded can change it.
  call.lastError = GetLastError();
}

}  // namespace

CryptoApiFunctions& CryptoApi() {
  // Initialised on the first call; a failed load is not tried again, as later calls get the same
  // structure.
  static CryptoLibraries* libraries = LoadCryptoLibraries();
  return libraries->functions;
}

int SignatureClassOfOpenError(int fileError) {
  switch (fileError) {
    case kFileInvalidName:
    case kFileNotFound:
    case kFileNoDirectory:
    case kFileNetworkPath:
    case kFileNotReady:
    case kFileNoDrive:
      return SignatureClass::kCannotOpen;
    case kFileLocked:
    case kFileAccessDenied:
      return SignatureClass::kLockedOrDenied;
    case kFileInvalidParameter:
    case kFileIsFolder:
      return SignatureClass::kBadParameter;
    default:
      return SignatureClass::kOther;
  }
}

int SignatureClassOfTrustResult(LONG result, DWORD lastError) {
  if (result == 0) return SignatureClass::kTrusted;
  // This result alone does not prove a missing signature. With the same code as last error the
  // class is 1 (kNotSigned); with another last error it is 6 (kOther), which SignatureClassPasses
  // treats differently.
  if (result == LONG(TRUST_E_NOSIGNATURE))
    return lastError == DWORD(TRUST_E_NOSIGNATURE) ? SignatureClass::kNotSigned : SignatureClass::kOther;
  for (const TrustRow& row : kTrustRows) {
    if (row.result == result) return row.signatureClass;
  }
  return SignatureClass::kOther;
}

bool SignatureClassPasses(int signatureClass, DWORD lastError) {
  using namespace SignatureClass;
  switch (signatureClass) {
    case kTrusted:
    case kSecuritySettings:
    case kNoWinVerifyTrust:
    case kOther:
    case kCannotOpen:
    case kLockedOrDenied:
    case kFormUnknown:
    case kRevoked:
    case kExpired:
    case kCertSignature:
    case kChaining:
      return true;
    default:
      // Reached by classes 1, 2, 3, 12, 14, 15 and 16, and by a class added later without a case
      // of its own. Class 3 with last error CERT_E_CHAINING passes; with CERT_E_UNTRUSTEDROOT it
      // does not.
      return lastError == DWORD(CERT_E_CHAINING);
  }
}

int VerifyFileSignature(const String& pathW) {
  FileStream file;
  int error = file.OpenW(pathW.TextW(), kOpenReadShared);
  if (error != kFileOk) return SignatureClassOfOpenError(error);
  // The handle belongs to the local stream, which therefore has to live until the check returns.
  return VerifyOpenFileSignature(file.Handle(), pathW);
}

int VerifyOpenFileSignature(HANDLE file, const String& pathW) {
  TrustCall call = {CryptoApi().winVerifyTrust, file, pathW.TextW(), 0, 0};
  if (call.verify == nullptr) {
    SetLastError(kNoWinVerifyTrustError);
    return SignatureClass::kNoWinVerifyTrust;
  }
  // Must be tested before the result is read: after a crash call.result may still be its initial
  // 0, which would map to kTrusted.
  if (!RunGuarded(CallWinVerifyTrust, &call)) return SignatureClass::kCrashed;
  int signatureClass = SignatureClassOfTrustResult(call.result, call.lastError);
  // Put back last, so that nothing done since the call hides WinVerifyTrust's own error from the
  // caller.
  SetLastError(call.lastError);
  return signatureClass;
}

void CheckOwnSignature(HANDLE file, const String& pathW) {
  int signatureClass = VerifyOpenFileSignature(file, pathW);
  DWORD lastError = GetLastError();
  if (SignatureClassPasses(signatureClass, lastError)) return;
  SetLastError(lastError);
  // The class is added to the base code, so an unsigned file (class 1) ends as 1001. The last
  // error is restored just before, for the system error reported with it.
  FatalInstallerError(FatalCode::kSignatureCheckBase + signatureClass, true);
}
