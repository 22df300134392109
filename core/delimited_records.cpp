// Delimited records: reading, splitting and unquoting, and writing fields and records.
#include "core/delimited_records.h"

#include "core/char_classes.h"
#include "core/code_pages.h"

namespace {

// The text of a String as units of the record's width.
template <class C> const C* UnitsOf(const String& s) { return reinterpret_cast<const C*>(s.TextA()); }
// Length counts bytes, so ten bytes of UTF-16 are five units; the division drops an odd last byte.
template <class C> int UnitCountOf(const String& s) { return s.Length() / static_cast<int>(sizeof(C)); }
template <class C> void AppendUnits(String& s, const C* units, int n) {
  s.AppendBytes(units, n * static_cast<int>(sizeof(C)));
}
template <class C> void AppendUnit(String& s, C unit) { AppendUnits(s, &unit, 1); }

// The delimiter set in the record's width: UTF-16 records take it from the ANSI code page.
class DelimiterSet {
public:
  // Null delimiters mean a comma, while an empty text stays an empty set, which
  // ReadDelimitedRecordFrom treats as a mode of its own. The narrow text is not copied and has to
  // outlive the set.
  DelimiterSet(const char* delimiters, bool wide) : narrow_(delimiters ? delimiters : ",") {
    if (wide) MultiByteToUtf16(narrow_, kMeasureLength, wide_, kAnsiCodePage);
    isWide_ = wide;
  }
  bool IsEmpty() const { return isWide_ ? wide_.Length() == 0 : *narrow_ == 0; }
  int First() const { return isWide_ ? wide_.CharAtW(0) : *narrow_; }
  bool Has(int u) const {
    return isWide_ ? StrHasCharW(wide_.TextW(), u) : StrHasCharA(narrow_, static_cast<char>(u));
  }

private:
  const char* narrow_;
  String wide_;
  bool isWide_ = false;
};

template <class C> void TrimBlanks(String& field) {
  if constexpr (sizeof(C) == 1) field.TrimSpaceA();
  else field.TrimSpaceW();
}

template <class C> bool UnquoteField(String& field, uint32_t flags) {
  // Blanks go first, otherwise a quote behind a space would not be at the edge of the field and
  // would not be recognised as the enclosing one.
  if (!(flags & kDelimitedKeepBlanks)) TrimBlanks<C>(field);
  const C* p = UnitsOf<C>(field);
  int start = 0;
  int end = UnitCountOf<C>(field);
  // At least two units are required, so that a lone quote is not taken as both the opening and the
  // closing one.
  if (end - start >= 2 && p[start] == '"' && p[end - 1] == '"') {
    ++start;
    --end;
  }
  // The result is built separately because p points into the field's own buffer, which is replaced
  // only after the loop.
  String result;
  result.Reserve((end - start) * static_cast<int>(sizeof(C)));
  for (int i = start; i < end; ++i) {
    C c = p[i];
    // With the flag set, \n and \r become LF and CR, and any other escaped unit stands for itself.
    // A backslash at the very end has nothing to escape and is kept.
    if ((flags & kDelimitedBackslashes) && c == '\\' && i + 1 < end) {
      C next = p[++i];
      AppendUnit<C>(result, next == 'n' ? C('\n') : next == 'r' ? C('\r') : next);
      continue;
    }
    // Keeps one quote of a doubled pair: "a ""b""" with its outer quotes becomes a "b".
    if (c == '"' && i + 1 < end && p[i + 1] == '"') ++i;
    AppendUnit<C>(result, c);
  }
  field.Take(result);
  return true;
}

// The end of the field that starts at pos: past a quoted part, up to the next delimiter.
template <class C> int FieldEnd(const C* p, int pos, int n, const DelimiterSet& delimiters, uint32_t flags) {
  bool backslashes = (flags & kDelimitedBackslashes) != 0;
  if (pos < n && p[pos] == '"') {
    for (++pos; pos < n; ++pos) {
      if (backslashes && p[pos] == '\\') {
        ++pos;
      } else if (p[pos] == '"') {
        // A doubled quote is content and the scan goes on; a single one closes the quoted part. In
        // "a,b",c the scan leaves the quotes at position 5, so the comma inside them does not end
        // the field.
        if (pos + 1 < n && p[pos + 1] == '"') {
          ++pos;
        } else {
          ++pos;
          break;
        }
      }
    }
  }
  for (; pos < n; ++pos) {
    if (backslashes && p[pos] == '\\') {
      ++pos;
    } else if (delimiters.Has(p[pos])) {
      break;
    }
  }
  // A backslash as the last unit makes the scan step beyond n, so the result is limited to n.
  return pos < n ? pos : n;
}

template <class C> void AddField(Collection<String>& fields, const C* p, int start, int end, int encoding,
                                 uint32_t flags) {
  String field;
  AppendUnits(field, p + start, end - start);
  // Unquoting works on the raw bytes and must come before the conversion, as the narrow form of
  // UnquoteField cannot read UTF-16. In UTF-8 no byte of a multi-byte character can look like a
  // quote or a backslash.
  UnquoteField<C>(field, flags);
  if (encoding == kRecordUtf8) ConvertToUtf16InPlace(field, kCodePageUtf8);
  fields.Add(field);
}

template <class C> void SplitFields(const String& line, Collection<String>& fields, const DelimiterSet& delimiters,
                                    int encoding, uint32_t flags) {
  const C* p = UnitsOf<C>(line);
  int n = UnitCountOf<C>(line);
  // An empty line adds no field at all. Fields are appended to the collection, and those already
  // in it stay.
  if (n == 0) return;
  // Spaces before a field are skipped so that FieldEnd finds an opening quote at the start
  // position. This is off when space is the first delimiter, because each space then separates
  // fields.
  bool skipSpaces = !(flags & kDelimitedKeepBlanks) && delimiters.First() != ' ';
  int pos = 0;
  for (;;) {
    if (skipSpaces) {
      while (pos < n && p[pos] == ' ') ++pos;
    }
    int end = FieldEnd(p, pos, n, delimiters, flags);
    AddField(fields, p, pos, end, encoding, flags);
    if (end >= n) return;
    pos = end + 1;
    // A delimiter at the end of the line is followed by one more, empty field: "a," gives "a" and
    // an empty text.
    if (pos == n) {
      AddField(fields, p, pos, pos, encoding, flags);
      return;
    }
  }
}

bool IsBreakUnit(int u) { return u == '\r' || u == '\n'; }

// Reads one record's units from the source into text.
class RecordReader {
public:
  // The reader keeps references to the source and the delimiter set, so both must outlive it.
  RecordReader(RecordUnitSource& in, bool wide, uint32_t flags, const DelimiterSet& delimiters)
      : in_(in), wide_(wide), backslashes_((flags & kDelimitedBackslashes) != 0), delimiters_(delimiters) {}

  int Peek() { return in_.PeekUnit(); }
  void Skip() { in_.SkipUnit(); }
  // Takes the next unit into the text.
  void Take(String& text) {
    int u = Peek();
    // At the end of the source nothing is taken, so callers can take the unit after a backslash
    // without checking that there is one.
    if (u < 0) return;
    Skip();
    if (wide_) {
      text.AppendCharW(static_cast<wchar_t>(u));
    } else {
      text.AppendCharA(static_cast<char>(u));
    }
  }
  // Takes a line break together with its partner (CR LF or LF CR), outside the text.
  void SkipLineEnd() {
    int first = Peek();
    Skip();
    // Only the opposite character counts as a partner, so CR LF is one line end but CR CR is two.
    if (Peek() == (first == '\r' ? '\n' : '\r')) Skip();
  }
  // The rest of a "#" line with its line end.
  void TakeCommentLine(String& text) {
    while (Peek() >= 0 && !IsBreakUnit(Peek())) Take(text);
    if (Peek() < 0) return;
    int first = Peek();
    Take(text);
    if (Peek() == (first == '\r' ? '\n' : '\r')) Take(text);
  }
  // One line in which quotes hide line breaks.
  void TakeQuotedLine(String& text) {
    bool inQuotes = false;
    // The quote state flips at each quote, so a doubled quote flips it twice and leaves it as it
    // was. The text keeps its quotes and escapes.
    for (int u = Peek(); u >= 0; u = Peek()) {
      if (!inQuotes && IsBreakUnit(u)) {
        SkipLineEnd();
        return;
      }
      Take(text);
      if (u == '"') {
        inQuotes = !inQuotes;
      } else if (backslashes_ && u == '\\') {
        // The unit after a backslash is taken unseen, so an escaped quote does not change the
        // quote state.
        Take(text);
      }
    }
  }
  void TakeFields(String& text) {
    while (TakeField(text)) {
    }
  }

private:
  // True when a delimiter ended the field (and another follows), false at the record's end.
  bool TakeField(String& text) {
    // Leading blanks are kept in the text but passed over here, so that a quote behind them still
    // opens a quoted part. A tab counts as a blank only when it is not a delimiter.
    for (int u = Peek(); u == ' ' || (u == '\t' && !delimiters_.Has('\t')); u = Peek()) Take(text);
    if (Peek() == '"') {
      Take(text);
      for (;;) {
        int u = Peek();
        // When the source ends inside quotes, the text gathered so far becomes the record.
        if (u < 0) return false;
        Take(text);
        if (u != '"') continue;
        // After a quote, a second one is content and is taken as well; anything else means the
        // quoted part is closed. Line breaks and delimiters met before that are plain content.
        if (Peek() != '"') break;
        Take(text);
      }
    }
    for (;;) {
      int u = Peek();
      if (u < 0) return false;
      if (IsBreakUnit(u)) {
        SkipLineEnd();
        return false;
      }
      // A zero unit ends the record as a line end does and is not stored.
      if (u == 0) {
        Skip();
        return false;
      }
      Take(text);
      // The delimiter has already been taken into the text, which stays raw so that
      // SplitDelimitedLine can divide it later with the same delimiters and flags.
      if (delimiters_.Has(u)) return true;
      if (backslashes_ && u == '\\') Take(text);
    }
  }

  RecordUnitSource& in_;
  bool wide_;
  bool backslashes_;
  const DelimiterSet& delimiters_;
};

// Writes units in the record's byte order.
template <class C> class RecordWriter {
public:
  RecordWriter(String& out, bool swapped) : out_(out), swapped_(swapped) {}
  void Put(C unit) {
    // Exchanges the two bytes for big-endian output: a comma, 0x002C, is stored as 0x2C00. Narrow
    // units are never changed.
    if (sizeof(C) == 2 && swapped_) unit = static_cast<C>(((unit & 0xFF) << 8) | ((unit >> 8) & 0xFF));
    AppendUnit<C>(out_, unit);
  }
  // Text already in the record's byte order.
  void PutRaw(const C* text) {
    if (text != nullptr) AppendUnits<C>(out_, text, StrLenT(text));
  }

private:
  static int StrLenT(const char* s) { return StrLenA(s); }
  static int StrLenT(const wchar_t* s) { return StrLenW(s); }
  String& out_;
  bool swapped_;
};

template <class C> bool FieldNeedsQuotes(const C* p, int n, uint32_t flags) {
  if (flags & kDelimitedAlwaysQuote) return true;
  // Has to come before the next line, which reads the first and the last unit.
  if (n == 0) return false;
  // Spaces at the edges would be trimmed when the field is read back, and a leading "#" could make
  // the record look like a comment line.
  if (p[0] == ' ' || p[0] == '\'' || p[0] == '#' || p[n - 1] == ' ') return true;
  for (int i = 0; i < n; ++i) {
    switch (p[i]) {
      case ',': case '"': case '\t': case '\r': case '\n': case ';': case '|': return true;
      default: break;
    }
  }
  return false;
}

template <class C> void WriteField(RecordWriter<C>& writer, const String& field, uint32_t flags, const C* lineEnd) {
  const C* p = UnitsOf<C>(field);
  int n = UnitCountOf<C>(field);
  // Decided on the original text, before line breaks are replaced, so a field that contains a
  // break is quoted in either case.
  bool quoted = FieldNeedsQuotes(p, n, flags);
  bool replaceBreaks = lineEnd != nullptr && lineEnd[0] != 0;
  if (quoted) writer.Put('"');
  for (int i = 0; i < n; ++i) {
    C c = p[i];
    if (replaceBreaks && IsBreakUnit(c)) {
      // CR LF or LF CR is replaced as one break, while two equal characters are two breaks.
      if (i + 1 < n && IsBreakUnit(p[i + 1]) && p[i + 1] != c) ++i;
      writer.PutRaw(lineEnd);
      continue;
    }
    // Writes the unit a first time, so that the quote or backslash comes out doubled and
    // UnquoteField reduces it to one again. Backslashes are doubled only under the flag that makes
    // them escapes.
    if (c == '"' || (c == '\\' && (flags & kDelimitedBackslashes))) writer.Put(c);
    writer.Put(c);
  }
  if (quoted) writer.Put('"');
}

template <class C> void WriteList(String& out, bool swapped, uint32_t flags, Collection<String>& list, char delimiter,
                                  const C* lineEnd) {
  RecordWriter<C> writer(out, swapped);
  // A single empty field is written as two quotes. Without them the record would be a blank line,
  // which ReadDelimitedRecordFrom skips.
  if (list.count == 1 && list.First()->Length() == 0) {
    writer.Put('"');
    writer.Put('"');
    writer.PutRaw(lineEnd);
    return;
  }
  Iterator it;
  for (String* field = list.Begin(it); field != nullptr; field = list.Next(it)) {
    // The cast through unsigned char keeps a delimiter above 127 from being sign-extended to a
    // wrong UTF-16 unit.
    if (field != list.First()) writer.Put(static_cast<C>(static_cast<unsigned char>(delimiter)));
    WriteField(writer, *field, flags, lineEnd);
  }
  writer.PutRaw(lineEnd);
}

// The arguments must end with a null pointer of the same character type, since nothing else stops
// the loop. A null first field gives a record that is only CR LF.
template <class C> void WriteRecord(String& out, bool swapped, uint32_t flags, const C* field, va_list more) {
  RecordWriter<C> writer(out, swapped);
  for (bool first = true; field != nullptr; field = va_arg(more, const C*), first = false) {
    if (!first) writer.Put(',');
    String text(field);
    WriteField<C>(writer, text, flags, nullptr);
  }
  writer.Put('\r');
  writer.Put('\n');
}

}  // namespace

bool IsUtf16RecordEncoding(int encoding) { return encoding == kRecordUtf16LE || encoding == kRecordUtf16BE; }

void SplitDelimitedLine(const String& line, Collection<String>& fields, const char* delimiters, int encoding,
                        uint32_t flags) {
  // Here an empty delimiter text means a comma, just as null does, because splitting needs at
  // least one delimiter.
  if (StrIsEmptyA(delimiters)) delimiters = ",";
  bool wide = IsUtf16RecordEncoding(encoding);
  DelimiterSet set(delimiters, wide);
  if (wide) {
    SplitFields<wchar_t>(line, fields, set, encoding, flags);
  } else {
    SplitFields<char>(line, fields, set, encoding, flags);
  }
}

bool UnquoteDelimitedFieldA(String& field, uint32_t flags) { return UnquoteField<char>(field, flags); }

bool UnquoteDelimitedFieldW(String& field, uint32_t flags) { return UnquoteField<wchar_t>(field, flags); }


MemoryRecordSource::MemoryRecordSource(const String& data, int encoding, int position)
    : data_(data), wide_(IsUtf16RecordEncoding(encoding)), swapped_(encoding == kRecordUtf16BE), position_(position) {}

// Returns the unit in native byte order without moving, or -1 at the end. A negative position also
// counts as the end.
int MemoryRecordSource::PeekUnit() {
  if (position_ < 0) return -1;
  // The unsigned cast keeps byte 0xFF apart from the -1 that marks the end.
  if (!wide_) return position_ < data_.Length() ? static_cast<unsigned char>(data_.CharAtA(position_)) : -1;
  // A UTF-16 unit needs two bytes, so a single byte left over is treated as the end.
  if (position_ + 1 >= data_.Length()) return -1;
  uint16_t unit = data_.Word16At(position_);
  return swapped_ ? ((unit & 0xFF) << 8) | (unit >> 8) : unit;
}

void MemoryRecordSource::SkipUnit() {
  if (PeekUnit() >= 0) position_ += wide_ ? 2 : 1;
}

bool ReadDelimitedRecordFrom(RecordUnitSource& in, String& record, int encoding, uint32_t flags,
                             const char* delimiters, String* comments) {
  bool wide = IsUtf16RecordEncoding(encoding);
  DelimiterSet set(delimiters, wide);
  RecordReader reader(in, wide, flags, set);
  for (;;) {
    while (IsBreakUnit(reader.Peek())) reader.Skip();
    // False means the source ended before a record began. The record is then left untouched,
    // although comment lines may already have been appended.
    if (reader.Peek() < 0) return false;
    if (!(flags & kDelimitedComments) || reader.Peek() != '#') break;
    String line;
    reader.TakeCommentLine(line);
    // Comments are handed over as UTF-16 for UTF-8 input, whereas the record itself stays in UTF-8
    // bytes until its fields are split.
    if (encoding == kRecordUtf8) ConvertToUtf16InPlace(line, kCodePageUtf8);
    if (comments != nullptr) comments->Append(line);
  }
  String text;
  // With an empty delimiter set no field structure is followed; the record is one line, and any
  // quote in it, not just one at the start of a field, can hide a break.
  if (set.IsEmpty()) {
    reader.TakeQuotedLine(text);
  } else {
    reader.TakeFields(text);
  }
  record.Take(text);
  return true;
}

// Appends the field alone, without a delimiter or line end. lineEnd only replaces breaks inside
// the field, and it must point to text of the encoding's width and byte order because it is copied
// as it is.
void AppendDelimitedField(String& out, const String& field, int encoding, uint32_t flags, const void* lineEnd) {
  if (IsUtf16RecordEncoding(encoding)) {
    RecordWriter<wchar_t> writer(out, encoding == kRecordUtf16BE);
    WriteField(writer, field, flags, static_cast<const wchar_t*>(lineEnd));
  } else {
    RecordWriter<char> writer(out, false);
    WriteField(writer, field, flags, static_cast<const char*>(lineEnd));
  }
}

void AppendDelimitedList(String& out, int encoding, uint32_t flags, Collection<String>& list, char delimiter,
                         const void* lineEnd) {
  // An empty list writes nothing, not even the line end.
  if (list.count == 0) return;
  if (IsUtf16RecordEncoding(encoding)) {
    WriteList(out, encoding == kRecordUtf16BE, flags, list, delimiter, static_cast<const wchar_t*>(lineEnd));
  } else {
    WriteList(out, false, flags, list, delimiter, static_cast<const char*>(lineEnd));
  }
}

void AppendDelimitedRecordVA(String& out, uint32_t flags, const char* field, va_list more) {
  WriteRecord<char>(out, false, flags, field, more);
}

void AppendDelimitedRecordA(String& out, uint32_t flags, const char* field, ...) {
  va_list more;
  va_start(more, field);
  AppendDelimitedRecordVA(out, flags, field, more);
  va_end(more);
}

void AppendDelimitedRecordVW(String& out, int encoding, uint32_t flags, const wchar_t* field, va_list more) {
  WriteRecord<wchar_t>(out, encoding == kRecordUtf16BE, flags, field, more);
}

void AppendDelimitedRecordW(String& out, int encoding, uint32_t flags, const wchar_t* field, ...) {
  va_list more;
  va_start(more, field);
  AppendDelimitedRecordVW(out, encoding, flags, field, more);
  va_end(more);
}

StreamRecordSource::StreamRecordSource(InputStream& in, int encoding)
    : in_(in), wide_(IsUtf16RecordEncoding(encoding)), swapped_(encoding == kRecordUtf16BE) {}

int StreamRecordSource::PeekUnit() {
  if (!wide_) {
    uint8_t byte = 0;
    return in_.PeekByte(&byte) ? byte : -1;
  }
  uint16_t unit = 0;
  if (!in_.Peek16(&unit)) return -1;
  return swapped_ ? ((unit & 0xFF) << 8) | (unit >> 8) : unit;
}

void StreamRecordSource::SkipUnit() {
  // Peeks first so that the stream is not moved beyond its end.
  if (PeekUnit() >= 0) in_.SeekRelative(wide_ ? 2 : 1);
}

bool ReadDelimitedRecord(InputStream& in, String& record, int encoding, uint32_t flags, const char* delimiters,
                         String* comments) {
  // The source object holds no look-ahead of its own, so a new one for each call carries on where
  // the stream stands.
  StreamRecordSource source(in, encoding);
  return ReadDelimitedRecordFrom(source, record, encoding, flags, delimiters, comments);
}

bool WriteDelimitedField(OutputStream& out, const String& field, int encoding, uint32_t flags, const void* lineEnd) {
  String bytes;
  AppendDelimitedField(bytes, field, encoding, flags, lineEnd);
  return out.WriteString(bytes);
}

bool WriteDelimitedList(OutputStream& out, int encoding, uint32_t flags, Collection<String>& list, char delimiter,
                        const void* lineEnd) {
  // Only an initial capacity that saves regrowth; longer records are not cut.
  constexpr int kRecordReserve = 4000;
  String bytes;
  bytes.Reserve(kRecordReserve);
  AppendDelimitedList(bytes, encoding, flags, list, delimiter, lineEnd);
  return out.WriteString(bytes);
}

bool WriteDelimitedRecordA(OutputStream& out, uint32_t flags, const char* field, ...) {
  // The record is completed in memory and then passed to the stream in a single write, whose
  // result is returned.
  String bytes;
  va_list more;
  va_start(more, field);
  AppendDelimitedRecordVA(bytes, flags, field, more);
  va_end(more);
  return out.WriteString(bytes);
}

bool WriteDelimitedRecordW(OutputStream& out, int encoding, uint32_t flags, const wchar_t* field, ...) {
  String bytes;
  va_list more;
  va_start(more, field);
  AppendDelimitedRecordVW(bytes, encoding, flags, field, more);
  va_end(more);
  return out.WriteString(bytes);
}
