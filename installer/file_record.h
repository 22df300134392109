// FileRecord: one installed item of the payload's data, framed out of the chunk stream.
#pragma once
#include <cstdint>

#include "core/collection.h"
#include "core/date_time.h"
#include "core/string_buffer.h"

constexpr uint32_t kFileKindMsi = 11;

struct FileRecord {
  String name;  // narrow path form
  uint32_t kind = 0;
  uint32_t flags = 0;
  uint32_t attributes = 0;
  DateTime time;
  String version;
  String shortcutIcon;  // UTF-16; only with flags bit 0 or 1
  String arguments;
  String destination;   // UTF-16
  String startIn;       // narrow path form
  uint32_t msiOption = 0;  // kind 11 only
  String data;
  uint32_t crc = 0;
};

VQ_ELEMENT_TYPE_NAME(FileRecord, "struct FileRecord")

// True for the destination classes 0, 1 and 4 to 12.
bool IsKnownFileKind(uint32_t kind);

// A record's name (UTF-16) that stays inside the folder it is joined to: a relative path of
// the plain names of file_names.h, '/' separating as '\' does.
bool IsContainedRecordNameW(const String& nameW);
// The name the record's file takes (a destination without '\' renames it) is contained,
// and every name of a destination is plain, a relative one never climbing above its folder.
bool RecordStaysInItsFolder(const FileRecord& record);

// Parses one record's R bytes whose data is dataSize bytes long (from the header's file
// sizes): 0, 70 (an empty name, or a name or destination that RecordStaysInItsFolder
// refuses), 110 (unknown kind), 100 (data CRC differs, or the record's fields or data run
// past its bytes). out is complete only on success.
int ParseFileRecord(const String& record, uint32_t dataSize, FileRecord& out);
// The same, for a record no longer needed as bytes: out.data takes over its block, so the
// file's data is not copied; record is left empty, whatever the answer.
int ParseFileRecordTaking(String& record, uint32_t dataSize, FileRecord& out);

// The most a record may hold beside its data and CRC when its data is taken in pieces: its
// texts, and whatever a builder leaves behind the CRC.
constexpr int32_t kMaxRecordHead = 1 << 20;
// The record's first bytes that hold its fields when the data is taken in pieces: every
// byte but the data and its CRC (what follows the CRC within the record counts here, as it
// cannot be told apart before the fields are read). 0, or 100 when that is negative or above
// kMaxRecordHead.
int RecordHeadLength(int64_t recordLength, uint32_t dataSize, int32_t& headLength);
// Parses the fields from those first bytes: 0, 70, 110 or 100 as ParseFileRecord, out.data
// left empty and out.crc 0 (the CRC follows the data). dataAt is where the data starts
// within head: the head's bytes from there on are the data's first.
int ParseFileRecordHead(const String& head, uint32_t dataSize, FileRecord& out, int32_t& dataAt);
