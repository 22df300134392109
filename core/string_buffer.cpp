// String: growth rules, the core edit, the assign/append/insert families, width conversions and formatting.
#include "core/string_buffer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "core/fatal.h"
#include "core/memory.h"

namespace {

// Manages one heap block that holds either bytes or 16-bit units, with the length counted in bytes
// and two zero bytes kept behind it. Edits of a range go through Splice, which has PrepareGap open
// or close the space and then copies the new bytes in; appends of several pieces go through
// AppendRuns, which measures them all and resizes once. Both detect a source inside the String's
// own block, since a resize could free it before it is read. The resize methods differ in how much
// spare room they leave and in whether they report a lack of memory or end in the fatal path.
// Pointers into the block hold until the next call that may resize it.
constexpr int kFormatBufferUnits = 16384;
constexpr int kListAppendSlackA = 1024;
constexpr int kListAppendSlackW = 2048;
constexpr int kOutOfRangeAtLine = 21597;

const char kEmptyTextA[1] = "";
const wchar_t kEmptyTextW[1] = L"";

// Capacity the size rule gives a String of n bytes.
int64_t SizeForLength(int64_t n) {
  // The two terminator bytes are part of the result: 10 bytes get a block of 12, 100 get 140 and
  // 20000 get 21024.
  if (n < 64) return n + 2;
  if (n < 16384) return n + 40;
  return n + 1024;
}

// Spare room an edit leaves behind a new length of n bytes, so that the common small
// edits at the end reallocate rarely.
int EditSlack(int n) {
  // The slack includes the two terminator bytes: a new length of 10 gets a block of 24, so 12 more
  // bytes fit before the next resize.
  if (n < 128) return 14;
  if (n < 4096) return 48;
  if (n < 16384) return 96;
  return 2048;
}

// A block is kept while it is large enough and wastes at most 1024 bytes.
bool IsOutsideReallocationWindow(int n, int capacity) {
  // A block of 21024 bytes made for length 20000 serves lengths from 20000 to 21022; 19999 or
  // 21023 calls for a resize.
  return n > capacity - 2 || n < capacity - 1024;
}

[[noreturn]] void NoMemoryFor(int64_t size) {
  ThrowBadAlloc(static_cast<size_t>(std::min<int64_t>(size, SIZE_MAX)));
}

// A length that does not fit the int fields can never be allocated: it takes the
// out-of-memory path rather than wrapping to a negative length, which would free the text.
int LengthOrNoMemory(int64_t n) {
  if (n > INT_MAX) NoMemoryFor(n);
  return static_cast<int>(n);
}

// Units to bytes, saturated: 0x7fffffff units still reach "to the end", and a huge
// length goes to the out-of-memory path instead of wrapping.
int UnitsToBytes(int units) {
  return static_cast<int>(std::clamp<int64_t>(int64_t{units} * 2, INT_MIN, INT_MAX));
}

// True when p lies anywhere in the String's block, spare capacity included: such a
// source would be freed by a reallocation before it is read.
bool LiesInBlock(const String& s, const void* p) {
  // One unsigned comparison covers both ends: a pointer below the block wraps to a huge
  // difference. With capacity 0 the answer is false for any pointer.
  return reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(s.Data()) <
         static_cast<uintptr_t>(s.Capacity());
}

// A source in the String's own block would be freed or overwritten by the resize before it is
// read: then the text is built in a new String, which the old one takes over. True when so.
template <typename Build>
bool BuiltAnewFromOwnBlock(String& s, const void* source, Build build) {
  if (!LiesInBlock(s, source)) return false;
  String built;
  // The old block stays alive until Take, so build can still read from it. Callers run the same
  // method again on the new String, whose capacity is 0, so this path is not entered a second
  // time.
  build(built);
  s.Take(built);
  return true;
}

// Without the cast to uint8_t a byte such as 0x80 could be sign-extended and set all the higher
// bits of the values put together from it.
uint32_t ByteAt(const char* p, int i) { return static_cast<uint8_t>(p[i]); }

// The bytes 34 12 give 0x1234. Reading byte by byte works at odd positions too.
uint32_t ReadLE16(const char* p) { return ByteAt(p, 0) | ByteAt(p, 1) << 8; }

uint32_t ReadLE32(const char* p) { return ReadLE16(p) | ReadLE16(p + 2) << 16; }

// Bits above the low 16 are dropped, so callers may pass a whole 32-bit word for its lower half.
void WriteLE16(char* p, uint32_t value) {
  p[0] = static_cast<char>(value);
  p[1] = static_cast<char>(value >> 8);
}

// The two overloads let the templates below measure either character type by the same name.
int MeasureText(const char* text) { return StrLenA(text); }
int MeasureText(const wchar_t* text) { return StrLenW(text); }

int VFormatBounded(char* buffer, int size, const char* format, va_list args) {
  return VFormatBoundedA(buffer, size, format, args);
}
int VFormatBounded(wchar_t* buffer, int size, const wchar_t* format, va_list args) {
  return VFormatBoundedW(buffer, size, format, args);
}

// A stretch of bytes owned by someone else. A count of zero or less means there is nothing to
// copy.
struct ByteRun {
  const void* bytes;
  int64_t n;
};

template <typename Char>
ByteRun TextRun(const Char* text) {
  // Multiplied in 64 bits, as twice the units of a very long wide text would not fit an int.
  return {text, int64_t{MeasureText(text)} * static_cast<int64_t>(sizeof(Char))};
}

// A NULL-ended argument list of C strings; every walk measures the parts anew.
template <typename Char>
class CStringArgs {
public:
  CStringArgs(const Char* first, va_list args) : first_(first) { va_copy(args_, args); }
  ~CStringArgs() { va_end(args_); }
  CStringArgs(const CStringArgs&) = delete;
  CStringArgs& operator=(const CStringArgs&) = delete;

  template <typename Visit>
  void ForEach(Visit visit) {
    // Each walk uses a copy of the list because a va_list can be run through just once, and
    // AppendRuns walks twice: to measure and to copy.
    va_list walk;
    va_copy(walk, args_);
    // The test comes before the next va_arg, so a null first part is an empty list and nothing is
    // read past the ending null.
    for (const Char* part = first_; part; part = va_arg(walk, const Char*)) visit(TextRun(part));
    va_end(walk);
  }

private:
  const Char* first_;
  va_list args_;
};

// A NULL-ended array of C strings.
template <typename Char>
class CStringArray {
public:
  explicit CStringArray(const Char* const* parts) : parts_(parts) {}

  template <typename Visit>
  void ForEach(Visit visit) {
    // A null array counts as an empty list.
    for (int i = 0; parts_ && parts_[i]; ++i) visit(TextRun(parts_[i]));
  }

private:
  const Char* const* parts_;
};

// Two fixed runs with the same ForEach as the lists above. Giving a run the length 0 leaves it
// out, which is how an optional line break is passed.
class RunPair {
public:
  RunPair(ByteRun first, ByteRun second) : first_(first), second_(second) {}

  template <typename Visit>
  void ForEach(Visit visit) {
    visit(first_);
    visit(second_);
  }

private:
  ByteRun first_;
  ByteRun second_;
};

// Appends all runs with one resize. A run inside the String's block must outlive that
// resize, so the text is then built in a new String that replaces the old one.
template <typename Runs, typename Resize>
void AppendRuns(String& s, Runs& runs, Resize resize) {
  int64_t added = 0;
  bool aliased = false;
  runs.ForEach([&](ByteRun run) {
    added += std::max<int64_t>(run.n, 0);
    // Empty runs are ignored here, since no byte of them will be read.
    aliased = aliased || (run.n > 0 && LiesInBlock(s, run.bytes));
  });
  // Leaves the String and its block untouched when there is nothing to add.
  if (added == 0) return;
  int oldLength = s.Length();
  int newLength = LengthOrNoMemory(oldLength + added);
  String built;
  String& target = aliased ? built : s;
  // The caller's resize function decides on the spare room; AppendRuns needs just newLength bytes
  // plus the terminators.
  resize(target, newLength);
  // In the aliased case s is left alone until the end, so its old text and the runs pointing into
  // it can still be read.
  if (aliased) CopyBytes(target.Data(), s.Data(), oldLength);
  char* out = target.Data() + oldLength;
  // The second walk must meet the same lengths as the first, or the copy would run past newLength.
  // This holds because nothing the runs point to has changed in between.
  runs.ForEach([&](ByteRun run) {
    if (run.n <= 0) return;
    CopyBytes(out, run.bytes, static_cast<int>(run.n));
    out += run.n;
  });
  if (aliased) s.Take(built);
}

template <typename Char, typename Resize>
void AppendArgs(String& s, const Char* first, va_list args, Resize resize) {
  CStringArgs<Char> parts(first, args);
  AppendRuns(s, parts, resize);
}

// These four are the resize policies handed to AppendRuns. The slack of the last two includes the
// terminators: parts of 5 bytes in all, appended to an empty String with slack 1024, get a block
// of 1029.
void ResizeBySizeRule(String& s, int n) { s.SetLength(n); }
void ResizeExactly(String& s, int n) { s.SetLengthExact(n); }
void ResizeWithSlackA(String& s, int n) { s.SetLengthSlack(n, kListAppendSlackA); }
void ResizeWithSlackW(String& s, int n) { s.SetLengthSlack(n, kListAppendSlackW); }

// The 16384-unit stack buffer takes nearly all texts with one heap touch; longer ones
// are formatted again into a new String (the arguments may point into the old one,
// which a reallocation would free).
template <typename Char>
void AppendFormatted(String& s, const Char* format, va_list args) {
  Char buffer[kFormatBufferUnits];
  va_list firstPass;
  // The first pass uses up its list, and args is needed once more if the text does not fit.
  va_copy(firstPass, args);
  int needed = VFormatBounded(buffer, kFormatBufferUnits, format, firstPass);
  va_end(firstPass);
  // A formatting error leaves the String as it was.
  if (needed < 0) return;
  constexpr int kUnitBytes = sizeof(Char);
  // The buffer must also hold the terminator, so 16383 units are the most that fit.
  if (needed < kFormatBufferUnits) {
    // The text is already complete on the stack, so growing the String cannot hurt arguments that
    // point into it.
    s.AppendBytes(buffer, needed * kUnitBytes);
    return;
  }
  int oldLength = s.Length();
  String built;
  // Units become bytes here: 20000 wide units behind 100 old bytes make a length of 40100.
  char* out = built.SetLength(LengthOrNoMemory(oldLength + int64_t{needed} * kUnitBytes));
  CopyBytes(out, s.Data(), oldLength);
  // The extra unit is the terminator. It falls into the two spare bytes behind the length, which
  // is just enough for a wide one.
  VFormatBounded(reinterpret_cast<Char*>(out + oldLength), needed + 1, format, args);
  s.Take(built);
}

}  // namespace

String::String(const char* text) { AssignBytes(text, kMeasureLength); }

String::String(const void* bytes, int n) { AssignBytes(bytes, n); }

// The count is given, not measured, so a zero byte makes a String of length 1.
String::String(char byte) { AssignBytes(&byte, 1); }

String::String(const wchar_t* text) { AssignW(text); }

String::String(const String& other) { Assign(other); }

String::String(String&& other) noexcept { Take(other); }

String::String(const String& first, const char* second) { SetConcatA(first, second); }

String::String(const char* first, const String& second) { SetConcatA(first, second); }

String::String(const String& first, const wchar_t* second) { SetConcatW(first, second); }

String::String(const wchar_t* first, const String& second) { SetConcatW(first, second); }

String::~String() { Free(); }

// Assigning a String to itself is harmless: AssignBytes finds the source in its own data and keeps
// the whole range.
String& String::operator=(const String& other) {
  Assign(other);
  return *this;
}

String& String::operator=(String&& other) noexcept {
  Take(other);
  return *this;
}

String& String::operator=(const char* text) {
  AssignBytes(text, kMeasureLength);
  return *this;
}

String String::FromManyA(const char* first, ...) {
  va_list args;
  va_start(args, first);
  String joined;
  // The exact size suits a finished result: the block holds the text and its two terminators, with
  // nothing spare.
  AppendArgs(joined, first, args, ResizeExactly);
  va_end(args);
  return joined;
}

String String::FromManyW(const wchar_t* first, ...) {
  va_list args;
  va_start(args, first);
  String joined;
  AppendArgs(joined, first, args, ResizeExactly);
  va_end(args);
  return joined;
}

String String::FromFormatA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  String formatted;
  formatted.AppendFormatVA(format, args);
  va_end(args);
  return formatted;
}

String String::FromFormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  String formatted;
  formatted.AppendFormatVW(format, args);
  va_end(args);
  return formatted;
}

// Gives an empty text in place of null, so the result can go straight to code that expects a C
// string.
const char* String::TextA() const { return data_ ? data_ : kEmptyTextA; }

const wchar_t* String::TextW() const {
  return data_ ? reinterpret_cast<const wchar_t*>(data_) : kEmptyTextW;
}

// The size counts the whole block, terminators included. The length is not touched, so the caller
// must set it and write the terminators afterwards.
void String::ResizeBlock(int64_t size) {
  if (size > INT_MAX) NoMemoryFor(size);
  data_ = static_cast<char*>(ReallocOrDie(data_, static_cast<size_t>(size)));
  capacity_ = static_cast<int>(size);
}

bool String::TryResizeBlock(int64_t size) {
  if (size > INT_MAX) return false;
  void* block = ReallocOrNull(data_, static_cast<size_t>(size));
  // On failure data_ and capacity_ keep their values, and the String still describes its old
  // block.
  if (!block) return false;
  data_ = static_cast<char*>(block);
  capacity_ = static_cast<int>(size);
  return true;
}

// Needs a block of at least n + 2 bytes. Two zeros end the text for readers of bytes and of 16-bit
// units alike.
void String::SetLengthAndTerminate(int n) {
  length_ = n;
  data_[n] = 0;
  data_[n + 1] = 0;
}

// Meaningful just for a pointer into the block, so callers ask ContainsPointer first.
int String::OffsetOf(const void* p) const {
  return static_cast<int>(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(data_));
}

// Existing bytes up to the new length are kept, while added ones hold whatever was in the block,
// so the caller has to fill them. A length of zero or less frees the block and gives null.
char* String::SetLength(int n) {
  if (n <= 0) {
    Free();
    return nullptr;
  }
  if (n == length_) return data_;
  // From empty, length 100 makes a block of 140; lengths up to 138 then fit in it, and 139 resizes
  // it to 179.
  if (IsOutsideReallocationWindow(n, capacity_)) ResizeBlock(SizeForLength(n));
  SetLengthAndTerminate(n);
  return data_;
}

char* String::TrySetLength(int n) {
  if (n <= 0) {
    Free();
    return nullptr;
  }
  if (n == length_) return data_;
  // When memory is short the old text and length survive. Null alone is no proof of failure, as a
  // length of zero or less gives it too.
  if (IsOutsideReallocationWindow(n, capacity_) && !TryResizeBlock(SizeForLength(n))) return nullptr;
  SetLengthAndTerminate(n);
  return data_;
}

char* String::SetLengthExact(int n) {
  if (n < 1) {
    Free();
    return nullptr;
  }
  int64_t size = int64_t{n} + 2;
  // There is no early return for an unchanged length here. Compact relies on that: length 5 in a
  // block of 24 bytes is cut down to a block of 7.
  if (capacity_ != size) ResizeBlock(size);
  SetLengthAndTerminate(n);
  return data_;
}

char* String::TrySetLengthExact(int n) {
  if (n <= 0) {
    Free();
    return nullptr;
  }
  if (n == length_) return data_;
  // The size is exact when a resize is needed; a block already inside the window is kept with its
  // spare bytes.
  if (IsOutsideReallocationWindow(n, capacity_) && !TryResizeBlock(int64_t{n} + 2)) return nullptr;
  SetLengthAndTerminate(n);
  return data_;
}

wchar_t* String::SetLengthExactW(int units) {
  return reinterpret_cast<wchar_t*>(SetLengthExact(UnitsToBytes(units)));
}

void String::Compact() { SetLengthExact(length_); }

char* String::SetLengthSlack(int n, int slack) {
  if (n <= 0) {
    Free();
    return nullptr;
  }
  if (n == length_) return data_;
  // Resizes to grow, not to shrink, so a String that becomes shorter keeps its room for later
  // edits. The minimum of 2 saves space for the terminators even when a caller passes no slack.
  if (n > capacity_ - 2) ResizeBlock(int64_t{n} + std::max(slack, 2));
  SetLengthAndTerminate(n);
  return data_;
}

// Never shortens the text. True tells the caller that the block was resized, so pointers into it
// may be stale.
bool String::GrowLengthTo(int n, int slack) {
  if (n > capacity_ - 2) {
    SetLengthSlack(n, slack);
    return true;
  }
  if (n > length_) SetLengthAndTerminate(n);
  return false;
}

char* String::Reserve(int bytes) {
  // The argument is a size for the whole block, terminators included, and a request below the
  // present text has no effect.
  int64_t wanted = std::max(int64_t{bytes}, int64_t{length_} + 2);
  if (wanted > capacity_) ResizeBlock(wanted);
  // Gives a new block its terminators, so that it can be read as an empty text at once.
  if (length_ == 0) SetLengthAndTerminate(0);
  return data_;
}

wchar_t* String::ReserveW(int units) { return reinterpret_cast<wchar_t*>(Reserve(UnitsToBytes(units))); }

char* String::ClearReserve(int n) {
  int64_t size = int64_t{std::max(n, 0)} + 2;
  // The test is for a different size, not a smaller one, so a larger block is cut down to n + 2
  // bytes as well.
  if (size != capacity_) TryResizeBlock(size);
  SetEmpty();
  return data_;
}

char* String::GrowBy(int n) {
  if (n < 0) return nullptr;
  int oldLength = length_;
  SetLength(LengthOrNoMemory(int64_t{oldLength} + n));
  // The result is computed from the block as it stands after the resize. There is no block when an
  // empty String grows by 0, and the answer is null.
  return data_ ? data_ + oldLength : nullptr;
}

wchar_t* String::GrowByW(int units) { return reinterpret_cast<wchar_t*>(GrowBy(UnitsToBytes(units))); }

char* String::TryGrowBy(int n) {
  int64_t wanted = int64_t{length_} + n;
  // The sum is checked in 64 bits, so a length past INT_MAX is reported as null and does not reach
  // the fatal path.
  if (n < 0 || wanted > INT_MAX) return nullptr;
  int oldLength = length_;
  if (!TrySetLength(static_cast<int>(wanted))) return nullptr;
  return data_ + oldLength;
}

int String::FixLengthA() {
  if (!data_) return 0;
  // The outside writer may have filled every byte; the two bytes at capacity - 2 are
  // the last place a terminator can be.
  SetLengthExact(StrNLenA(data_, capacity_ - 2));
  return length_;
}

int String::FixLengthExactW() {
  if (!data_) return 0;
  // Counts whole units that fit before the last two bytes: a block of 11 bytes has room for 4.
  int units = StrNLenW(reinterpret_cast<const wchar_t*>(data_), (capacity_ - 2) / 2);
  SetLengthExactW(units);
  return units;
}

// Makes the length even so that the data can be taken as whole 16-bit units. A length of 1 becomes
// 0, which frees the block.
bool String::DropDanglingByteW() {
  if (length_ % 2 == 0) return false;
  SetLength(length_ - 1);
  return true;
}

int String::FixLengthW() {
  if (!data_) return 0;
  int units = StrNLenW(reinterpret_cast<const wchar_t*>(data_), (capacity_ - 2) / 2);
  // Unlike FixLengthExactW this keeps the block at its size, even when the text turns out empty.
  SetLengthAndTerminate(units * 2);
  return units;
}

void String::Free() {
  std::free(data_);
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
}

// Keeps the block for reuse. The capacity tests cover a String that has none.
void String::SetEmpty() {
  length_ = 0;
  if (capacity_ > 0) data_[0] = 0;
  if (capacity_ > 1) data_[1] = 0;
}

char& String::At(int pos) {
  // An index outside the text counts as a program error and goes to the fatal path; CharAtA and
  // CharPtrA answer 0 or null.
  if (pos < 0 || pos >= length_) InternalFatalError(VQ_MODULE_CORE, kOutOfRangeAtLine);
  return data_[pos];
}

char String::At(int pos) const { return const_cast<String*>(this)->At(pos); }

// Position -1 gives 0 as well, so the last character of an empty String can be asked for without a
// test beforehand.
char String::CharAtA(int pos) const { return pos >= 0 && pos < length_ ? data_[pos] : 0; }

wchar_t String::CharAtW(int index) const {
  return IsIndexOutsideW(index) ? 0 : static_cast<wchar_t>(ReadLE16(data_ + 2 * index));
}

char* String::CharPtrA(int pos) { return pos >= 0 && pos < length_ ? data_ + pos : nullptr; }

const char* String::CharPtrA(int pos) const { return const_cast<String*>(this)->CharPtrA(pos); }

wchar_t* String::CharPtrW(int index) {
  return IsIndexOutsideW(index) ? nullptr : reinterpret_cast<wchar_t*>(data_ + 2 * index);
}

const wchar_t* String::CharPtrW(int index) const { return const_cast<String*>(this)->CharPtrW(index); }

bool String::SetCharA(int pos, char byte) {
  if (pos < 0 || pos >= length_) return false;
  data_[pos] = byte;
  return true;
}

bool String::SetCharW(int index, wchar_t unit) {
  if (IsIndexOutsideW(index)) return false;
  WriteLE16(data_ + 2 * index, unit);
  return true;
}

bool String::IsIndexOutsideW(int index) const { return index < 0 || index >= LengthW(); }

uint16_t String::Word16At(int pos) const {
  // The position is in bytes and may be odd. Comparing with length_ - 2 avoids an overflow in pos
  // + 2 and also rejects lengths 0 and 1. A stored 0xFFFF looks the same as the out-of-range
  // answer.
  return pos >= 0 && pos <= length_ - 2 ? static_cast<uint16_t>(ReadLE16(data_ + pos)) : 0xFFFF;
}

uint16_t String::Word16AtOrZero(int pos) const {
  return pos >= 0 && pos <= length_ - 2 ? static_cast<uint16_t>(ReadLE16(data_ + pos)) : 0;
}

bool String::SetWord16At(int pos, uint16_t value) {
  if (pos < 0 || pos > length_ - 2) return false;
  WriteLE16(data_ + pos, value);
  return true;
}

bool String::SetInt32At(int pos, int32_t value) {
  if (pos < 0 || pos > length_ - 4) return false;
  uint32_t bits = static_cast<uint32_t>(value);
  // Stored as two little-endian halves: 0x11223344 becomes the bytes 44 33 22 11.
  WriteLE16(data_ + pos, bits);
  WriteLE16(data_ + pos + 2, bits >> 16);
  return true;
}

int32_t String::Int32At(int pos) const {
  // A stored -1 cannot be told from the out-of-range answer, so where that matters the caller has
  // to compare the length.
  return pos >= 0 && pos <= length_ - 4 ? static_cast<int32_t>(ReadLE32(data_ + pos)) : -1;
}

uint32_t String::UInt32BEAt(int pos) const {
  if (pos < 0 || pos > length_ - 4) return 0xFFFFFFFF;
  const char* p = data_ + pos;
  // The highest byte comes first: 12 34 56 78 gives 0x12345678.
  return ByteAt(p, 0) << 24 | ByteAt(p, 1) << 16 | ByteAt(p, 2) << 8 | ByteAt(p, 3);
}

uint32_t String::UInt16BEAt(int pos) const {
  // A value read here is at most 0xFFFF, so this answer is unmistakable.
  if (pos < 0 || pos > length_ - 2) return 0xFFFFFFFF;
  return ByteAt(data_ + pos, 0) << 8 | ByteAt(data_ + pos, 1);
}

// Covers the text alone, where LiesInBlock covers the spare bytes too: a pointer to the terminator
// gives false here.
bool String::ContainsPointer(const void* p) const {
  return data_ && reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(data_) <
                      static_cast<uintptr_t>(length_);
}

// Turns the count bytes at pos into n bytes for the caller to fill, keeping what lies before and
// behind. True promises that pos lies in the text and that n is not negative. False means that
// nothing was changed.
bool String::PrepareGap(int pos, int count, int n) {
  if (pos < 0 || pos > length_) return false;
  if (count > 0) {
    if (n < 0) return false;
    // With length 10, position 8 and count 5, just 2 bytes are replaced.
    count = std::min(count, length_ - pos);
  } else {
    // Removing nothing and inserting nothing gives false, so appending an empty text ends here.
    if (n <= 0) return false;
    count = 0;
  }
  // Nothing lies behind the range, so setting the length is enough. A new length of 0 frees the
  // block.
  if (pos + count >= length_) {
    int newLength = LengthOrNoMemory(int64_t{pos} + n);
    SetLengthSlack(newLength, EditSlack(newLength));
    return true;
  }
  int tail = length_ - pos - count + 1;  // the bytes behind the range and one terminator byte
  if (n < count) {
    // The tail moves before the resize, which may cut the block or write terminators over it.
    // Replacing 3 bytes at 1 by 1 in "abcdef" moves "ef" and a zero from 4 to 2, and the length
    // becomes 4.
    MoveBytes(data_ + pos + n, data_ + pos + count, tail);
    SetLength(length_ - count + n);
  } else if (n > count) {
    int newLength = LengthOrNoMemory(int64_t{length_} - count + n);
    // Here the room must exist before the tail can move up. Replacing 1 byte at 1 by 3 in "abcdef"
    // makes the length 8 and moves "cdef" from 2 to 4. When n equals count neither step is needed.
    SetLengthSlack(newLength, EditSlack(newLength));
    MoveBytes(data_ + pos + n, data_ + pos + count, tail);
  }
  return true;
}

bool String::PrepareGapW(int index, int count, int units) {
  return PrepareGap(UnitsToBytes(index), UnitsToBytes(count), UnitsToBytes(units));
}

bool String::Splice(int pos, int count, const void* src, int n) {
  // Without a source the call is a plain deletion.
  if (!src) n = 0;
  if (n > 0 && LiesInBlock(*this, src)) {
    // Making the gap may reallocate the block and moves the bytes behind the range,
    // so a source inside this String is copied out first.
    String source;
    CopyBytes(source.SetLengthExact(n), src, n);
    // The copy has a block of its own, so the second call goes straight on to the gap.
    return Splice(pos, count, source.data_, n);
  }
  if (!PrepareGap(pos, count, n)) return false;
  CopyBytes(data_ + pos, src, n);
  return true;
}

void String::Assign(const String& other) { AssignBytes(other.data_, other.length_); }

void String::AssignBytes(const void* bytes, int n) {
  if (n == kMeasureLength) n = StrLenA(static_cast<const char*>(bytes));
  if (!bytes || n <= 0) {
    Free();
    return;
  }
  if (ContainsPointer(bytes)) {
    // A part of the String's own text is kept by cutting away the rest: taking 3 bytes from offset
    // 6 of "hello world" leaves "wor". A count that runs past the end is cut there.
    KeepRangeA(OffsetOf(bytes), n);
    return;
  }
  Splice(0, kMeasureLength, bytes, n);
}

void String::AssignW(const wchar_t* text, int units) {
  if (units == kMeasureLength) units = StrLenW(text);
  AssignBytes(text, UnitsToBytes(units));
}

// Looks at no more than max units, so the source needs no terminator within them.
void String::AssignBoundedW(const wchar_t* text, int max) { AssignW(text, StrNLenW(text, max)); }

void String::AssignLineA(const char* text) {
  if (!text) {
    Free();
    return;
  }
  // Stops at the first line break or terminator and leaves the break out. A text that starts with
  // a break makes the String empty.
  int n = 0;
  while (text[n] != 0 && text[n] != '\r' && text[n] != '\n') ++n;
  AssignBytes(text, n);
}

void String::SetBytesExact(const void* bytes, int n) {
  if (n == kMeasureLength) n = StrLenA(static_cast<const char*>(bytes));
  if (!bytes || n <= 0) {
    Free();
    return;
  }
  // The source may be any part of the own block, even all of it, as when SetBytes gets the String
  // itself.
  if (BuiltAnewFromOwnBlock(*this, bytes, [&](String& built) { built.SetBytesExact(bytes, n); })) return;
  CopyBytes(SetLengthExact(n), bytes, n);
}

void String::SetBytes(const String& other) { SetBytesExact(other.data_, other.length_); }

void String::SetBytesA(const char* text) { SetBytesExact(text, kMeasureLength); }

void String::SetBytesW(const wchar_t* text, int units) {
  if (units == kMeasureLength) units = StrLenW(text);
  SetBytesExact(text, UnitsToBytes(units));
}

bool String::TryAssignBytes(const void* bytes, int n) {
  if (n == kMeasureLength) n = StrLenA(static_cast<const char*>(bytes));
  if (!bytes || n <= 0) {
    Free();
    return true;
  }
  bool copied = true;
  if (BuiltAnewFromOwnBlock(*this, bytes, [&](String& built) { copied = built.TryAssignBytes(bytes, n); })) {
    // If this copy failed, the String has taken over an empty one, so it ends up empty just as in
    // the failure case below.
    return copied;
  }
  if (!TrySetLengthExact(n)) {
    // After a failure the String is empty and does not keep its old text, so false cannot be
    // followed by stale data.
    Free();
    return false;
  }
  CopyBytes(data_, bytes, n);
  return true;
}

void String::SetConcatBytes(const void* first, int firstBytes, const void* second, int secondBytes) {
  // With one side empty this is a plain assignment; with both empty it frees the String.
  if (firstBytes <= 0) {
    AssignBytes(second, secondBytes);
    return;
  }
  if (secondBytes <= 0) {
    AssignBytes(first, firstBytes);
    return;
  }
  // Joined in a separate String because either side may be this one.
  String joined;
  char* out = joined.SetLengthExact(LengthOrNoMemory(int64_t{firstBytes} + secondBytes));
  CopyBytes(out, first, firstBytes);
  CopyBytes(out + firstBytes, second, secondBytes);
  Take(joined);
}

void String::SetConcatA(const String& first, const char* second) {
  SetConcatBytes(first.data_, first.length_, second, StrLenA(second));
}

void String::SetConcatA(const char* first, const String& second) {
  SetConcatBytes(first, StrLenA(first), second.data_, second.length_);
}

void String::SetConcatA(const String& first, const String& second) {
  SetConcatBytes(first.data_, first.length_, second.data_, second.length_);
}

void String::SetConcatA(const char* first, const char* second) {
  SetConcatBytes(first, StrLenA(first), second, StrLenA(second));
}

void String::SetConcatW(const String& first, const wchar_t* second) {
  SetConcatBytes(first.data_, first.length_, second, UnitsToBytes(StrLenW(second)));
}

void String::SetConcatW(const wchar_t* first, const String& second) {
  SetConcatBytes(first, UnitsToBytes(StrLenW(first)), second.data_, second.length_);
}

void String::SetConcatW(const wchar_t* first, const wchar_t* second) {
  SetConcatBytes(first, UnitsToBytes(StrLenW(first)), second, UnitsToBytes(StrLenW(second)));
}

void String::SetManyA(const char* first, ...) {
  va_list args;
  va_start(args, first);
  // The parts may point into this String, so its old text stays until the joined one is complete.
  String joined;
  AppendArgs(joined, first, args, ResizeBySizeRule);
  va_end(args);
  Take(joined);
}

void String::SetManyW(const wchar_t* first, ...) {
  va_list args;
  va_start(args, first);
  String joined;
  AppendArgs(joined, first, args, ResizeBySizeRule);
  va_end(args);
  Take(joined);
}

void String::SetManyA(const char* const* parts) {
  // The block is reused here, so the parts must lie outside this String: its first bytes are
  // zeroed before they are read.
  SetEmpty();
  AppendManyA(parts);
}

void String::SetManyW(const wchar_t* const* parts) {
  SetEmpty();
  AppendManyW(parts);
}

void String::Take(String& other) {
  // Without this test Free would destroy the text that is about to be taken.
  if (&other == this) return;
  Free();
  data_ = other.data_;
  length_ = other.length_;
  capacity_ = other.capacity_;
  // The block now has one owner; left in place, this pointer would have it freed twice.
  other.data_ = nullptr;
  other.length_ = 0;
  other.capacity_ = 0;
}

void String::Move(String& other) { Take(other); }

void String::Swap(String& a, String& b) {
  String held;
  // No bytes are copied, just the blocks change hands. With a and b the same String the text goes
  // to held and comes back.
  held.Take(a);
  a.Take(b);
  b.Take(held);
}

// Takes ownership of a block that std::free can release, even when it is not kept: with n of zero
// or less it is freed here.
void String::Attach(void* block, int n) {
  char* own = Release();
  // Attaching the String's own block again must not free it.
  if (own != block) std::free(own);
  if (!block) return;
  if (n <= 0) {
    std::free(block);
    return;
  }
  data_ = static_cast<char*>(block);
  // Adds space for the terminators. The block may move, so the caller must not go on using its old
  // pointer.
  ResizeBlock(int64_t{n} + 2);
  SetLengthAndTerminate(n);
}

void String::AttachW(void* block, int units) { Attach(block, UnitsToBytes(units)); }

char* String::Release() {
  char* block = data_;
  data_ = nullptr;
  length_ = 0;
  capacity_ = 0;
  // The caller now owns the block and has to free it; the result is null when there was none.
  return block;
}

// Appending a String to itself works, as Splice copies a source in its own block out first.
void String::Append(const String& other) { Splice(length_, 0, other.data_, other.length_); }

void String::AppendBytes(const void* bytes, int n) {
  if (n == kMeasureLength) n = StrLenA(static_cast<const char*>(bytes));
  Splice(length_, 0, bytes, n);
}

void String::AppendCharA(char byte) { Splice(length_, 0, &byte, 1); }

void String::AppendCharW(wchar_t unit) { Splice(length_, 0, &unit, 2); }

void String::AppendW(const wchar_t* text, int units) {
  if (units == kMeasureLength) units = StrLenW(text);
  Splice(length_, 0, text, UnitsToBytes(units));
}

void String::AppendW(const wchar_t* first, const wchar_t* second) {
  RunPair parts(TextRun(first), TextRun(second));
  AppendRuns(*this, parts, ResizeBySizeRule);
}

void String::AppendW(const String& first, const wchar_t* second) {
  RunPair parts({first.data_, first.LengthW() * 2}, TextRun(second));
  AppendRuns(*this, parts, ResizeBySizeRule);
}

void String::AppendW(const wchar_t* first, const String& second) {
  RunPair parts(TextRun(first), {second.data_, second.LengthW() * 2});
  AppendRuns(*this, parts, ResizeBySizeRule);
}

void String::AppendConcatA(const char* first, const String& second) {
  RunPair parts(TextRun(first), {second.data_, second.length_});
  AppendRuns(*this, parts, ResizeBySizeRule);
}

void String::AppendLineA(const String& line) { AppendLineA(line.data_, line.length_); }

void String::AppendLineA(const char* line, int n) {
  if (n == kMeasureLength) n = StrLenA(line);
  // The line break is added even for a null or empty line. A negative count is taken as 0.
  RunPair parts({line, line ? std::max(n, 0) : 0}, {"\r\n", 2});
  AppendRuns(*this, parts, ResizeBySizeRule);
}

void String::AppendOnNewLineA(const char* text) {
  if (StrLenA(text) == 0) return;
  char last = CharAtA(length_ - 1);
  // "abc" gets a break before the new text, while "abc\n" and an empty String do not.
  bool needsBreak = length_ > 0 && last != '\r' && last != '\n';
  RunPair parts({"\r\n", needsBreak ? 2 : 0}, TextRun(text));
  AppendRuns(*this, parts, ResizeBySizeRule);
}

void String::AppendOnNewLineW(const wchar_t* text) {
  if (StrLenW(text) == 0) return;
  wchar_t last = CharAtW(LengthW() - 1);
  bool needsBreak = length_ > 0 && last != L'\r' && last != L'\n';
  // The run is counted in bytes, so the two wide characters take 4.
  RunPair parts({L"\r\n", needsBreak ? 4 : 0}, TextRun(text));
  AppendRuns(*this, parts, ResizeBySizeRule);
}

void String::AppendIntW(int value) {
  // The longest value, -2147483648, takes 11 units. The digits are written from the back.
  wchar_t digits[12];
  int start = 12;
  // Negated as unsigned, because the smallest int has no positive counterpart: it gives 2147483648
  // here.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The body runs at least once, so 0 gives the digit "0".
  do {
    digits[--start] = static_cast<wchar_t>(L'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) digits[--start] = L'-';
  // For -45 the start is 9, and 3 units are appended.
  AppendW(digits + start, 12 - start);
}

void String::AppendManyA(const char* first, ...) {
  va_list args;
  va_start(args, first);
  AppendArgs(*this, first, args, ResizeBySizeRule);
  va_end(args);
}

void String::AppendManyW(const wchar_t* first, ...) {
  va_list args;
  va_start(args, first);
  AppendArgs(*this, first, args, ResizeBySizeRule);
  va_end(args);
}

void String::AppendManyA(const char* const* parts) {
  CStringArray<char> list(parts);
  // The larger slack pays off when lists are appended repeatedly, as the next ones may fit without
  // a resize.
  AppendRuns(*this, list, ResizeWithSlackA);
}

void String::AppendManyW(const wchar_t* const* parts) {
  CStringArray<wchar_t> list(parts);
  AppendRuns(*this, list, ResizeWithSlackW);
}

bool String::InsertString(const String& other, int pos) { return Splice(pos, 0, other.data_, other.length_); }

int String::PrependA(const char* text) {
  int n = StrLenA(text);
  Splice(0, 0, text, n);
  return n;
}

bool String::InsertW(const wchar_t* text, int index, int max) {
  return Splice(UnitsToBytes(index), 0, text, UnitsToBytes(StrNLenW(text, max)));
}

bool String::InsertCharW(wchar_t unit, int index) { return Splice(UnitsToBytes(index), 0, &unit, 2); }

// The new bytes are not set. Null means that pos is outside the text or n is not positive.
char* String::InsertGapA(int pos, int n) { return PrepareGap(pos, 0, n) ? data_ + pos : nullptr; }

bool String::FillA(char byte, int n, int pos) { return ReplaceRangeWithFillA(pos, 0, byte, n); }

int String::ReplaceRangeA(int pos, int count, const char* text) {
  // Tested ahead of Splice so that a bad position gives -1; otherwise the answer is the length of
  // the text, 0 included.
  if (pos < 0 || pos > length_) return -1;
  int n = StrLenA(text);
  Splice(pos, count, text, n);
  return n;
}

bool String::ReplaceRange(int pos, int count, const String& other) {
  return Splice(pos, count, other.data_, other.length_);
}

bool String::ReplaceRangeW(int index, int count, const wchar_t* text, int units) {
  if (units == kMeasureLength) units = StrLenW(text);
  return Splice(UnitsToBytes(index), UnitsToBytes(count), text, UnitsToBytes(units));
}

bool String::ReplaceRangeW(int index, int count, const String& other) {
  return Splice(UnitsToBytes(index), UnitsToBytes(count), other.data_, other.LengthW() * 2);
}

bool String::ReplaceRangeWithCharW(int index, int count, wchar_t unit) {
  return ReplaceRangeW(index, count, &unit, 1);
}

bool String::ReplaceRangeWithFillA(int pos, int count, char byte, int n) {
  if (!PrepareGap(pos, count, n)) return false;
  // PrepareGap has ruled out a negative n. With n equal to 0 the call has just deleted the range.
  FillBytes(data_ + pos, n, static_cast<uint8_t>(byte));
  return true;
}

bool String::ReplaceRangeWithFillW(int index, int count, wchar_t unit, int n) {
  if (!PrepareGapW(index, count, n)) return false;
  // The gap was accepted, so twice the index is within the length and cannot overflow.
  FillUnitsW(reinterpret_cast<wchar_t*>(data_ + 2 * index), n, unit);
  return true;
}

bool String::DeleteW(int index, int count) {
  return Splice(UnitsToBytes(index), UnitsToBytes(count), nullptr, 0);
}

int String::RemoveFirstA(int n) {
  // The clamped count is also the result, so the caller learns how many bytes really went: asking
  // for 9 of 5 gives 5 and frees the String.
  n = std::clamp(n, 0, length_);
  Splice(0, n, nullptr, 0);
  return n;
}

int String::RemoveFirstW(int units) { return RemoveFirstA(std::clamp(units, 0, LengthW()) * 2); }

int String::RemoveLastA(int n) {
  n = std::clamp(n, 0, length_);
  Splice(length_ - n, n, nullptr, 0);
  return n;
}

int String::RemoveLastW(int units) { return RemoveLastA(std::clamp(units, 0, LengthW()) * 2); }

void String::KeepRangeA(int start, int n) {
  start = std::max(start, 0);
  int64_t end = int64_t{start} + std::max(n, 0);
  // The end is cut first, while start still refers to the old positions. Keeping 3 bytes from 2 of
  // "abcdefgh" leaves "abcde" and then "cde".
  if (end < length_) Splice(static_cast<int>(end), kMeasureLength, nullptr, 0);
  // A start beyond the text removes everything, because Splice limits the count to the length.
  Splice(0, start, nullptr, 0);
}

void String::KeepRangeW(int index, int units) { KeepRangeA(UnitsToBytes(index), UnitsToBytes(units)); }

void String::SetWidenedA(const char* text, int n) {
  if (n == kMeasureLength) n = StrLenA(text);
  if (!text || n <= 0) {
    Free();
    return;
  }
  if (BuiltAnewFromOwnBlock(*this, text, [&](String& built) { built.SetWidenedA(text, n); })) return;
  // Each byte becomes one 16-bit unit, so "ab" takes 4 bytes in a block of 6.
  WidenBytes(text, SetLengthExactW(n), n);
}

void String::SetWidenedA(const String& other) { SetWidenedA(other.data_, other.length_); }

wchar_t* String::WidenInPlace() {
  int n = length_;
  if (n == 0) return nullptr;
  SetLength(LengthOrNoMemory(int64_t{n} * 2));
  wchar_t* text = reinterpret_cast<wchar_t*>(data_);
  // The bytes lie at the start of the room for the units, so WidenBytes has to cope with that
  // overlap: written from the front, the first unit would cover the second byte before it is read.
  WidenBytes(data_, text, n);
  return text;
}

void String::SetNarrowedW(const wchar_t* text, int units) {
  if (units == kMeasureLength) units = StrLenW(text);
  if (!text || units <= 0) {
    Free();
    return;
  }
  if (BuiltAnewFromOwnBlock(*this, text, [&](String& built) { built.SetNarrowedW(text, units); })) return;
  // Each unit becomes one byte, so the length in bytes is the number of units.
  NarrowUnits(text, SetLengthExact(units), units);
}

void String::SetNarrowedW(const String& other) {
  SetNarrowedW(reinterpret_cast<const wchar_t*>(other.data_), other.LengthW());
}

bool String::SetByteSwappedW(const wchar_t* text, int units) {
  if (units == kMeasureLength) units = StrLenW(text);
  if (!text || units <= 0) {
    Free();
    return true;
  }
  if (ContainsPointer(text)) {
    // A range of the own text is cut out and then swapped where it lies. Afterwards LengthW is
    // used, as units may have reached past the end.
    KeepRangeA(OffsetOf(text), UnitsToBytes(units));
    wchar_t* own = reinterpret_cast<wchar_t*>(data_);
    SwapBytesW(own, own, LengthW());
    return true;
  }
  // Catches a source in the spare bytes behind the text, which ContainsPointer does not report.
  if (BuiltAnewFromOwnBlock(*this, text, [&](String& built) { built.SetByteSwappedW(text, units); })) return true;
  SwapBytesW(reinterpret_cast<wchar_t*>(SetLength(UnitsToBytes(units))), text, units);
  return true;
}

void String::FormatA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  FormatVA(format, args);
  va_end(args);
}

void String::FormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  FormatVW(format, args);
  va_end(args);
}

// The arguments may point into this String: the text is made before the old one goes.
void String::FormatVA(const char* format, va_list args) {
  String formatted;
  formatted.AppendFormatVA(format, args);
  // If formatting fails, formatted is still empty, so the String loses its old text; the append
  // forms keep it.
  Take(formatted);
}

void String::FormatVW(const wchar_t* format, va_list args) {
  String formatted;
  formatted.AppendFormatVW(format, args);
  Take(formatted);
}

void String::AppendFormatA(const char* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatVA(format, args);
  va_end(args);
}

void String::AppendFormatW(const wchar_t* format, ...) {
  va_list args;
  va_start(args, format);
  AppendFormatVW(format, args);
  va_end(args);
}

void String::AppendFormatVA(const char* format, va_list args) { AppendFormatted(*this, format, args); }

void String::AppendFormatVW(const wchar_t* format, va_list args) { AppendFormatted(*this, format, args); }

// The key is applied lowest byte first and repeats every 4 bytes: 0x44332211 gives 11 22 33 44 11
// and so on. A second call with the same key restores the data.
void String::XorWith32(uint32_t key) {
  int whole = length_ / 4 * 4;
  for (int i = 0; i < whole; i += 4) {
    uint32_t word = ReadLE32(data_ + i) ^ key;
    WriteLE16(data_ + i, word);
    WriteLE16(data_ + i + 2, word >> 16);
  }
  // The 1 to 3 bytes left over go on with the same pattern: with length 6, bytes 4 and 5 meet the
  // two lowest key bytes.
  for (int i = whole; i < length_; ++i) data_[i] = static_cast<char>(data_[i] ^ (key >> (8 * (i - whole))));
}

uint32_t HashBytes(const void* bytes, int n) {
  uint32_t h = 0x79E2BC9D;
  // Null and empty input give the bare start value.
  if (!bytes || n <= 0) return h;
  const char* p = static_cast<const char*>(bytes);
  int whole = n / 4 * 4;
  // Words are simply summed modulo 2^32, so their order does not count: "abcdefgh" and "efghabcd"
  // have the same hash.
  for (int i = 0; i < whole; i += 4) h += ReadLE32(p + i);
  // Left-over bytes are added as signed values: 0xFF lowers the sum by 1. Dropping the casts would
  // change the hashes of such data.
  for (int i = whole; i < n; ++i) h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(p[i])));
  // Adding the length sets apart inputs that differ just in trailing zero bytes. The single byte
  // 01 gives 0x79E2BC9D + 1 + 1 = 0x79E2BC9F.
  return h + static_cast<uint32_t>(n);
}

// Covers the text without terminators or spare room, so Strings with equal bytes agree whatever
// their capacity.
uint32_t Hash(const String& s) { return HashBytes(s.Data(), s.Length()); }
