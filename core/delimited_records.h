// Delimited (comma-separated) records as the item lists and the uninstall record store
// them: reading a record, splitting it into fields, and writing fields and records, in
// four encodings.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "core/collection.h"
#include "core/stream.h"
#include "core/string_buffer.h"

// Record encodings of the delimited-text operations.
constexpr int kRecordAnsi = 0;
constexpr int kRecordUtf8 = 1;
constexpr int kRecordUtf16LE = 2;
constexpr int kRecordUtf16BE = 3;
bool IsUtf16RecordEncoding(int encoding);

// Option flags of the delimited-text operations.
constexpr uint32_t kDelimitedComments = 1;        // "#" at a record's start begins a comment line (reading)
constexpr uint32_t kDelimitedBackslashes = 8;     // a backslash takes the next character literally
constexpr uint32_t kDelimitedAlwaysQuote = 0x20;  // writing quotes every field
constexpr uint32_t kDelimitedKeepBlanks = 0x40;   // no skipping or trimming of blanks when splitting

// Appends the fields of one record. Encoding 0 gives 8-bit fields; 1 (UTF-8 line), 2 and 3
// (UTF-16LE line; the delimiters are converted from the ANSI code page) give UTF-16 fields.
// A null or empty delimiter set means ",". Each field is unquoted with the flags.
void SplitDelimitedLine(const String& line, Collection<String>& fields, const char* delimiters, int encoding,
                        uint32_t flags);
// Trims blanks (unless kDelimitedKeepBlanks), removes enclosing quotes, undoes doubled
// quotes and, with kDelimitedBackslashes, the backslash escapes (\n LF, \r CR). Always true.
bool UnquoteDelimitedFieldA(String& field, uint32_t flags);
bool UnquoteDelimitedFieldW(String& field, uint32_t flags);

// The units a record is read from: bytes for encodings 0 and 1, 16-bit units for 2 and 3
// (big-endian units already swapped). The stream reader is one such source.
class RecordUnitSource {
public:
  virtual ~RecordUnitSource() = default;
  // The next unit without taking it; -1 at the end of the data.
  virtual int PeekUnit() = 0;
  // Takes the unit that PeekUnit gave.
  virtual void SkipUnit() = 0;
};

// Record bytes held in memory, read from a byte position on.
class MemoryRecordSource : public RecordUnitSource {
public:
  MemoryRecordSource(const String& data, int encoding, int position = 0);
  int PeekUnit() override;
  void SkipUnit() override;
  int Position() const { return position_; }

private:
  const String& data_;
  bool wide_;
  bool swapped_;
  int position_;
};

// Record units read from a stream's position on, one unit of look-ahead at a time; the
// stream stands after the last unit taken.
class StreamRecordSource : public RecordUnitSource {
public:
  StreamRecordSource(InputStream& in, int encoding);
  int PeekUnit() override;
  void SkipUnit() override;

private:
  InputStream& in_;
  bool wide_;
  bool swapped_;
};

// Reads the raw text of the next record (fields with their quotes and delimiters, no line
// end) into record: 8-bit for encodings 0 and 1, UTF-16LE for 2 and 3. A null delimiter
// set means ","; an empty one reads the record as one quote-aware line. With
// kDelimitedComments, "#" lines go, with their line ends, to comments when given (UTF-16
// for encodings 1 to 3). False, record untouched, when only line breaks were left.
bool ReadDelimitedRecordFrom(RecordUnitSource& in, String& record, int encoding, uint32_t flags,
                             const char* delimiters, String* comments);

// The bytes of one field, quoted when it needs to be (or with kDelimitedAlwaysQuote), with
// doubled quotes (and backslashes with kDelimitedBackslashes). A non-empty lineEnd replaces
// each CR, LF, CR LF and LF CR of the field. Encodings 0 and 1 take 8-bit fields and an 8-bit
// lineEnd; 2 and 3 UTF-16 fields and a UTF-16 lineEnd already in the record's byte order,
// the field's own units being swapped for 3. lineEnd may be null.
void AppendDelimitedField(String& out, const String& field, int encoding, uint32_t flags, const void* lineEnd);
// The bytes of one record from a list: the fields, the delimiter (a byte, or a unit in the
// record's byte order) between them, then lineEnd; a list of one empty field gives a
// quoted empty field. An empty list gives nothing.
void AppendDelimitedList(String& out, int encoding, uint32_t flags, Collection<String>& list, char delimiter,
                         const void* lineEnd);
// 8-bit fields / UTF-16 fields (encoding 2 or 3) of a null-ended list, "," between them and
// CR LF after the last, in the record's byte order.
void AppendDelimitedRecordA(String& out, uint32_t flags, const char* field, ...) __attribute__((sentinel));
void AppendDelimitedRecordVA(String& out, uint32_t flags, const char* field, va_list more);
void AppendDelimitedRecordW(String& out, int encoding, uint32_t flags, const wchar_t* field, ...)
    __attribute__((sentinel));
void AppendDelimitedRecordVW(String& out, int encoding, uint32_t flags, const wchar_t* field, va_list more);

// The stream forms: ReadDelimitedRecordFrom over a StreamRecordSource, and the Append
// writers above built into one String and written in one call, whose result they give.
bool ReadDelimitedRecord(InputStream& in, String& record, int encoding, uint32_t flags, const char* delimiters,
                         String* comments);
bool WriteDelimitedField(OutputStream& out, const String& field, int encoding, uint32_t flags, const void* lineEnd);
bool WriteDelimitedList(OutputStream& out, int encoding, uint32_t flags, Collection<String>& list, char delimiter,
                        const void* lineEnd);
bool WriteDelimitedRecordA(OutputStream& out, uint32_t flags, const char* field, ...) __attribute__((sentinel));
bool WriteDelimitedRecordW(OutputStream& out, int encoding, uint32_t flags, const wchar_t* field, ...)
    __attribute__((sentinel));
