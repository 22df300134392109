// The installer's fatal path: the corrupt-payload error with its codes, the texts of the
// installation path's fatal ends, and the handlers that show them and end the run.
#pragma once
#include <cstdint>

#include "core/platform.h"
#include "core/string_buffer.h"

// Codes of FatalInstallerError: what a corrupt or unreadable payload showed.
namespace FatalCode {
constexpr int kNegativeWriteSize = 5;        // a file is to be written with a negative size
constexpr int kSectionWithoutRawData = 9;    // the ".setup" section's PointerToRawData is 0
constexpr int kSectionSeekFailed = 10;       // the file position cannot be set to the section
constexpr int kPageWaitTooLong = 19;         // the page wait of the settings exceeds 9999
constexpr int kBadHeaderMagic = 20;          // the payload header does not begin with its magic
constexpr int kBadSettingsSize = 22;         // the settings size is not in 1 to 0x31FFFFF
constexpr int kBadLicenceCount = 24;         // negative or above 20
constexpr int kSettingsCrcMismatch = 25;     // the decompressed settings' CRC-32 differs
constexpr int kBadReadmeCount = 26;          // negative or above 20
constexpr int kNegativeFileCount = 27;       // the header's file count
constexpr int kBadHeaderFileSize = 28;       // negative or above 0x40000000
constexpr int kNegativeDataSize = 29;        // the header's data size
constexpr int kBadLanguageCount = 30;        // 0 or above 200
constexpr int kBadTextCount = 31;            // not in 1 to 10000
constexpr int kBadSettingsEnd = 32;          // the settings do not end with their end mark
constexpr int kFileHeadUnreadable = 35;      // everything before the section's raw data
constexpr int kBadAssociationCount = 36;     // negative or above 1000
constexpr int kBadUninstallValueCount = 37;  // negative or above 1000
constexpr int kTooManyDeletionRules = 38;    // a rule follows when 1000 are held
constexpr int kBadBitmapSize = 39;           // negative or above 100
constexpr int kFileHeadCrcMismatch = 40;     // integrity mode 1
constexpr int kTooManyAutoCloseRecords = 41;
constexpr int kUninstallerTailUnreadable = 42;  // the bytes behind the section
constexpr int kBadPeHeaderOffset = 43;       // unreadable, or not in 0x40 to 0x1000
constexpr int kBadSectionCount = 44;         // unreadable, or not in 4 to 99
constexpr int kNegativePayloadSize = 45;
constexpr int kDataSizeMismatch = 46;        // the data found is not the header's data size
constexpr int kSettingsDoNotDecompress = 47;
constexpr int kBadShortcutCount = 48;        // negative or above 1000
constexpr int kDataCrcMismatch = 55;
constexpr int kChunkDoesNotDecompress = 60;
constexpr int kBadChunkSize = 61;            // 0 or negative
constexpr int kChunkCrcMismatch = 62;
constexpr int kChunkPastData = 63;           // a chunk is larger than the data left
constexpr int kBadDeletionDate = 65;         // a conditional-deletion rule's date
constexpr int kEmptyFileName = 70;
constexpr int kNegativeRecordFileSize = 71;
constexpr int kRecordFileTooLarge = 72;      // above 0x40000000
constexpr int kAppletWithoutName = 78;
constexpr int kAppletWithoutClassId = 79;
constexpr int kDataAfterLastFile = 80;
constexpr int kRecordBytesAfterLastFile = 83;
constexpr int kBadFirewallRecord = 90;       // not four fields
constexpr int kFileCrcMismatch = 100;
constexpr int kUnknownRecordKind = 110;
constexpr int kBadUninstallValueType = 200;  // not 1, 2 or 4
constexpr int kSignatureCheckBase = 1000;    // integrity mode 2: + the failure class
}  // namespace FatalCode

// Texts of the core fatal path on the installation path (8-bit, ANSI code page).
// printf arguments: the path, the file error code and its text.
extern const char kCannotOpenSelfFormat[];
extern const char kNoInstallationDataText[];
// The product name, the payload's version text, the product name.
extern const char kVersionMismatchFormat[];
// The size and the position.
extern const char kArchiveReadFailedFormat[];
extern const char kWow64RedirectionFailedText[];
// Used when the text table has no message 13; its "%d" takes the code.
extern const wchar_t kCorruptInstallerText[];

// The UTF-16 text of FatalInstallerError: template (message 13, or the built-in text when
// that is empty) through FormatMessageText with the code for its first "%d". With
// withSystemError and a non-zero error,
// "\r\nSystem error, code <number>: <text>" follows.
String FatalInstallerErrorText(int code, const String& messageTemplate, bool withSystemError, DWORD systemError);

// The payload cannot be trusted: adds the text to FailureText and ends the run through the
// wide core fatal path (shown unless silent, exit code 1).
[[noreturn]] void FatalInstallerError(int code, bool withSystemError);

// The handlers of the core fatal path: unless silent, the text in an error box; then
// ExitInstaller with 1. The 8-bit text is in the ANSI code page, as every 8-bit text
// of this program.
void FatalErrorExit(const char* text);
void FatalErrorExitW(const wchar_t* text);

// Ends the run because this build lacks the named piece (fatal path, exit code 1).
[[noreturn]] void EndForMissingPart(const wchar_t* what);
// The text of it.
String MissingPartText(const wchar_t* what);

// Refusals of the start-up checks: the text in the error box unless automatic (with H 0x8
// also when automatic; never when silent), then ExitInstaller with 1.
[[noreturn]] void EndWithRefusal(const String& textW);
