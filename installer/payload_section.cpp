// Section search, payload header, settings restore and the file-head check.
#include "installer/payload_section.h"

#include <cstring>

#include "core/blowfish.h"
#include "core/crc32.h"
#include "core/numbers.h"
#include "core/platform.h"
#include "installer/fatal_errors.h"
#include "installer/payload_cursor.h"
#include "installer/xz.h"
#include "system/dynamic_library.h"
#include "system/file_errors.h"
#include "system/file_stream.h"
#include "system/program_path.h"

namespace {

// Takes the running program's own file from its first opening to the restored settings.
// OpenOwnPayload opens and holds the file, finds the section through the PE headers and points at
// the bytes Windows mapped. ReadPayloadHeader must then succeed, because RestoreSettings relies on
// the offsets, size and key it fills in. The head check reads the file itself instead of the
// mapped image. Steps hand back a code: zero goes on, a positive one ends the run in
// EndOnPayloadFailure, and a negative one is left to the caller.
constexpr int64_t kHeaderFixedBytes = 32;  // the eight words between the version and the sizes
constexpr uint32_t kMaxSettingsSize = 0x31FFFFF;
constexpr uint32_t kMaxFileSize = 0x40000000;
constexpr uint32_t kSectionEntryBytes = 40;

bool ReadAt(InputStream& file, int64_t position, void* out, int32_t n) {
  // The range test comes before the cast, since SeekAbsolute is given a signed 32-bit position.
  return position >= 0 && position <= 0x7FFFFFFF && file.SeekAbsolute(static_cast<int32_t>(position)) &&
         file.Read(out, n);
}

using ReOpenFileFunction = HANDLE(WINAPI*)(HANDLE, DWORD, DWORD, DWORD);

// A stream opened for reading only shares writing as well (the file layer widens it), and a
// rename or a write by another program must stay impossible for the whole run. ReOpenFile
// opens the very file of the stream again, without a second look-up of the name; its handle
// shares reading only. It fails while another program holds the file open for writing.
int HoldAgainstChange(FileStream& file, KernelHandle& guard) {
  void* entry = nullptr;
  if (!GetProcFromModule(GetKernel32Handle(), "ReOpenFile", &entry)) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FileErrorFromOpenError(ERROR_CALL_NOT_IMPLEMENTED, file.Path(), false);
  }
  HANDLE handle = reinterpret_cast<ReOpenFileFunction>(entry)(file.Handle(), GENERIC_READ, FILE_SHARE_READ, 0);
  if (handle == INVALID_HANDLE_VALUE) return FileErrorFromOpenError(GetLastError(), file.Path(), false);
  // The guard lives in OwnPayload beside the stream, so the sharing limit lasts beyond this call.
  guard.Reset(handle);
  return kFileOk;
}

}  // namespace

int FindSetupSection(InputStream& file, SetupSection& out) {
  uint8_t word[4];
  if (!ReadAt(file, 0x3C, word, 2)) return 43;
  uint32_t pe = LoadU16LE(word);
  // Only the low 16 bits of the PE offset were read; the lower bound keeps the PE header behind
  // the 0x40-byte DOS header.
  if (pe < 0x40 || pe > 0x1000) return 43;
  if (!ReadAt(file, pe + 6, word, 2)) return 44;
  uint32_t count = LoadU16LE(word);
  if (count < 4 || count > 99) return 44;
  if (!ReadAt(file, pe + 20, word, 2)) return kPayloadMissing;
  // The section table follows the 4-byte signature, the 20-byte file header and the optional
  // header, whose size was just read. A PE offset of 0x80 and a size of 0xF0 give 0x188.
  uint32_t table = pe + 24 + LoadU16LE(word);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[kSectionEntryBytes];
    if (!ReadAt(file, table + int64_t{i} * kSectionEntryBytes, entry, kSectionEntryBytes)) return kPayloadMissing;
    // The ninth byte ends a name that fills all eight bytes, which PE stores without a NUL.
    char name[9] = {};
    memcpy(name, entry, 8);
    if (strcmp(name, ".setup") != 0) continue;
    SetupSection found;
    found.peOffset = pe;
    found.sectionCount = count;
    found.sectionIndex = i;
    found.sectionTable = table;
    found.virtualSize = LoadU32LE(entry + 8);
    found.virtualAddress = LoadU32LE(entry + 12);
    found.sizeOfRawData = LoadU32LE(entry + 16);
    found.pointerToRawData = LoadU32LE(entry + 20);
    if (found.pointerToRawData == 0) return 9;
    if (found.pointerToRawData > 0x7FFFFFFF || !file.SeekAbsolute(static_cast<int32_t>(found.pointerToRawData)))
      return 10;
    // Assigned last, so a failed search leaves the caller's record untouched.
    out = found;
    return kPayloadOk;
  }
  return kPayloadMissing;
}

OwnPayload::OwnPayload() : file(new FileStream) {}

OwnPayload::~OwnPayload() { delete file; }

int OpenOwnFile(OwnPayload& out) {
  if (!GetProgramPathW(out.path)) return 10;
  out.openError = out.file->OpenW(out.path.TextW(), kOpenReadShared);
  if (out.openError == kFileOk) out.openError = HoldAgainstChange(*out.file, out.readOnlySharing);
  if (out.openError == kFileOk) return kPayloadOk;
  // Also undoes an opening that succeeded when the hold then failed, so the stream is not left
  // open without its guard.
  out.file->Close();
  return kPayloadCannotOpenSelf;
}

int OpenOwnPayload(OwnPayload& out) {
  int result = OpenOwnFile(out);
  if (result != kPayloadOk) return result;
  result = FindSetupSection(*out.file, out.section);
  if (result != kPayloadOk) return result;
  out.fileSize = out.file->GetSize64();
  // The module handle of the program is its image base, and the section's virtual address counts
  // from there.
  out.mapped = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr)) + out.section.virtualAddress;
  out.held = out.section.virtualSize != 0 ? out.section.virtualSize : out.section.sizeOfRawData;
  return kPayloadOk;
}

PayloadHeader::~PayloadHeader() {
  // SecureZeroMemory is used because a plain memset just before destruction may be optimized away.
  SecureZeroMemory(key, sizeof(key));
  SecureZeroMemory(&settingsCrc, sizeof(settingsCrc));
}

int ReadPayloadHeader(const void* section, int64_t held, PayloadHeader& out) {
  PayloadCursor cursor(section, held);
  if (cursor.ReadInt32() != kPayloadMagic || cursor.Overrun()) return 20;
  cursor.ReadStringA(out.version);
  // This one test covers the eight words read below, 32 bytes in all, so they need no overrun
  // checks of their own.
  if (cursor.Overrun() || cursor.Remaining() < kHeaderFixedBytes) return 20;
  if (CompareVersionsA(out.version.TextA(), kPayloadVersion) != 0) return kPayloadVersionMismatch;
  out.productFlags2 = cursor.ReadInt32();
  out.settingsSize = cursor.ReadInt32();
  if (out.settingsSize < 1 || out.settingsSize > kMaxSettingsSize) return 22;
  out.settingsCrc = cursor.ReadInt32();
  out.fileHeadCrc = cursor.ReadInt32();
  out.payloadSize = static_cast<int32_t>(cursor.ReadInt32());
  if (out.payloadSize < 0) return 45;
  out.fileCount = static_cast<int32_t>(cursor.ReadInt32());
  if (out.fileCount < 0) return 27;
  out.dataSize = static_cast<int32_t>(cursor.ReadInt32());
  if (out.dataSize < 0) return 29;
  out.dataCrc = cursor.ReadInt32();
  // Checked before the loop because reads past the end give zeros, which would enter the list as
  // file sizes. The product is made in 64 bits, as four times a large count overflows 32.
  if (int64_t{4} * out.fileCount > cursor.Remaining()) return 28;
  out.fileSizes.Clear();
  for (int32_t i = 0; i < out.fileCount; ++i) {
    uint32_t size = cursor.ReadInt32();
    if (size > kMaxFileSize) return 28;
    out.fileSizes.Add(size);
  }
  if (out.productFlags2 & kFlags2Blowfish) {
    if (cursor.Remaining() < 8) return 22;
    memcpy(out.key, cursor.Here(), 8);
    cursor.Skip(8);
  }
  out.settingsOffset = cursor.Position();
  // This check keeps the read in RestoreSettings inside the held bytes.
  if (int64_t{out.settingsSize} > cursor.Remaining()) return 22;
  out.dataOffset = out.settingsOffset + out.settingsSize;
  return kPayloadOk;
}

void UnscrambleSettings(String& bytes, uint32_t word) {
  uint8_t* p = reinterpret_cast<uint8_t*>(bytes.Data());
  int n = bytes.Length();
  int whole = n / 4 * 4;
  for (int i = 0; i < whole; i += 4) StoreLe32(p + i, LoadU32LE(p + i) ^ word);
  // For 10 bytes, whole is 8, and bytes 8 and 9 take the word's lowest and second-lowest byte.
  for (int i = whole; i < n; ++i) p[i] ^= static_cast<uint8_t>(word >> (8 * (i - whole)));
}

void DecipherPayloadBytes(String& bytes, const uint8_t key[8]) {
  uint32_t words[2] = {LoadU32LE(key), LoadU32LE(key + 4)};
  Blowfish cipher;
  cipher.SetKey(words, 64);
  cipher.DecryptString(bytes, bytes);
  // The words are a second copy of the key, so they are wiped here and not left on the stack.
  SecureZeroMemory(words, sizeof(words));
}

int RestoreSettings(const void* section, const PayloadHeader& header, String& out) {
  out.SetEmpty();
  const uint8_t* stored = static_cast<const uint8_t*>(section) + header.settingsOffset;
  // The size fits an int because ReadPayloadHeader caps it at 0x31FFFFF.
  out.AssignBytes(stored, static_cast<int>(header.settingsSize));
  if (header.productFlags2 & kFlags2Blowfish) {
    DecipherPayloadBytes(out, header.key);
  } else {
    UnscrambleSettings(out, header.settingsCrc);
  }
  return XzDecompressString(out) ? kPayloadOk : 47;
}

int ReadFileHead(InputStream& file, const SetupSection& section, String& head) {
  head.SetEmpty();
  int32_t length = static_cast<int32_t>(section.pointerToRawData);
  // The size test stands first, so the length cast above is not used when the raw offset exceeds
  // 31 bits.
  if (section.pointerToRawData > 0x7FFFFFFF || !file.SeekAbsolute(0) || !file.ReadAppend(head, length)) return 35;
  return kPayloadOk;
}

int CheckFileHeadCrc(const String& head, uint32_t peOffset, uint32_t expected) {
  // CheckSum starts 64 bytes into the optional header: 24 + 64 + 4 = 92. With a PE offset of 0x80,
  // the CRC starts at byte 220.
  int64_t from = int64_t{peOffset} + 92;
  if (from > head.Length()) return 35;
  uint32_t crc = Crc32(head.Data() + from, static_cast<int32_t>(head.Length() - from));
  return crc == expected ? kPayloadOk : 40;
}

void EndOnPayloadFailure(int code) {
  if (code > 0) FatalInstallerError(code, false);
}
