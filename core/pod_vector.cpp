// The element-type-independent cell block of PodVector: growth, insertion, removal, resizing and rotation.
#include "core/pod_vector.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"

namespace {

constexpr size_t kCellSize = sizeof(uint32_t);
// Past this block size growth adds a fixed 2048 cells instead of half again.
constexpr int kHalfAgainBytes = 8192;
constexpr int kMinimumCells = 6;

size_t Bytes(int64_t cells) { return SaturatedBytes(cells, kCellSize); }

int ToCells(int64_t cells) { return SaturatedCount(double(cells)); }

void MoveCells(uint32_t* to, const uint32_t* from, int n) {
  if (n > 0) memmove(to, from, Bytes(n));
}

void ZeroCells(uint32_t* cells, int n) {
  if (n > 0) memset(cells, 0, Bytes(n));
}

int Clamp(int value, int low, int high) {
  return value < low ? low : (value > high ? high : value);
}

}  // namespace

int CellBlock::Grow(int n) {
  // Computed in 64 bits so that 3 * n cannot overflow. 1365 values give 2047 cells, 8188 bytes,
  // and keep that size; 1366 would give 2049 cells, past the limit, and get 1366 + 2048 = 3414.
  int64_t cells = (3 * int64_t(n)) / 2;
  if (cells <= kMinimumCells) return kMinimumCells;
  if (Bytes(cells) > size_t(kHalfAgainBytes)) return ToCells(int64_t(n) + 2048);
  return int(cells);
}

uint32_t* CellBlock::InsertDefault(int& count, int i) {
  // Growing comes first because the three MakeRoom helpers rely on at least one free cell.
  if (count >= capacity) GrowFull(count);
  int index;
  if (i >= count) {
    index = MakeRoomAtBack(count);
  } else if (i > 0) {
    index = MakeRoomInside(count, i);
  } else {
    index = MakeRoomAtFront(count);
  }
  ++count;
  // The helpers may have moved first, so the address is worked out after them.
  uint32_t* cell = Cell(index);
  *cell = 0;
  return cell;
}

bool CellBlock::RemoveRange(int& count, int from, int to) {
  if (CollectionBase::ClampRange(from, to, count) == 0) return false;
  int removed = to - from + 1;
  if (removed == count) {
    Clear(count);
    return true;
  }
  int before = from;
  int after = count - to - 1;
  // Removal at the front just advances first, and removal at the back just lowers the count;
  // neither copies a value.
  if (before == 0) {
    first += removed;
  } else if (after > 0) {
    // The shorter side is moved to close the gap. Removing 6 to 7 of 10 leaves 6 before and 2
    // after, so the two tail cells move down; otherwise the head moves up and first follows it.
    if (after + 1 < before) {
      MoveCells(Cell(from), Cell(to + 1), after);
    } else {
      MoveCells(Cell(removed), Cell(0), before);
      first += removed;
    }
  }
  count -= removed;
  return true;
}

void CellBlock::SetCount(int& count, int n) {
  if (n <= 0) {
    Clear(count);
    return;
  }
  if (capacity >= n) {
    // A block that is large enough is reused, with the values centred in it.
    first = (capacity - n) / 2;
  } else {
    int cells = ToCells(2 * int64_t(n) > kMinimumCells ? 2 * int64_t(n) : kMinimumCells);
    data = static_cast<uint32_t*>(ReallocOrDie(data, Bytes(cells)));
    capacity = cells;
    // With twice the cells needed, a quarter in front leaves about as much behind: 10 values in 20
    // cells start at 5 and end before 15.
    first = capacity / 4;
  }
  count = n;
  ZeroCells(Cell(0), n);
}

bool CellBlock::TryResize(int& count, int n) {
  if (n <= 0) {
    Clear(count);
    return true;
  }
  int cells = Grow(n);
  if (capacity < n) return GrowTo(count, n, cells);
  // Shrinking releases the slack only when at least 8 KiB would come back.
  if ((int64_t(capacity) - cells) * int64_t(kCellSize) > kHalfAgainBytes - 1) {
    ShrinkTo(count, n, cells);
  } else {
    SetLength(count, n);
  }
  return true;
}

// The first n values go to the end: A B C D by 1 becomes B C D A. A whole turn of several values
// returns false, while a single value returns true for any n.
bool CellBlock::RotateForward(int count, int n) {
  if (count == 0) return false;
  if (count == 1) return true;
  // Reducing before negating keeps INT_MIN from bouncing between the two directions.
  if (n < 0) return RotateBackward(count, -(n % count));
  int k = n % count;
  if (k == 0) return false;
  // With k free cells behind the values, copying the leading k there and advancing first is
  // enough; the other values stay put.
  if (k <= capacity - first - count) {
    MoveCells(Cell(count), Cell(0), k);
    first += k;
  } else {
    RebuildRotated(count, Grow(count), k);
  }
  return true;
}

bool CellBlock::RotateBackward(int count, int n) {
  if (count == 0) return false;
  if (count == 1) return true;
  if (n < 0) return RotateForward(count, -(n % count));
  int k = n % count;
  if (k == 0) return false;
  // The mirror case: the last k values are copied into the free cells in front, so A B C D by 1
  // becomes D A B C.
  if (k <= first) {
    MoveCells(Cell(-k), Cell(count - k), k);
    first -= k;
  } else {
    // Going back by k equals going forward by count - k, which is how RebuildRotated counts.
    RebuildRotated(count, 2 * count, count - k);
  }
  return true;
}

// The value at from travels up to to and those between step down: A B C D with 0 and 2 becomes B C
// A D.
bool CellBlock::MoveForward(int count, int from, int to) {
  if (count < 2 || from >= to || from < 0 || to > count - 1) return false;
  uint32_t lifted = *Cell(from);
  MoveCells(Cell(from), Cell(from + 1), to - from);
  *Cell(to) = lifted;
  return true;
}

// Here too from is the lower index, but the value at to is the one that travels: A B C D with 0
// and 2 becomes C A B D.
bool CellBlock::MoveBackward(int count, int from, int to) {
  if (count < 2 || from >= to || from < 0 || to > count - 1) return false;
  uint32_t lifted = *Cell(to);
  MoveCells(Cell(from + 1), Cell(from), to - from);
  *Cell(from) = lifted;
  return true;
}

bool CellBlock::Swap(int count, int i, int j) {
  if (i < 0 || i >= count || j < 0 || j >= count || i == j) return false;
  uint32_t held = *Cell(i);
  *Cell(i) = *Cell(j);
  *Cell(j) = held;
  return true;
}

void CellBlock::SortRange(int count, SortComparator cmp, int from, int to) {
  if (CollectionBase::ClampRange(from, to, count) < 2) return;
  // cmp receives the addresses of cells, not their values, and qsort does not promise to keep
  // equal values in order.
  qsort(Cell(from), size_t(to - from + 1), kCellSize, cmp);
}

void CellBlock::Clear(int& count) {
  free(data);
  *this = CellBlock();
  count = 0;
}

// Existing cells keep their offsets, so the new room lies at the back.
void CellBlock::GrowFull(int count) {
  int cells = Grow(count + 1);
  // Set for a new block alone: the first insertion gets 6 cells and starts at (6 - 0 - 1) / 4 = 1.
  if (data == nullptr) first = (cells - count - 1) / 4;
  data = static_cast<uint32_t*>(ReallocOrDie(data, Bytes(cells)));
  capacity = cells;
}

int CellBlock::MakeRoomAtBack(int count) {
  // Values that touch the end are moved forward. With 20 cells and 12 values the new start is (8 /
  // 4) / 2 = 1, which leaves most of the room behind, where appending needs it.
  if (count + first >= capacity) MoveValues(count, Clamp(((capacity - count) / 4) / 2, 0, capacity - count - 1));
  return count;
}

int CellBlock::MakeRoomInside(int count, int i) {
  bool roomBehind = first + count < capacity;
  // In the back half the tail is shorter, so it moves if there is room behind. It also has to move
  // when nothing is free in front; the free cell is then surely behind.
  if (first <= 0 || (i >= count / 2 && roomBehind)) {
    MoveCells(Cell(i + 1), Cell(i), count - i);
  } else {
    // Cell counts from first, so the move must come before first is lowered.
    MoveCells(Cell(-1), Cell(0), i);
    --first;
  }
  return i;
}

int CellBlock::MakeRoomAtFront(int count) {
  if (first <= 0) {
    int spare = capacity - count - 1;
    // The extra 1 is used up by the decrement below: 9 cells with 4 values move to 2, and the new
    // cell lands at 1.
    MoveValues(count, Clamp(spare / 4, 0, spare) + 1);
  }
  --first;
  return 0;
}

void CellBlock::MoveValues(int count, int newFirst) {
  // Cell(0) still uses the old first, so first changes after the copy. The two ranges may overlap.
  MoveCells(data + newFirst, Cell(0), count);
  first = newFirst;
}

bool CellBlock::GrowTo(int& count, int n, int cells) {
  void* grown = ReallocOrNull(data, Bytes(cells));
  if (grown == nullptr) {
    // If the roomy block cannot be had, exactly n cells are tried. The fields change only after a
    // success.
    cells = n;
    grown = ReallocOrNull(data, Bytes(cells));
  }
  if (grown == nullptr) return false;
  data = static_cast<uint32_t*>(grown);
  capacity = cells;
  SetLength(count, n);
  return true;
}

void CellBlock::ShrinkTo(int& count, int n, int cells) {
  void* block = ReallocOrNull(nullptr, Bytes(cells));
  // Giving memory back is optional, so without a new block the old one stays in use and the resize
  // still succeeds.
  if (block == nullptr) {
    SetLength(count, n);
    return;
  }
  // n may exceed count here too, when a few values sit in a very large block; the cells beyond the
  // kept ones are then zeroed.
  int kept = n < count ? n : count;
  int newFirst = (cells - n) / 4;
  uint32_t* cellsOfBlock = static_cast<uint32_t*>(block);
  MoveCells(cellsOfBlock + newFirst, Cell(0), kept);
  ZeroCells(cellsOfBlock + newFirst + kept, n - kept);
  free(data);
  data = cellsOfBlock;
  first = newFirst;
  capacity = cells;
  count = n;
}

// The block stays; the values move only when n would run past its end.
void CellBlock::SetLength(int& count, int n) {
  int kept = n < count ? n : count;
  // With 20 cells, first 12 and n 10 the end would be 22, so the values move to (20 - 10) / 4 = 2.
  if (first + n > capacity) MoveValues(kept, (capacity - n) / 4);
  // Cells past the old count can hold leftovers of removed values, so they are cleared, and after
  // the move, since Cell depends on first.
  if (n > count) ZeroCells(Cell(count), n - count);
  count = n;
}

// The new block is laid out by its own capacity: the old one may be smaller than the values need.
void CellBlock::RebuildRotated(int count, int cells, int k) {
  uint32_t* block = static_cast<uint32_t*>(ReallocOrDie(nullptr, Bytes(cells)));
  int newFirst = (cells - count) / 4;
  // Value k becomes the first one and the k values before it follow at the end: A B C D with k = 1
  // is laid out as B C D, then A.
  MoveCells(block + newFirst, Cell(k), count - k);
  MoveCells(block + newFirst + count - k, Cell(0), k);
  free(data);
  data = block;
  first = newFirst;
  capacity = cells;
}
