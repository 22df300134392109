// The Authenticode check of the own file: WinVerifyTrust's answer as a failure class, the
// classes that let the run go on, and the crypto libraries it is bound from.
#pragma once
#include "core/platform.h"
#include "core/string_buffer.h"

// Failure classes of VerifyFileSignature.
namespace SignatureClass {
constexpr int kTrusted = 0;
constexpr int kNotSigned = 1;
constexpr int kDistrusted = 2;
constexpr int kNotTrusted = 3;          // bad digest, subject not trusted, untrusted root
constexpr int kSecuritySettings = 4;
constexpr int kNoWinVerifyTrust = 5;    // last error 632
constexpr int kOther = 6;
constexpr int kCannotOpen = 7;
constexpr int kLockedOrDenied = 8;
constexpr int kFormUnknown = 9;
constexpr int kRevoked = 10;
constexpr int kExpired = 11;
constexpr int kTimeStamp = 12;
constexpr int kCertSignature = 13;
constexpr int kBadParameter = 14;       // also a path that names a folder
constexpr int kCrashed = 15;
constexpr int kProviderUnknown = 16;
constexpr int kChaining = 17;
}  // namespace SignatureClass

// The Windows error WinVerifyTrust's absence leaves.
constexpr DWORD kNoWinVerifyTrustError = 632;

// The functions the check calls; a slot is null until bound, and stays null where the
// system lacks it.
struct CryptoApiFunctions {
  LONG(WINAPI* winVerifyTrust)(HWND, GUID*, void*) = nullptr;
};
// crypt32.dll, advapi32.dll and wintrust.dll from the system folder, loaded once on first
// use and kept to the end of the process; only WinVerifyTrust is bound.
CryptoApiFunctions& CryptoApi();

// The class of a file that did not open for reading (a file error code of the file layer).
int SignatureClassOfOpenError(int fileError);
// The class of WinVerifyTrust's result; lastError is the last error it left (an absent
// signature is told apart by both saying so).
int SignatureClassOfTrustResult(LONG result, DWORD lastError);
// Classes 0, 4 to 11, 13 and 17 pass; any other passes when the last error then is
// CERT_E_CHAINING.
bool SignatureClassPasses(int signatureClass, DWORD lastError);

// The open file checked by WinVerifyTrust through its handle, with no user interface,
// revocation checks of the whole chain and no state kept; the path only names it. Gives the
// class; the last error is WinVerifyTrust's (632 without it).
int VerifyOpenFileSignature(HANDLE file, const String& pathW);
// The path's file opened for reading (read sharing), its open failures told apart, then
// VerifyOpenFileSignature on that handle.
int VerifyFileSignature(const String& pathW);

// Integrity mode 2 of the run on the own file as the run holds it open: a class that does
// not pass ends the run as a corrupt payload with 1000 + the class and the system error.
void CheckOwnSignature(HANDLE file, const String& pathW);
