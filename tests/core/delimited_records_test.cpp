// Tests of the delimited-record reader and writers, with round trips in the four encodings.
#include "core/delimited_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code_pages.h"
#include "core/list.h"
#include "core/streng.h"

namespace {

// Pointer and length are both passed so that zero bytes survive: ASCII text in UTF-16 has a zero
// in each unit, and a plain C-string copy would stop at the first one.
std::string BytesOf(const String& s) { return std::string(s.TextA(), s.Length()); }
std::wstring UnitsOf(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

// ASCII text in an encoding's form: 8-bit for 0 and 1, UTF-16LE for 2, UTF-16BE for 3.
String Encoded(const std::string& ascii, int encoding) {
  // The 8-bit form comes first and stands as the result for encodings 0 and 1; the two steps below
  // replace it for UTF-16.
  String s(ascii.data(), static_cast<int>(ascii.size()));
  // Widening runs for both UTF-16 encodings and reads from the argument, not from the string being
  // overwritten.
  if (IsUtf16RecordEncoding(encoding)) s.SetWidenedA(ascii.data(), static_cast<int>(ascii.size()));
  // Swapping works on units that are already widened, so it has to come last: "a" goes from 61 to
  // 61 00 and then to 00 61.
  if (encoding == kRecordUtf16BE) s.SetByteSwappedW(s.TextW(), s.LengthW());
  return s;
}

// A record as the reader gives it, back to ASCII (UTF-16 records are little-endian).
std::string Narrowed(const String& s, int encoding) {
  // UTF-8 records stay 8-bit and are compared byte for byte. Big-endian input needs no swap here,
  // because the reader has already turned it round.
  if (!IsUtf16RecordEncoding(encoding)) return BytesOf(s);
  String narrow;
  narrow.SetNarrowedW(s.TextW(), s.LengthW());
  return BytesOf(narrow);
}

std::wstring Widened(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }
// Used wherever a call expects UTF-16 text in memory order, which is little-endian even when the
// data being read or written is big-endian.
String WideString(const std::string& ascii) { return Encoded(ascii, kRecordUtf16LE); }

const int kEncodings[] = {kRecordAnsi, kRecordUtf8, kRecordUtf16LE, kRecordUtf16BE};

// One input for the reader, written in ASCII and turned into each encoding by the tests, so a
// single row states the result for all four.
struct ReadRow {
  // A std::string rather than a char pointer, because one row holds a zero character: "a,b\0c" is
  // five characters long.
  std::string data;
  // May be null or empty as well as a set of characters; the table has rows for both.
  const char* delimiters;
  uint32_t flags;
  std::vector<std::string> records;
  // The comment lines skipped ahead of the records, with their line ends as they stood in the
  // data.
  std::string comments;
};

// The rows fix where a record ends. Blank lines before a record are skipped, so "\r\n\n" gives
// none, but a line of blanks is a record. A line break inside quotes belongs to the record, even
// where the quote opens in the middle of a field, and an unclosed quote runs to the end of the
// data. A backslash protects a line break only with kDelimitedBackslashes. A zero character ends a
// record as a line break does. Without kDelimitedComments, "#one" is an ordinary record.
const ReadRow kReadRows[] = {
    {"\r\n\r\na,b\r\nc", ",", 0, {"a,b", "c"}, ""},
    {"a,\"x\r\ny\",z\nnext", ",", 0, {"a,\"x\r\ny\",z", "next"}, ""},
    {"\"q\"\"q\"\rX", nullptr, 0, {"\"q\"\"q\"", "X"}, ""},
    {"  \"a\nb\"  ,c\n", ",", 0, {"  \"a\nb\"  ,c"}, ""},
    {"\"a\"b\nc", ",", 0, {"\"a\"b", "c"}, ""},
    {"a\\\nb", ",", kDelimitedBackslashes, {"a\\\nb"}, ""},
    {"a\\\nb", ",", 0, {"a\\", "b"}, ""},
    {"x \"a\nb\" y\nz", "", 0, {"x \"a\nb\" y", "z"}, ""},
    {std::string("a,b\0c", 5), ",", 0, {"a,b", "c"}, ""},
    {"#one\r\n#two\nrec", ",", kDelimitedComments, {"rec"}, "#one\r\n#two\n"},
    {"#one\r\nrec", ",", 0, {"#one", "rec"}, ""},
    {"a\n\rb\n", ",", 0, {"a", "b"}, ""},
    {"   ", ",", 0, {"   "}, ""},
    {"\t\"a\tb\"\tc", "\t", 0, {"\t\"a\tb\"\tc"}, ""},
    {"\r\n\n", ",", 0, {}, ""},
    {"\"open\r\nto the end", ",", 0, {"\"open\r\nto the end"}, ""},
};

TEST(DelimitedRecords, ReadsRecordsInEveryEncoding) {
  for (size_t i = 0; i < std::size(kReadRows); ++i) {
    const ReadRow& row = kReadRows[i];
    for (int encoding : kEncodings) {
      String data = Encoded(row.data, encoding);
      MemoryRecordSource source(data, encoding);
      String comments;
      std::vector<std::string> records;
      // The marker shows that a read which finds no record leaves its output alone. It is checked
      // below just for rows without records, since otherwise the last record has replaced it.
      String record("untouched");
      while (ReadDelimitedRecordFrom(source, record, encoding, row.flags, row.delimiters, &comments)) {
        records.push_back(Narrowed(record, encoding));
        // Stops a reader that returns true without moving on, which would otherwise loop for good.
        ASSERT_LT(records.size(), 10u) << "row " << i;
      }
      EXPECT_EQ(row.records, records) << "row " << i << ", encoding " << encoding;
      if (row.records.empty()) {
        EXPECT_EQ("untouched", BytesOf(record)) << "row " << i;
      }
      // Comments and records come back in different forms for UTF-8: the record keeps its 8-bit
      // bytes, while the comments are turned into UTF-16. Only ANSI comments stay 8-bit.
      int commentEncoding = encoding == kRecordAnsi ? kRecordAnsi : kRecordUtf16LE;
      EXPECT_EQ(row.comments, Narrowed(comments, commentEncoding)) << "row " << i << ", encoding " << encoding;
    }
  }
}

// The stream reader reads what the memory reader reads, and leaves the stream where the
// memory reader stands after each record.
TEST(DelimitedRecords, StreamReaderMatchesTheMemoryReader) {
  for (size_t i = 0; i < std::size(kReadRows); ++i) {
    const ReadRow& row = kReadRows[i];
    for (int encoding : kEncodings) {
      String data = Encoded(row.data, encoding);
      MemoryRecordSource memory(data, encoding);
      // The stream is given a String of its own, so that the memory source goes on reading from
      // data.
      String copy(data);
      Streng stream;
      stream.TakeData(copy);
      // Both readers advance in step, one record per pass. The outputs are fresh in each pass, so
      // a difference shows up in the record that caused it.
      for (int n = 0;; ++n) {
        ASSERT_LT(n, 10) << "row " << i;
        String fromMemory("untouched");
        String fromStream("untouched");
        String memoryComments;
        String streamComments;
        bool read = ReadDelimitedRecordFrom(memory, fromMemory, encoding, row.flags, row.delimiters, &memoryComments);
        EXPECT_EQ(read, ReadDelimitedRecord(stream, fromStream, encoding, row.flags, row.delimiters, &streamComments))
            << "row " << i << ", encoding " << encoding << ", record " << n;
        EXPECT_EQ(BytesOf(fromMemory), BytesOf(fromStream)) << "row " << i << ", encoding " << encoding;
        EXPECT_EQ(BytesOf(memoryComments), BytesOf(streamComments)) << "row " << i << ", encoding " << encoding;
        // Equal positions matter to callers that read something else from the stream after a
        // record: the stream reader may not leave it further on than the record needs.
        EXPECT_EQ(memory.Position(), stream.Tell()) << "row " << i << ", encoding " << encoding << ", record " << n;
        // The break comes after the comparisons, so the failing read at the end is compared too:
        // same result, untouched record, same comments and same final position.
        if (!read) break;
      }
    }
  }
}

TEST(DelimitedRecords, StreamReaderStopsBeforeAHalfUnit) {
  // The length is explicit because the text contains zeros. Seven bytes make the units a, line
  // feed and b, plus one byte left over. The first record uses bytes 0 to 3, the second bytes 4
  // and 5, and the stream stops at 6.
  String data("a\0\n\0b\0c", 7);
  Streng stream;
  stream.TakeData(data);
  String record;
  ASSERT_TRUE(ReadDelimitedRecord(stream, record, kRecordUtf16LE, 0, ",", nullptr));
  EXPECT_EQ(L"a", UnitsOf(record));
  ASSERT_TRUE(ReadDelimitedRecord(stream, record, kRecordUtf16LE, 0, ",", nullptr));
  EXPECT_EQ(L"b", UnitsOf(record));
  EXPECT_EQ(6, stream.Tell()) << "the odd last byte is no unit";
  EXPECT_FALSE(ReadDelimitedRecord(stream, record, kRecordUtf16LE, 0, ",", nullptr));
  // The failed read above leaves the previous record in place.
  EXPECT_EQ(L"b", UnitsOf(record));
}

TEST(DelimitedRecords, Utf8CommentsBecomeUtf16) {
  // The two bytes C3 A9 must become the one unit E9. The comment keeps its "#" and its line feed,
  // while the record after it stays in 8-bit form.
  String data("#\xC3\xA9\nx");
  MemoryRecordSource source(data, kRecordUtf8);
  String record;
  String comments;
  ASSERT_TRUE(ReadDelimitedRecordFrom(source, record, kRecordUtf8, kDelimitedComments, ",", &comments));
  EXPECT_EQ("x", BytesOf(record));
  EXPECT_EQ(L"#\xE9\n", UnitsOf(comments));
}

// One field and its written form in ASCII, checked in all four encodings.
struct FieldRow {
  const char* field;
  uint32_t flags;
  // Null and "" are different inputs: null is passed on as a null pointer, "" as an empty line
  // end, which leaves the field's own line breaks unchanged.
  const char* lineEnd;
  const char* written;
};

// Quotes are added for more than the comma: also for a blank at either end, a leading apostrophe
// or "#", a semicolon, a bar, a tab or a quote, so the field survives readers with other
// delimiters. Inner quotes are doubled. A given line end replaces each break in the field, with a
// pair counted once: in "a\r\nb\nc\n\rd\re" the four breaks become four "\n". A backslash is
// doubled with kDelimitedBackslashes but needs no quotes.
const FieldRow kFieldRows[] = {
    {"plain", 0, nullptr, "plain"},
    {"a,b", 0, nullptr, "\"a,b\""},
    {"ends\"", 0, nullptr, "\"ends\"\"\""},
    {"trail ", 0, nullptr, "\"trail \""},
    {" lead", 0, nullptr, "\" lead\""},
    {"'apos", 0, nullptr, "\"'apos\""},
    {"#hash", 0, nullptr, "\"#hash\""},
    {"semi;colon|bar", 0, nullptr, "\"semi;colon|bar\""},
    {"tab\there", 0, nullptr, "\"tab\there\""},
    {"", 0, nullptr, ""},
    {"plain", kDelimitedAlwaysQuote, nullptr, "\"plain\""},
    {"", kDelimitedAlwaysQuote, nullptr, "\"\""},
    {"a\\b", kDelimitedBackslashes, nullptr, "a\\\\b"},
    {"a\\b", 0, nullptr, "a\\b"},
    {"a\r\nb\nc\n\rd\re", 0, "\n", "\"a\nb\nc\nd\ne\""},
    {"a\r\nb", 0, "", "\"a\r\nb\""},
    {"in\"side", 0, nullptr, "\"in\"\"side\""},
};

TEST(DelimitedRecords, WritesFieldsQuotedAsNeeded) {
  for (size_t i = 0; i < std::size(kFieldRows); ++i) {
    const FieldRow& row = kFieldRows[i];
    for (int encoding : kEncodings) {
      bool wide = IsUtf16RecordEncoding(encoding);
      // The field is handed over little-endian even for big-endian output, and the writer swaps
      // it. The line end on the next line differs: it must already be in the output's encoding.
      String field = Encoded(row.field, wide ? kRecordUtf16LE : encoding);
      String lineEnd = Encoded(row.lineEnd ? row.lineEnd : "", encoding);
      // The existing byte shows that the writer appends. It also puts UTF-16 output at an odd byte
      // offset, so the result is compared as bytes and not as units.
      String out("<");
      AppendDelimitedField(out, field, encoding, row.flags, row.lineEnd ? lineEnd.Data() : nullptr);
      String expected = Encoded(row.written, encoding);
      EXPECT_EQ("<" + BytesOf(expected), BytesOf(out)) << "row " << i << ", encoding " << encoding;
    }
  }
}

TEST(DelimitedRecords, VariadicRecordWriters) {
  String narrow;
  // The typed null pointer ends the arguments. The "" before it is therefore an empty field,
  // written as nothing between two commas, and not the end of the record.
  AppendDelimitedRecordA(narrow, 0, "a", "b,c", "", "d\"", static_cast<const char*>(nullptr));
  EXPECT_EQ("a,\"b,c\",,\"d\"\"\"\r\n", BytesOf(narrow));
  String quoted;
  AppendDelimitedRecordA(quoted, kDelimitedAlwaysQuote, "x", static_cast<const char*>(nullptr));
  EXPECT_EQ("\"x\"\r\n", BytesOf(quoted));
  for (int encoding : {kRecordUtf16LE, kRecordUtf16BE}) {
    String wide;
    // The wide writer takes its fields as wide literals for both encodings; the encoding argument
    // decides just the byte order of what is appended.
    AppendDelimitedRecordW(wide, encoding, 0, L"a", L"b,c", L"", L"d\"", static_cast<const wchar_t*>(nullptr));
    EXPECT_EQ(BytesOf(Encoded("a,\"b,c\",,\"d\"\"\"\r\n", encoding)), BytesOf(wide)) << "encoding " << encoding;
  }
}

// An empty list writes nothing at all, not even a line end. A single empty field is written as a
// pair of quotes, because a bare line end would be a blank line, which the reader skips, and the
// record would be lost. With two fields the delimiter already marks the record, so an empty one
// needs no quotes.
TEST(DelimitedRecords, ListWriterEdges) {
  for (int encoding : kEncodings) {
    String lineEnd = Encoded("\r\n", encoding);
    List<String> empty;
    String out("<");
    AppendDelimitedList(out, encoding, 0, empty, ',', lineEnd.Data());
    EXPECT_EQ("<", BytesOf(out)) << "encoding " << encoding;
    List<String> oneEmpty;
    oneEmpty.Add(String());
    // Appends to the same string as the empty list did, so the check below also proves that the
    // first call added nothing after "<".
    AppendDelimitedList(out, encoding, 0, oneEmpty, ',', lineEnd.Data());
    EXPECT_EQ("<" + BytesOf(Encoded("\"\"\r\n", encoding)), BytesOf(out)) << "encoding " << encoding;
    List<String> two;
    two.Add(Encoded("x", IsUtf16RecordEncoding(encoding) ? kRecordUtf16LE : encoding));
    two.Add(String());
    String semicolons;
    AppendDelimitedList(semicolons, encoding, 0, two, ';', lineEnd.Data());
    EXPECT_EQ(BytesOf(Encoded("x;\r\n", encoding)), BytesOf(semicolons)) << "encoding " << encoding;
  }
}

// Counts the writes and their bytes; refuses every write after the first `allowed`.
class CountingOutput : public OutputStream {
public:
  explicit CountingOutput(int allowed = 1000) : allowed_(allowed) {}
  bool Write(const void* data, int32_t n) override {
    // The call is counted before the limit is tested, so refused writes count too, but their bytes
    // are not kept. With a limit of 0 the first write fails.
    if (++calls > allowed_) return false;
    bytes.AppendBytes(data, n);
    return true;
  }
  int calls = 0;
  String bytes;

private:
  int allowed_;
};

// Each stream writer gives the bytes of its String builder in one write, and the write's result.
TEST(DelimitedRecords, StreamWritersWriteTheBuiltRecordOnce) {
  for (int encoding : kEncodings) {
    bool wide = IsUtf16RecordEncoding(encoding);
    String lineEnd = Encoded("\r\n", encoding);
    // The field holds a delimiter, quotes and a line break, so writing it takes several separate
    // steps. That makes the check for a single write meaningful.
    String field = Encoded("a,\"b\"\r\nc", wide ? kRecordUtf16LE : encoding);
    String expectedField;
    AppendDelimitedField(expectedField, field, encoding, 0, lineEnd.Data());
    CountingOutput fieldOut;
    EXPECT_TRUE(WriteDelimitedField(fieldOut, field, encoding, 0, lineEnd.Data())) << "encoding " << encoding;
    EXPECT_EQ(BytesOf(expectedField), BytesOf(fieldOut.bytes)) << "encoding " << encoding;
    EXPECT_EQ(1, fieldOut.calls) << "encoding " << encoding;

    List<String> list;
    list.Add(field);
    list.Add(Encoded("x", wide ? kRecordUtf16LE : encoding));
    String expectedList;
    AppendDelimitedList(expectedList, encoding, kDelimitedAlwaysQuote, list, ';', lineEnd.Data());
    CountingOutput listOut;
    EXPECT_TRUE(WriteDelimitedList(listOut, encoding, kDelimitedAlwaysQuote, list, ';', lineEnd.Data()));
    EXPECT_EQ(BytesOf(expectedList), BytesOf(listOut.bytes)) << "encoding " << encoding;
    EXPECT_EQ(1, listOut.calls) << "encoding " << encoding;

    // One refusing output serves all three calls. Its count only grows, so it goes on refusing.
    CountingOutput refusing(0);
    EXPECT_FALSE(WriteDelimitedField(refusing, field, encoding, 0, lineEnd.Data())) << "encoding " << encoding;
    EXPECT_FALSE(WriteDelimitedList(refusing, encoding, 0, list, ',', lineEnd.Data())) << "encoding " << encoding;
    List<String> empty;
    // Success from an output that refuses everything means that no write was attempted for the
    // empty list.
    EXPECT_TRUE(WriteDelimitedList(refusing, encoding, 0, empty, ',', lineEnd.Data())) << "nothing to write";
  }

  CountingOutput narrow;
  EXPECT_TRUE(WriteDelimitedRecordA(narrow, 0, "a", "b,c", "", "d\"", static_cast<const char*>(nullptr)));
  EXPECT_EQ("a,\"b,c\",,\"d\"\"\"\r\n", BytesOf(narrow.bytes));
  EXPECT_EQ(1, narrow.calls);
  CountingOutput refusingA(0);
  EXPECT_FALSE(WriteDelimitedRecordA(refusingA, 0, "a", static_cast<const char*>(nullptr)));
  for (int encoding : {kRecordUtf16LE, kRecordUtf16BE}) {
    CountingOutput wideOut;
    EXPECT_TRUE(WriteDelimitedRecordW(wideOut, encoding, kDelimitedAlwaysQuote, L"a", L"b", static_cast<const wchar_t*>(nullptr)));
    EXPECT_EQ(BytesOf(Encoded("\"a\",\"b\"\r\n", encoding)), BytesOf(wideOut.bytes)) << "encoding " << encoding;
    EXPECT_EQ(1, wideOut.calls) << "encoding " << encoding;
    CountingOutput refusingW(0);
    EXPECT_FALSE(WriteDelimitedRecordW(refusingW, encoding, 0, L"a", static_cast<const wchar_t*>(nullptr)));
  }
}

// Written to a stream and read back from it, records give their fields again.
TEST(DelimitedRecords, StreamRoundTrip) {
  for (int encoding : kEncodings) {
    bool wide = IsUtf16RecordEncoding(encoding);
    String lineEnd = Encoded("\r\n", encoding);
    List<String> list;
    list.Add(Encoded("one, two", wide ? kRecordUtf16LE : encoding));
    list.Add(Encoded("line\r\nbreak", wide ? kRecordUtf16LE : encoding));
    Streng stream;
    ASSERT_TRUE(WriteDelimitedList(stream, encoding, 0, list, ',', lineEnd.Data()));
    ASSERT_TRUE(WriteDelimitedList(stream, encoding, 0, list, ',', lineEnd.Data()));
    // Writing leaves the stream after the second record, so reading needs a return to the start.
    ASSERT_TRUE(stream.SeekAbsolute(0));
    for (int round = 0; round < 2; ++round) {
      String record;
      ASSERT_TRUE(ReadDelimitedRecord(stream, record, encoding, 0, ",", nullptr)) << "encoding " << encoding;
      List<String> split;
      // The record is little-endian by now, yet the encoding passed is still the one of the data:
      // the splitter takes UTF-16 lines in little-endian form under either UTF-16 value.
      SplitDelimitedLine(record, split, ",", encoding, 0);
      ASSERT_EQ(2, split.count) << "encoding " << encoding;
      // The splitter turns UTF-8 lines into UTF-16 fields, so the fields are narrowed in every
      // encoding but ANSI.
      int fieldEncoding = encoding == kRecordAnsi ? kRecordAnsi : kRecordUtf16LE;
      EXPECT_EQ("one, two", Narrowed(*split.First(), fieldEncoding)) << "encoding " << encoding;
      EXPECT_EQ("line\r\nbreak", Narrowed(*split.Last(), fieldEncoding)) << "encoding " << encoding;
    }
    // Holds only if reading the second record also consumes its line end.
    EXPECT_TRUE(stream.AtEnd()) << "encoding " << encoding;
  }
}

TEST(DelimitedRecords, RoundTripsInEveryEncoding) {
  // Chosen so that some fields need quotes and some do not, with an empty field in the middle and
  // a line break that must not end the record.
  const std::vector<std::string> fields = {"plain", "a,b", "say \"hi\"", "", "two\r\nlines", " lead",
                                           "trail ", "#hash", "semi;colon", "back\\slash"};
  for (int encoding : kEncodings) {
    bool wide = IsUtf16RecordEncoding(encoding);
    List<String> list;
    for (const std::string& f : fields) list.Add(Encoded(f, wide ? kRecordUtf16LE : encoding));
    String lineEnd = Encoded("\r\n", encoding);
    String data = Encoded("# written by the test\r\n", encoding);
    AppendDelimitedList(data, encoding, 0, list, ',', lineEnd.Data());
    // The same fields are written a second time with quotes around all of them; both forms must
    // split into the same values.
    AppendDelimitedList(data, encoding, kDelimitedAlwaysQuote, list, ',', lineEnd.Data());

    MemoryRecordSource source(data, encoding);
    String comments;
    for (int round = 0; round < 2; ++round) {
      String record;
      // The first pass collects the comment line ahead of the record and the second finds none.
      // The check after the loop shows that later calls, even the failing one, do not clear what
      // was collected.
      ASSERT_TRUE(ReadDelimitedRecordFrom(source, record, encoding, kDelimitedComments, ",", &comments))
          << "encoding " << encoding << ", record " << round;
      List<String> split;
      SplitDelimitedLine(record, split, ",", encoding, 0);
      std::vector<std::string> got;
      Iterator it;
      for (String* f = split.Begin(it); f != nullptr; f = split.Next(it)) {
        got.push_back(Narrowed(*f, encoding == kRecordAnsi ? kRecordAnsi : kRecordUtf16LE));
      }
      EXPECT_EQ(fields, got) << "encoding " << encoding << ", record " << round;
    }
    String record;
    EXPECT_FALSE(ReadDelimitedRecordFrom(source, record, encoding, kDelimitedComments, ",", &comments));
    EXPECT_EQ("# written by the test\r\n", Narrowed(comments, encoding == kRecordAnsi ? kRecordAnsi : kRecordUtf16LE))
        << "encoding " << encoding;
  }
}

TEST(DelimitedRecords, Utf8FieldsRoundTripAsUtf16) {
  List<String> list;
  list.Add(String("\xC3\xA9t\xC3\xA9, hiver"));
  list.Add(String("\xE2\x82\xAC"));
  String data;
  // The text stays UTF-8 through writing and reading and becomes UTF-16 when the line is split.
  // The comma in the first field puts it in quotes, which must come off again.
  AppendDelimitedList(data, kRecordUtf8, 0, list, ',', "\r\n");
  MemoryRecordSource source(data, kRecordUtf8);
  String record;
  ASSERT_TRUE(ReadDelimitedRecordFrom(source, record, kRecordUtf8, 0, ",", nullptr));
  List<String> split;
  SplitDelimitedLine(record, split, ",", kRecordUtf8, 0);
  ASSERT_EQ(2, split.count);
  EXPECT_EQ(L"\xE9t\xE9, hiver", UnitsOf(*split.First()));
  // Three UTF-8 bytes, E2 82 AC, give one unit.
  EXPECT_EQ(L"\x20AC", UnitsOf(*split.Last()));
}

struct SplitRow {
  const char* line;
  const char* delimiters;
  uint32_t flags;
  std::vector<std::string> fields;
};

// A trailing delimiter adds an empty last field, so "a,b," has three. An empty line has no fields,
// but a line of blanks has one empty field. Blanks around a field go unless kDelimitedKeepBlanks
// is set. Several delimiter characters each separate on their own: ";|" splits "a;b|c" in three.
// Quotes come off when they enclose the whole field; in "\"a,b\"x" they still protect the comma
// but remain in the result.
const SplitRow kSplitRows[] = {
    {"a,\"b,c\",,\"d\"\"e\"", nullptr, 0, {"a", "b,c", "", "d\"e"}},
    {"a,b,", ",", 0, {"a", "b", ""}},
    {"   ", nullptr, 0, {""}},
    {"", nullptr, 0, {}},
    {"one", "", 0, {"one"}},
    {" x ; y ", ";", 0, {"x", "y"}},
    {" x ,y", ",", kDelimitedKeepBlanks, {" x ", "y"}},
    {"a\\,b,c\\nd", ",", kDelimitedBackslashes, {"a,b", "c\nd"}},
    {"\"q\\\"r\",s", ",", kDelimitedBackslashes, {"q\"r", "s"}},
    {"a\t b", "\t", 0, {"a", "b"}},
    // A space as the first delimiter: blanks are delimiters, not skipped.
    {"a  b", " ", 0, {"a", "", "b"}},
    {"a;b|c", ";|", 0, {"a", "b", "c"}},
    {"\"a,b\"x,y", ",", 0, {"\"a,b\"x", "y"}},
};

TEST(DelimitedFields, SplitsInEveryEncoding) {
  for (size_t i = 0; i < std::size(kSplitRows); ++i) {
    const SplitRow& row = kSplitRows[i];
    List<String> narrow;
    SplitDelimitedLine(String(row.line), narrow, row.delimiters, kRecordAnsi, row.flags);
    ASSERT_EQ(row.fields.size(), static_cast<size_t>(narrow.count)) << "row " << i;
    std::vector<std::string> gotNarrow;
    Iterator it;
    for (String* f = narrow.Begin(it); f != nullptr; f = narrow.Next(it)) gotNarrow.push_back(BytesOf(*f));
    EXPECT_EQ(row.fields, gotNarrow) << "row " << i;

    // UTF-8 lines and UTF-16 lines both give UTF-16 fields.
    for (int encoding : {kRecordUtf8, kRecordUtf16LE, kRecordUtf16BE}) {
      // Both UTF-16 encodings get the same little-endian line, the form in which the reader
      // delivers records.
      String line = encoding == kRecordUtf8 ? String(row.line) : WideString(row.line);
      List<String> wide;
      SplitDelimitedLine(line, wide, row.delimiters, encoding, row.flags);
      std::vector<std::string> gotWide;
      for (String* f = wide.Begin(it); f != nullptr; f = wide.Next(it)) {
        String narrowed;
        narrowed.SetNarrowedW(f->TextW(), f->LengthW());
        gotWide.push_back(BytesOf(narrowed));
      }
      EXPECT_EQ(row.fields, gotWide) << "row " << i << ", encoding " << encoding;
    }
  }
}

TEST(DelimitedFields, Utf8LinesGiveUtf16Fields) {
  List<String> fields;
  SplitDelimitedLine(String("\xC3\xA9,\"\xE2\x82\xAC\""), fields, nullptr, kRecordUtf8, 0);
  ASSERT_EQ(2, fields.count);
  EXPECT_EQ(L"\xE9", UnitsOf(*fields.First()));
  EXPECT_EQ(L"\x20AC", UnitsOf(*fields.Last()));
  List<String> ansi;
  // The same two bytes under ANSI are two separate characters and come back unconverted.
  SplitDelimitedLine(String("\xC3\xA9"), ansi, nullptr, kRecordAnsi, 0);
  ASSERT_EQ(1, ansi.count);
  EXPECT_EQ("\xC3\xA9", BytesOf(*ansi.First())) << "8-bit fields stay as they are";
}

TEST(DelimitedFields, UnquotesBothForms) {
  struct Row {
    const char* field;
    uint32_t flags;
    const char* expected;
  };
  // Outer blanks go first, then the enclosing quotes, and doubled quotes become one. A lone quote
  // encloses nothing and stays, while four quotes give one. With kDelimitedKeepBlanks the leading
  // blanks stay and so do the outer quotes, but the doubled one is still halved. With backslashes
  // on, \n and \r become control characters and any other character stands for itself, as \q does
  // for q.
  const Row rows[] = {
      {"  \"a\"\"b\"  ", 0, "a\"b"},
      {"  \"a\"\"b\"  ", kDelimitedKeepBlanks, "  \"a\"b\"  "},
      {"\t\r\nplain \r\n", 0, "plain"},
      {"\"x\\ny\\r\\q\\\\\"", kDelimitedBackslashes, "x\ny\rq\\"},
      {"x\\ny", 0, "x\\ny"},
      {"\"", 0, "\""},
      {"\"\"", 0, ""},
      {"\"\"\"\"", 0, "\""},
      {"", 0, ""},
      {" \t\r\n ", 0, ""},
      // Only the outer blanks go: those inside the quotes stay.
      {" \"  a  \" ", 0, "  a  "},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    String narrow(rows[i].field);
    // The field is changed in place. The result is true even when there was nothing to remove, as
    // for "x\\ny" or an empty field.
    EXPECT_TRUE(UnquoteDelimitedFieldA(narrow, rows[i].flags)) << "row " << i;
    EXPECT_EQ(rows[i].expected, BytesOf(narrow)) << "row " << i;
    String wide = WideString(rows[i].field);
    EXPECT_TRUE(UnquoteDelimitedFieldW(wide, rows[i].flags)) << "row " << i;
    EXPECT_EQ(Widened(rows[i].expected), UnitsOf(wide)) << "row " << i;
  }
}

}  // namespace
