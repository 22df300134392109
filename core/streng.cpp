// Streng: the memory stream, a String with one read and write cursor.
#include "core/streng.h"

#include <climits>

#include "core/memory.h"

namespace {

// Room for 4096 more bytes; the two zero bytes after the data come on top.
constexpr int kReserveSlack = 4096 + 2;

}  // namespace

Streng::Streng(const Streng& other) : cursor_(other.cursor_), data_(other.data_) {}

Streng& Streng::operator=(const Streng& other) {
  if (&other != this) {
    data_.Assign(other.data_);
    cursor_ = other.cursor_;
  }
  return *this;
}

bool Streng::IsByteAt(int64_t position) const { return position >= 0 && position < data_.Length(); }

// The position is not checked here: callers test AtEnd or the cursor's range first.
uint8_t Streng::ByteAt(int32_t position) const { return static_cast<uint8_t>(data_.Data()[position]); }

// The little-endian value at the position, 0 unless it lies wholly inside the data.
template <typename Value> Value Streng::ValueAt(int64_t position) const {
  // The sum is made in 64 bits, so a position near INT_MAX cannot wrap. In 5 bytes of data a
  // 16-bit value at 3 is read (3 + 2 = 5), while one at 4 gives 0.
  if (position < 0 || position + static_cast<int64_t>(sizeof(Value)) > data_.Length()) return 0;
  Value v;
  // Copied as bytes because the position may be odd, where a direct load of Value could be
  // misaligned.
  CopyBytes(&v, data_.Data() + position, sizeof v);
  return v;
}

bool Streng::Read(void* buffer, int32_t n) {
  // Zero bytes succeed even without a buffer; a negative count fails.
  if (n <= 0) return n == 0;
  if (!buffer) return false;
  int32_t left = data_.Length() - cursor_;
  if (n <= left) {
    CopyBytes(buffer, data_.Data() + cursor_, n);
    cursor_ += n;
    return true;
  }
  // With 3 bytes left and 8 asked for, 3 are copied and 5 zeroed.
  CopyBytes(buffer, data_.Data() + cursor_, left);
  FillBytes(static_cast<char*>(buffer) + left, n - left, 0);
  cursor_ = data_.Length();
  return false;
}

int32_t Streng::ReadSome(void* buffer, int32_t n) {
  if (!buffer) return 0;
  // Takes the smaller of the request and what remains. A short read still counts as success here,
  // and the rest of the buffer stays as it was.
  int32_t count = n < data_.Length() - cursor_ ? n : data_.Length() - cursor_;
  if (count <= 0) return 0;
  CopyBytes(buffer, data_.Data() + cursor_, count);
  cursor_ += count;
  return count;
}

bool Streng::PeekByte(uint8_t* out) {
  if (AtEnd()) return false;
  *out = ByteAt(cursor_);
  return true;
}

bool Streng::Peek16(uint16_t* out) {
  if (AtEnd16()) return false;
  *out = ValueAt<uint16_t>(cursor_);
  return true;
}

uint8_t Streng::ByteAtCursor() { return AtEnd() ? 0 : ByteAt(cursor_); }

uint16_t Streng::Word16AtCursor() { return AtEnd16() ? 0 : ValueAt<uint16_t>(cursor_); }

uint8_t Streng::ByteBeforeCursor() {
  if (cursor_ < 1 || cursor_ > data_.Length()) return 0;
  return ByteAt(cursor_ - 1);
}

uint16_t Streng::Word16BeforeCursor() {
  if (cursor_ < 2 || cursor_ > data_.Length()) return 0;
  return ValueAt<uint16_t>(int64_t{cursor_} - 2);
}

// Positions are summed in 64 bits: a sum outside the int range is no position at all.
bool Streng::SeekRelative(int32_t delta) {
  int64_t target = int64_t{Tell()} + delta;
  return target >= INT_MIN && target <= INT_MAX && SeekAbsolute(static_cast<int32_t>(target));
}

bool Streng::AtEnd() { return cursor_ < 0 || cursor_ >= data_.Length(); }

// True when fewer than two bytes remain: in 5 bytes of data a pair can be read at cursor 3 but not
// at 4.
bool Streng::AtEnd16() { return cursor_ < 0 || int64_t{cursor_} >= int64_t{data_.Length()} - 1; }

int32_t Streng::Tell() { return cursor_; }

bool Streng::SeekAbsolute(int32_t position) {
  if (position < 0 || position > data_.Length()) return false;
  cursor_ = position;
  return true;
}

bool Streng::SeekFromEnd(int32_t offset) {
  // A negative offset goes back from the end: length 10 and -4 give 6. A positive one lands past
  // the length, which SeekAbsolute refuses.
  int64_t target = int64_t{data_.Length()} + offset;
  return target >= 0 && target <= INT_MAX && SeekAbsolute(static_cast<int32_t>(target));
}

bool Streng::NotAtEnd() { return cursor_ >= 0 && cursor_ < data_.Length(); }

bool Streng::Write(const void* data, int32_t n) {
  if (n <= 0) return n == 0;
  if (!data) return false;
  // A source inside the data would be freed by the growth before it is copied.
  if (data_.ContainsPointer(data)) {
    // Kept as an offset because the reservation may move the block and leave the pointer stale.
    int32_t offset = static_cast<int32_t>(static_cast<const char*>(data) - data_.Data());
    char* room = ReserveAtCursor(n);
    // The source and the room may overlap inside the same data, so this has to be a move.
    MoveBytes(room, data_.Data() + offset, n);
    return true;
  }
  CopyBytes(ReserveAtCursor(n), data, n);
  return true;
}

char* Streng::ReserveAtCursor(int32_t n) {
  if (n < 0) return nullptr;
  int64_t end = int64_t{cursor_} + n;
  if (end > INT_MAX) ThrowBadAlloc(static_cast<size_t>(end));
  // On an empty stream a 10-byte write makes a block of 10 + 4098 bytes, and later writes fit
  // without another resize until the length passes 4106.
  if (end > data_.Length()) data_.GrowLengthTo(static_cast<int32_t>(end), kReserveSlack);
  // Taken after the growth, which may have moved the block.
  char* room = data_.Data() + cursor_;
  cursor_ = static_cast<int32_t>(end);
  return room;
}

void Streng::WriteTwoA(const char* a, const char* b) {
  int32_t lengthA = StrLenA(a);
  int32_t lengthB = StrLenA(b);
  if (int64_t{lengthA} + lengthB > INT_MAX) ThrowBadAlloc(static_cast<size_t>(int64_t{lengthA} + lengthB));
  if (lengthA + lengthB == 0) return;
  // A text inside the data is copied out first: the reservation may move the buffer.
  String copyA, copyB;
  // The length was measured above, and copyA lives until the return, so both stay valid for the
  // copy below.
  if (data_.ContainsPointer(a)) a = (copyA = a).TextA();
  if (data_.ContainsPointer(b)) b = (copyB = b).TextA();
  char* room = ReserveAtCursor(lengthA + lengthB);
  CopyBytes(room, a, lengthA);
  CopyBytes(room + lengthA, b, lengthB);
}

void Streng::TakeData(String& s) {
  data_.Take(s);
  cursor_ = 0;
}

// The cursor ends up exactly at the new end. At cursor 0 all the data goes, and its block is freed
// too.
void Streng::TruncateAtCursor() { data_.RemoveLastA(data_.Length() - cursor_); }

void Streng::Clear() {
  cursor_ = 0;
  data_.Free();
}
