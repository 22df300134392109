// FileRecord parsing from a record's bytes.
#include "installer/file_record.h"

#include <cstring>

#include "core/arithmetic.h"
#include "core/crc32.h"
#include "installer/payload_cursor.h"
#include "system/file_names.h"
#include "system/paths.h"

bool IsKnownFileKind(uint32_t kind) { return kind == 0 || kind == 1 || (kind >= 4 && kind <= 12); }

bool IsContainedRecordNameW(const String& nameW) { return IsPlainRelativePathW(nameW, kNamesSlashSeparates); }

bool RecordStaysInItsFolder(const FileRecord& record) {
  const String& destination = record.destination;
  // A destination without '\' is the name the file takes instead of its own.
  if (destination.LengthW() > 0 && !destination.ContainsCharW(L'\\')) return IsContainedRecordNameW(destination);
  String nameW;
  if (!NarrowPathToWide(record.name, nameW, 0) || !IsContainedRecordNameW(nameW)) return false;
  return HasPlainNamesW(destination, true);
}

namespace {

// A record that runs short is a corrupt payload; its CRC code names it.
constexpr int kCorruptRecord = 100;

// The fields before the data, from the record's first bytes, behind which the record holds
// behind bytes more; on success data is where the data starts.
int ParseRecordFields(const String& record, int64_t behind, uint32_t dataSize, FileRecord& out, int64_t& data) {
  constexpr int kNameLeavesFolder = 70;
  PayloadCursor cursor(record.Data(), record.Length());
  cursor.ReadStringA(out.name);
  if (cursor.Overrun()) return kCorruptRecord;
  if (out.name.Length() == 0) return kNameLeavesFolder;
  out.kind = cursor.ReadInt32();
  out.flags = cursor.ReadInt32();
  out.attributes = cursor.ReadInt32();
  if (cursor.Overrun()) return kCorruptRecord;
  if (!IsKnownFileKind(out.kind)) return 110;
  out.time = cursor.ReadDateTime();
  cursor.ReadStringA(out.version);
  out.shortcutIcon.SetEmpty();
  if (out.flags & 3) cursor.ReadStringW(out.shortcutIcon);
  cursor.ReadStringA(out.arguments);
  cursor.ReadStringW(out.destination);
  cursor.ReadStringA(out.startIn);
  out.msiOption = out.kind == kFileKindMsi ? cursor.ReadInt32() : 0;
  if (cursor.Overrun() || cursor.Remaining() + behind < int64_t{dataSize} + 4) return kCorruptRecord;
  if (!RecordStaysInItsFolder(out)) return kNameLeavesFolder;
  data = cursor.Position();
  out.crc = behind == 0 ? LoadU32LE(cursor.Here() + dataSize) : 0;
  return 0;
}

}  // namespace

int ParseFileRecord(const String& record, uint32_t dataSize, FileRecord& out) {
  int64_t data = 0;
  int code = ParseRecordFields(record, 0, dataSize, out, data);
  if (code != 0) return code;
  out.data.SetEmpty();
  if (dataSize > 0) memcpy(out.data.GrowBy(static_cast<int>(dataSize)), record.Data() + data, dataSize);
  return Crc32OfString(out.data) == out.crc ? 0 : 100;
}

int ParseFileRecordTaking(String& record, uint32_t dataSize, FileRecord& out) {
  int64_t data = 0;
  int code = ParseRecordFields(record, 0, dataSize, out, data);
  if (code != 0) {
    record.Free();
    return code;
  }
  // The data keeps the record's block: the fields before it move out of the way, rather
  // than the data moving to a block of its own.
  out.data.Take(record);
  out.data.KeepRangeA(static_cast<int>(data), static_cast<int>(dataSize));
  return Crc32OfString(out.data) == out.crc ? 0 : 100;
}

int RecordHeadLength(int64_t recordLength, uint32_t dataSize, int32_t& headLength) {
  int64_t head = recordLength - dataSize - 4;
  if (head < 0 || head > kMaxRecordHead) return kCorruptRecord;
  headLength = static_cast<int32_t>(head);
  return 0;
}

int ParseFileRecordHead(const String& head, uint32_t dataSize, FileRecord& out, int32_t& dataAt) {
  int64_t data = 0;
  int code = ParseRecordFields(head, int64_t{dataSize} + 4, dataSize, out, data);
  out.data.SetEmpty();
  dataAt = static_cast<int32_t>(data);
  return code;
}
