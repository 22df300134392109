// The ".setup" section of the own file: its search, the payload header, the settings restore and the file-head check.
#pragma once
#include <cstdint>

#include "core/handle.h"
#include "core/pod_vector.h"
#include "core/stream.h"
#include "core/string_buffer.h"

constexpr uint32_t kPayloadMagic = 0xA4F23DE5;
constexpr const char* kPayloadVersion = "43.0";
constexpr uint32_t kFlags2Blowfish = 0x1000;
constexpr uint32_t kFlags2UninstallerWithoutSection = 0x20;
constexpr uint32_t kFlagsXzChunks = 0x20;

// Results of the payload steps besides 0 (success) and the positive fatal codes.
constexpr int kPayloadOk = 0;
constexpr int kPayloadMissing = -1;          // no ".setup" section: the missing-payload text
constexpr int kPayloadVersionMismatch = -2;  // the version-mismatch text, with the header's version
constexpr int kPayloadReadFailed = -3;       // the archive-data read failure text
constexpr int kPayloadCannotOpenSelf = -4;   // the own file did not open: OwnPayload's path and error

// Where the section lies, in the file and in the image.
struct SetupSection {
  uint32_t peOffset = 0;
  uint32_t sectionCount = 0;
  uint32_t sectionIndex = 0;
  uint32_t sectionTable = 0;  // file offset of the first section entry
  uint32_t virtualSize = 0;
  uint32_t virtualAddress = 0;
  uint32_t sizeOfRawData = 0;
  uint32_t pointerToRawData = 0;
};

// 43, 44, 9, 10 or kPayloadMissing; out is complete only on success. The name compares
// with exact case.
int FindSetupSection(InputStream& file, SetupSection& out);

class FileStream;

// The running program's file, open for reading, and its section where Windows mapped it:
// held bytes from mapped on (the section's virtual size, else its raw size). Every later
// read of the own file (the head, data in the file, the uninstaller's copy, the signature)
// goes through this handle, never through the name, which others can make mean another
// file while the run lasts. The file's second handle shares reading only, so while the
// payload is open nobody can write, rename or delete the file.
struct OwnPayload {
  OwnPayload();
  OwnPayload(const OwnPayload&) = delete;
  OwnPayload& operator=(const OwnPayload&) = delete;
  ~OwnPayload();

  FileStream* file = nullptr;
  KernelHandle readOnlySharing;
  String path;        // the own file's
  int openError = 0;  // the file error code when it did not open
  SetupSection section;
  const uint8_t* mapped = nullptr;
  int64_t held = 0;
  int64_t fileSize = 0;
};

// The first steps of a run: the own file opened and held against change
// (kPayloadCannotOpenSelf when either cannot be, as when another program holds it open for
// writing; 10 when its path is unknown), the section found
// (FindSetupSection's results) and the mapped bytes located.
int OpenOwnPayload(OwnPayload& out);
// Its first step alone: the own file opened and held (kFileOk or kPayloadCannotOpenSelf, 10).
int OpenOwnFile(OwnPayload& out);

struct PayloadHeader {
  PayloadHeader() = default;
  PayloadHeader(const PayloadHeader&) = delete;
  PayloadHeader& operator=(const PayloadHeader&) = delete;
  // The key bytes and the scrambling word are per-payload secrets.
  ~PayloadHeader();

  String version;
  uint32_t productFlags2 = 0;
  uint32_t settingsSize = 0;
  uint32_t settingsCrc = 0;  // also the scrambling word
  uint32_t fileHeadCrc = 0;
  int32_t payloadSize = 0;
  int32_t fileCount = 0;
  int32_t dataSize = 0;
  uint32_t dataCrc = 0;
  PodVector<uint32_t> fileSizes;  // FileSizeList
  uint8_t key[8] = {};
  int64_t settingsOffset = 0;  // from the section start
  int64_t dataOffset = 0;      // the first byte after the settings block
};

// Reads and checks the header at the start of the held section bytes: 20, 22, 27, 28, 29,
// 45, or kPayloadVersionMismatch (out.version then holds the payload's text). Every count
// and offset is checked against held in 64 bits: a header or settings block that runs past
// the held bytes fails (20 for the fixed fields, 28 for the file sizes, 22 for the settings).
int ReadPayloadHeader(const void* section, int64_t held, PayloadHeader& out);

// XOR with the word: whole little-endian words, then a 1-3 byte tail with the word's
// low bytes in order.
void UnscrambleSettings(String& bytes, uint32_t word);
// The Blowfish envelope of the settings and the chunks, keyed by the header's 8 bytes. Bytes
// of a wrong shape stay as stored and a trailer outside its window empties them: the
// decompression or the record checks that follow refuse the result.
void DecipherPayloadBytes(String& bytes, const uint8_t key[8]);

// The stored settings (at the header's settings offset) unscrambled or deciphered and
// decompressed into out: 0 or 47. The CRC comparison is the settings reader's.
int RestoreSettings(const void* section, const PayloadHeader& header, String& out);

// Every byte of the own file before the section's raw data: 0 or 35.
int ReadFileHead(InputStream& file, const SetupSection& section, String& head);

// Integrity mode 1: the CRC-32 of the head from PE offset + 92 (behind the optional
// header's CheckSum) to its end; 0 or 40 (35 when the head is too short for that).
int CheckFileHeadCrc(const String& head, uint32_t peOffset, uint32_t expected);

// Ends the run through the installer's fatal path for a positive fatal code; other results
// return (the texts of the negative ones belong to the caller).
void EndOnPayloadFailure(int code);
