// Bitmap: headers, loaders, the .bmp writer, pixels, masks, drawing and resampling.
#include "ui/bitmap.h"

#include <climits>
#include <cstring>

#include "core/arithmetic.h"
#include "core/color.h"
#include "core/memory.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/file_stream.h"
#include "system/paths.h"
#include "system/program_path.h"
#include "ui/gdi_drawing.h"
#include "ui/gdi_holders.h"

namespace {

// Keeps a picture as one packed block, dib_, holding header, palette and pixels, with the parsed
// sizes and offsets beside it. Loading and Create end in Validate, which accepts the block when
// its header fits its length and otherwise empties the object. Transparency comes from a palette
// index, a colour or, at 32 bits, the pixel's own alpha; BuildMask turns the first two into a
// 1-bit mask that must exist before DrawMasked runs. Resize reads through GetPixelArgb and
// replaces the block with a 32-bit one.
constexpr int kCoreHeaderSize = 12;
constexpr int kInfoHeaderSize = 40;
constexpr int kV5HeaderSize = 124;
constexpr int kFileHeaderSize = 14;
constexpr int kBitFieldMaskBytes = 12;
constexpr int kMaskPaletteBytes = 8;
constexpr int kMaskPixelOffset = kInfoHeaderSize + kMaskPaletteBytes;
// Lies above every 24-bit colour, so it cannot equal one taken from a palette.
constexpr uint32_t kNoTransparentColor = 0xFFFFFFFFu;
constexpr uint32_t kOpaque = 0xFF000000u;
// Truncation of the averaged sums absorbs this much rounding error, so that a pixel that
// covers its sources exactly keeps their values (255, not 254).
constexpr double kAverageSlack = 1e-7;

bool IsKnownDepth(int depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

// Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes and a stride of 12.
// The 64-bit arithmetic keeps large widths from overflowing before the caller compares the total
// with a limit.
int64_t Stride64(int width, int depth) { return ((int64_t{width} * depth + 7) / 8 + 3) & ~int64_t{3}; }

// A negative height marks rows stored from the top down. Widening before the negation makes even
// INT_MIN come out right.
int64_t RowsOf(int height) { return height < 0 ? -int64_t{height} : int64_t{height}; }

// The byte of the pixel and, below 8 bits, the shift of its bits within it.
bool PixelPosition(int x, int y, int width, int height, int depth, int64_t& byte, int& shift) {
  if (!IsKnownDepth(depth) || width <= 0 || x < 0 || x >= width || y < 0 || y >= RowsOf(height)) return false;
  // With a positive height the bottom row is stored first, so y = 0 in a picture of 4 rows is
  // stored row 3.
  int64_t row = height > 0 ? RowsOf(height) - 1 - y : y;
  int64_t bit = int64_t{x} * depth;
  byte = row * Stride64(width, depth) + bit / 8;
  // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and x = 1 gives
  // shift 0 in the same byte; at 1 bit, x = 10 gives byte 1 and shift 5.
  shift = depth < 8 ? 8 - depth - static_cast<int>(bit % 8) : 0;
  return true;
}

// Pixels and palette entries store blue first, while a colour value here has red in its lowest
// byte, so the two outer bytes change places.
uint32_t BgrToColor(const uint8_t* p) { return p[2] | p[1] << 8 | p[0] << 16; }

void ColorToBgr(uint32_t color, uint8_t* p) {
  p[0] = static_cast<uint8_t>(color >> 16);
  p[1] = static_cast<uint8_t>(color >> 8);
  p[2] = static_cast<uint8_t>(color);
}

int AverageChannel(double value, int high) { return ClampInt(SaturatedCount(value + kAverageSlack), 0, high); }

// The sums of one destination pixel of Resize.
struct CoverageSums {
  // Colours are summed weighted by alpha as well as by coverage, and weight is the divisor that
  // undoes this. A faint pixel therefore pulls the average colour less than an opaque one.
  double alpha = 0, red = 0, green = 0, blue = 0, weight = 0;

  void Add(uint32_t argb, double coverage) {
    uint32_t a = argb >> 24;
    // A clear pixel adds nothing to the sums, so its stored colour cannot bleed into the edges. It
    // still dilutes the alpha, because Resize divides that by the full area.
    if (a == 0) return;
    alpha += a * coverage;
    double k = a / 255.0 * coverage;
    red += k * (argb & 0xFF);
    green += k * ((argb >> 8) & 0xFF);
    blue += k * ((argb >> 16) & 0xFF);
    weight += k;
  }
};

// The source cells [from, to) touches, each with the part of it that is covered.
template <class Cell>
void ForEachCovered(double from, double to, int last, Cell&& cell) {
  // Truncation acts as floor, which needs from to be zero or more. For [1.5, 3.0) the cells are 1
  // with coverage 0.5 and 2 with coverage 1.0.
  for (int i = static_cast<int>(from); i < to; i++) {
    double coverage = MinDouble(double(i + 1), to) - (i > from ? double(i) : from);
    // Rounding can push the end of the range slightly past the final cell; the clamp then reads
    // the last one instead of a cell outside the picture.
    if (coverage > 0) cell(Min(i, last), coverage);
  }
}

// A 40-byte header for pixels of the size and depth, with the palette of 2^depth zero
// entries at 8 bits and less and room for the pixels, zeroed. False when too large.
bool MakeDib(String& dib, int width, int height, int depth) {
  int64_t palette = depth <= 8 ? (int64_t{1} << depth) * 4 : 0;
  int64_t total = kInfoHeaderSize + palette + Stride64(width, depth) * RowsOf(height);
  // The total is worked out in 64 bits, so an oversized request is refused here before it is
  // narrowed to int.
  if (total > INT32_MAX || dib.SetLength(static_cast<int>(total)) == nullptr) return false;
  // Zeroing makes each palette entry black and each pixel value 0, which at 32 bits means fully
  // transparent. BuildMask and Resize rely on this and write just the pixels that differ.
  memset(dib.Data(), 0, static_cast<size_t>(total));
  InitBitmapInfoHeader(width, height, depth, *reinterpret_cast<BITMAPINFOHEADER*>(dib.Data()), 0);
  return true;
}

String WithProgramFolderAndExtension(const wchar_t* path) {
  String full(path);
  if (IsRelativePathW(path)) MakeAbsoluteToProgramFolderW(full);
  AddExtensionIfNoneW(full, L".bmp");
  return full;
}

}  // namespace

// Returns the stored value, not a colour, at 16 bits and below; at 24 and 32 bits red is in the
// low byte. The wide return type keeps -1, meaning no such pixel, apart from the valid 32-bit
// value 0xFFFFFFFF.
int64_t ReadPixelValue(int x, int y, const void* pixels, int width, int height, int depth) {
  int64_t byte = 0;
  int shift = 0;
  if (pixels == nullptr || !PixelPosition(x, y, width, height, depth, byte, shift)) return -1;
  const uint8_t* p = static_cast<const uint8_t*>(pixels) + byte;
  switch (depth) {
    case 16: return LoadU16LE(p);
    case 24: return BgrToColor(p);
    case 32: return BgrToColor(p) | uint32_t{p[3]} << 24;
    case 8: return *p;
    default: return (*p >> shift) & ((1 << depth) - 1);
  }
}

bool WritePixelValue(int x, int y, void* pixels, int width, int height, int depth, uint32_t value) {
  int64_t byte = 0;
  int shift = 0;
  if (pixels == nullptr || !PixelPosition(x, y, width, height, depth, byte, shift)) return false;
  uint8_t* p = static_cast<uint8_t*>(pixels) + byte;
  switch (depth) {
    // Stores the alpha byte, then shares the three colour bytes with the 24-bit case.
    case 32: p[3] = static_cast<uint8_t>(value >> 24); [[fallthrough]];
    case 24: ColorToBgr(value, p); break;
    case 16:
      p[0] = static_cast<uint8_t>(value);
      p[1] = static_cast<uint8_t>(value >> 8);
      break;
    case 8: *p = static_cast<uint8_t>(value); break;
    default: {
      // Selects this pixel's bits so that its neighbours in the byte survive: depth 4 with shift 4
      // gives 0xF0. Bits of value beyond the depth are cut off.
      uint8_t bits = static_cast<uint8_t>(((1 << depth) - 1) << shift);
      *p = static_cast<uint8_t>((*p & ~bits) | ((value << shift) & bits));
    }
  }
  return true;
}

Bitmap::Bitmap() { Reset(); }

Bitmap::Bitmap(const Bitmap& other) { *this = other; }

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this == &other) return *this;
  width_ = other.width_;
  height_ = other.height_;
  depth_ = other.depth_;
  paletteSize_ = other.paletteSize_;
  paletteEntrySize_ = other.paletteEntrySize_;
  pixelOffset_ = other.pixelOffset_;
  maskPixelOffset_ = other.maskPixelOffset_;
  transparentIndex_ = other.transparentIndex_;
  dib_ = other.dib_;
  mask_ = other.mask_;
  // A copied mask that was built for a palette index no longer matches and is rebuilt by the next
  // BuildMask. One built for a colour has -1 here anyway and is reused.
  cachedMaskIndex_ = -1;
  transparentColor_ = other.transparentColor_;
  maskApplied_ = other.maskApplied_;
  plainRows_ = other.plainRows_;
  return *this;
}

// Leaves dib_ and mask_ alone, so a caller that wants an empty object frees them too, as Clear
// does.
void Bitmap::Reset() {
  ClearInfo();
  maskPixelOffset_ = 0;
  transparentIndex_ = -1;
  transparentColor_ = kNoTransparentColor;
  cachedMaskIndex_ = -1;
  maskApplied_ = false;
}

void Bitmap::Clear() {
  dib_.Free();
  mask_.Free();
  Reset();
}

void Bitmap::ClearInfo() {
  width_ = height_ = depth_ = paletteSize_ = pixelOffset_ = 0;
  paletteEntrySize_ = 0;
  plainRows_ = false;
}

bool Bitmap::ParseCoreHeader(const String& dib) {
  if (dib.Length() < kCoreHeaderSize) return false;
  width_ = dib.Word16At(4);
  height_ = dib.Word16At(6);
  depth_ = dib.Word16At(10);
  // This header has no palette count, so the full 2^depth entries of 3 bytes are assumed: at 4
  // bits that is 16 entries, with pixels at 12 + 48 = 60. The limit of 15 also keeps the shift in
  // range.
  paletteSize_ = depth_ <= 15 ? 1 << depth_ : 0;
  paletteEntrySize_ = 3;
  pixelOffset_ = kCoreHeaderSize + paletteSize_ * 3;
  plainRows_ = true;
  return true;
}

bool Bitmap::ParseInfoHeaderFields(const String& dib, int headerSize) {
  if (dib.Length() < headerSize) return false;
  const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(dib.Data());
  // A count of zero means the full palette below 16 bits and none from there up. A nonzero count
  // is honoured at any depth, since those entries take up room before the pixels.
  int64_t palette = header->biClrUsed != 0 ? int64_t{header->biClrUsed}
                                           : (header->biBitCount < 16 ? int64_t{1} << header->biBitCount : 0);
  bool bitFields = header->biCompression == BI_BITFIELDS;
  // With the 40-byte header the three channel masks follow as 12 extra bytes; the 124-byte header
  // contains them already. An 8-bit picture with a full palette starts its pixels at 40 + 1024 =
  // 1064.
  int64_t offset = headerSize + palette * 4 + (bitFields && headerSize == kInfoHeaderSize ? kBitFieldMaskBytes : 0);
  // The count comes from the data and may be near 2^32, so the offset is checked before it is
  // narrowed.
  if (offset > INT32_MAX) return false;
  width_ = header->biWidth;
  height_ = header->biHeight;
  depth_ = header->biBitCount;
  paletteSize_ = static_cast<int32_t>(palette);
  paletteEntrySize_ = 4;
  pixelOffset_ = static_cast<int32_t>(offset);
  // Run-length and other packed formats parse but are marked here, and HoldsDescribedBytes then
  // refuses them, because pixel access needs rows of fixed length.
  plainRows_ = header->biCompression == BI_RGB || bitFields;
  return true;
}

// Accepts header sizes 12, 40 and 124 exactly. On failure the size fields are all zero; the
// transparency settings are left alone either way.
bool Bitmap::ParseInfoHeader(const String& dib) {
  ClearInfo();
  int headerSize = dib.Length() >= 4 ? dib.Int32At(0) : 0;
  bool parsed = false;
  if (headerSize == kCoreHeaderSize) parsed = ParseCoreHeader(dib);
  if (headerSize == kInfoHeaderSize || headerSize == kV5HeaderSize) parsed = ParseInfoHeaderFields(dib, headerSize);
  if (!parsed) ClearInfo();
  return parsed;
}

bool Bitmap::HoldsDescribedBytes(const String& dib) const {
  // INT_MIN is refused because its positive row count does not fit an int.
  if (!IsKnownDepth(depth_) || !plainRows_ || width_ <= 0 || height_ == 0 || height_ == INT_MIN) return false;
  if (depth_ <= 8 && paletteSize_ > (1 << depth_)) return false;
  // Extra bytes after the pixels are accepted, missing ones are not. A 2 by 2 picture at 24 bits
  // with a 40-byte header needs 40 + 2 * 8 = 56 bytes.
  return int64_t{pixelOffset_} + Stride64(width_, depth_) * RowsOf(height_) <= dib.Length();
}

// Call after dib_ has been replaced. The mask described the old pixels, so it goes first; a block
// that fails is freed, leaving the object either usable or empty.
bool Bitmap::Validate() {
  mask_.Free();
  cachedMaskIndex_ = -1;
  maskApplied_ = false;
  if (dib_.Length() > kCoreHeaderSize && ParseInfoHeader(dib_) && HoldsDescribedBytes(dib_)) return true;
  Clear();
  return false;
}

bool Bitmap::LoadBmpFile(const wchar_t* path) {
  Clear();
  if (path == nullptr) return false;
  String full = WithProgramFolderAndExtension(path);
  FileStream file;
  if (file.OpenW(full.TextW(), kOpenReadShared) != kFileOk) return false;
  uint8_t header[kFileHeaderSize];
  int64_t size = file.GetSize64();
  // Reading these 14 bytes also moves the file position to the start of the block that is read
  // into dib_ below.
  if (size < kFileHeaderSize || !file.Read(header, kFileHeaderSize) || header[0] != 'B' || header[1] != 'M')
    return false;
  // The size field comes from the file: nothing is allocated for more than the file holds.
  uint32_t declared = LoadU32LE(header + 2);
  if (declared <= kFileHeaderSize || declared > size) return false;
  int dibLength = static_cast<int>(declared - kFileHeaderSize);
  if (dib_.SetLength(dibLength) == nullptr || !file.Read(dib_.Data(), dibLength)) {
    Clear();
    return false;
  }
  return Validate();
}

bool Bitmap::LoadFromMemory(const void* bytes, int length) {
  // Frees the current block before the new bytes are read, so bytes must not point into this
  // bitmap's own buffer.
  Clear();
  if (bytes == nullptr || length <= 0) return false;
  dib_.AssignBytes(bytes, length);
  return Validate();
}

bool Bitmap::LoadFromBytes(const void* bytes, int length) { return LoadFromMemory(bytes, length); }

bool Bitmap::LoadFromResource(const wchar_t* name) {
  Clear();
  HMODULE program = GetModuleHandleW(nullptr);
  // Type 2 is RT_BITMAP. Such resources are stored without the 14-byte file header, so the bytes
  // can go straight to the memory loader.
  HRSRC resource = FindResourceW(program, name, MAKEINTRESOURCEW(2));
  HGLOBAL loaded = resource != nullptr ? LoadResource(program, resource) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return false;
  return LoadFromBytes(bytes, static_cast<int>(Min64(SizeofResource(program, resource), INT32_MAX)));
}

bool Bitmap::ToBmpFileImage(String& out) const {
  if (IsEmpty() || int64_t{dib_.Length()} + kFileHeaderSize > INT32_MAX) return false;
  // Built in a local string and moved out at the end, so out keeps its old content on failure.
  String image;
  uint8_t* p = reinterpret_cast<uint8_t*>(image.SetLength(kFileHeaderSize + dib_.Length()));
  if (p == nullptr) return false;
  memset(p, 0, kFileHeaderSize);
  p[0] = 'B';
  p[1] = 'M';
  image.SetInt32At(2, dib_.Length() + kFileHeaderSize);
  // The stored offset counts from the start of the file: a 24-bit picture with a 40-byte header
  // and no palette gets 54.
  image.SetInt32At(10, pixelOffset_ + kFileHeaderSize);
  memcpy(p + kFileHeaderSize, dib_.Data(), static_cast<size_t>(dib_.Length()));
  out = static_cast<String&&>(image);
  return true;
}

bool Bitmap::SaveBmpFile(const wchar_t* path) const {
  String image;
  if (path == nullptr || !ToBmpFileImage(image)) return false;
  // Written beside the target and moved over it, so an older picture stays whole until its
  // successor is; the move replaces a link at the target rather than writing through it.
  // The temporary file's helper makes missing folders, which a save into a folder that
  // is not there must not do.
  DWORD folder = GetFileAttributesW(GetDirectoryW(String(path)).TextW());
  if (folder == INVALID_FILE_ATTRIBUTES || (folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  FileStream temp;
  if (temp.OpenW(path, kOpenNewTempBeside | kOpenCreateAlways) != kFileOk) return false;
  String tempPath = temp.Path();
  bool written = temp.Write(image.Data(), image.Length());
  // Close stands first so that it runs even after a failed write; the file has to be closed before
  // it is moved or deleted. A failure to close counts as a failed write.
  written = temp.Close() && written;
  if (written && MoveFileExW(tempPath.TextW(), path, MOVEFILE_REPLACE_EXISTING) != FALSE) return true;
  // Saved before the cleanup, because DeleteFileW can overwrite the error the caller should see.
  DWORD error = GetLastError();
  DeleteFileW(tempPath.TextW());
  SetLastError(error);
  return false;
}

bool Bitmap::Create(int width, int height, int depth) {
  Clear();
  if (width <= 0 || height <= 0 || !IsKnownDepth(depth) || !MakeDib(dib_, width, height, depth)) {
    Clear();
    return false;
  }
  // Fills the fields by parsing the header just written, so a created picture passes the same
  // checks as a loaded one. Its height is positive, hence its rows run bottom up.
  return Validate();
}

int64_t Bitmap::GetPixelValue(int x, int y) const {
  if (IsEmpty()) return -1;
  return ReadPixelValue(x, y, Pixels(), width_, height_, depth_);
}

bool Bitmap::SetPixelValue(int x, int y, uint32_t value) {
  if (IsEmpty()) return false;
  return WritePixelValue(x, y, Pixels(), width_, height_, depth_, value);
}

int64_t Bitmap::PaletteEntry(int index) const {
  if (index < 0 || index >= paletteSize_) return -1;
  // The palette is located by the header's own size field, and the step is 3 or 4 bytes. Either
  // way the first three bytes of an entry are the colour.
  const uint8_t* entry = reinterpret_cast<const uint8_t*>(dib_.Data()) + dib_.Int32At(0) + index * paletteEntrySize_;
  return BgrToColor(entry);
}

// Turns a stored value into a colour: through the palette up to 8 bits, from five bits per channel
// at 16, and unchanged above that, so a 32-bit value keeps its alpha in the top byte. A value
// beyond the palette gives -1.
int64_t Bitmap::ColorOfValue(uint32_t value) const {
  if (depth_ <= 8) return value > INT32_MAX ? -1 : PaletteEntry(static_cast<int>(value));
  if (depth_ == 16) return Rgb555ToColor(value);
  return value;
}

int64_t Bitmap::GetPixelColor(int x, int y) const {
  int64_t value = GetPixelValue(x, y);
  return value < 0 ? -1 : ColorOfValue(static_cast<uint32_t>(value));
}

bool Bitmap::IsTransparentValue(uint32_t value) const {
  // An index takes precedence over a transparent colour. The colour test below compares looked-up
  // colours, so several palette entries of the same colour all count as transparent.
  if (transparentIndex_ >= 0) return value == static_cast<uint32_t>(transparentIndex_);
  return HasTransparentColor() && ColorOfValue(value) == transparentColor_;
}

// Alpha is in the top byte and red in the lowest. Zero stands for transparent pixels and also for
// positions outside the picture, so Resize needs no separate case for either.
uint32_t Bitmap::GetPixelArgb(int x, int y) const {
  int64_t value = GetPixelValue(x, y);
  if (value < 0) return 0;
  if (depth_ == 32) return static_cast<uint32_t>(value);
  if (IsTransparentValue(static_cast<uint32_t>(value))) return 0;
  // After ApplyMask has blackened the pixels and dropped the transparent colour, the mask is the
  // one remaining record of which pixels were clear.
  if (transparentIndex_ < 0 && MaskBitSet(x, y)) return 0;
  int64_t color = ColorOfValue(static_cast<uint32_t>(value));
  return color < 0 ? 0 : static_cast<uint32_t>(color) | kOpaque;
}

bool Bitmap::SetPaletteEntry(int index, uint32_t color) {
  if (IsEmpty() || depth_ > 8 || index < 0 || index >= (1 << depth_)) return false;
  int paletteStart = dib_.Int32At(0);
  if (index >= paletteSize_) {
    if (paletteStart != kInfoHeaderSize) return false;
    // Growing inserts zero entries between palette and pixels: going from 2 entries to index 5
    // adds (5 + 1 - 2) * 4 = 16 bytes at offset 48, and the pixel offset moves by the same 16.
    int added = (index + 1 - paletteSize_) * 4;
    String zeros;
    memset(zeros.SetLength(added), 0, static_cast<size_t>(added));
    if (!dib_.Splice(paletteStart + paletteSize_ * 4, 0, zeros.Data(), added)) return false;
    paletteSize_ = index + 1;
    pixelOffset_ += added;
    // Offset 32 is biClrUsed. Without this update a later parse of the header would place the
    // pixels at their old offset.
    dib_.SetInt32At(32, paletteSize_);
  }
  // Computed after the insertion, since growing the string can move its buffer.
  uint8_t* entry = reinterpret_cast<uint8_t*>(dib_.Data()) + paletteStart + index * paletteEntrySize_;
  ColorToBgr(color, entry);
  return true;
}

Rect Bitmap::StretchSource(const Rect& source) const {
  // StretchDIBits counts the source rows from the picture's bottom row, in either row order.
  Rect flipped = source;
  // Both edges are inclusive and trade places: with 10 rows, top 2 and bottom 4 become 5 and 7.
  flipped.top = Rows() - 1 - source.bottom;
  flipped.bottom = Rows() - 1 - source.top;
  return flipped;
}

// Draws the entire picture with the given raster operation and ignores transparency. The full
// rectangle is its own mirror image, so it does not go through StretchSource.
bool Bitmap::DrawPart(HDC dc, const Rect& destination, DWORD rop) {
  if (IsEmpty()) return false;
  Rect whole;
  whole.Set(0, 0, width_ - 1, Rows() - 1);
  return StretchDibTiled(dc, Pixels(), Info(), destination, whole, rop);
}

bool Bitmap::DrawBlended(HDC dc, const Rect& destination, const Rect& source) {
  GdiObjectHolder section(MakeHBitmap(), true);
  HDC memory = CreateCompatibleDc(dc);
  HGDIOBJ old = SelectObjectSafe(memory, section.Get());
  // The source is used unflipped, because a bitmap selected into a device context is addressed
  // from its top row. A failed section or context leaves old null and nothing is drawn.
  bool drawn = old != nullptr && AlphaBlendRect(dc, memory, destination, source);
  // The section has to be out of the context before the holder deletes it on return, so the old
  // bitmap goes back first.
  SelectObjectSafe(memory, old);
  DeleteDcSafe(memory);
  return drawn;
}

bool Bitmap::DrawMasked(HDC dc, const Rect& destination, const Rect& source) {
  // At 16 and 24 bits this makes the clear pixels black in the picture itself, so that the OR
  // below leaves the background unchanged there.
  ApplyMask();
  Rect stretched = StretchSource(source);
  const uint8_t* mask = reinterpret_cast<const uint8_t*>(mask_.Data());
  // Clear pixels are white in the mask, and AND with white keeps the background; AND with black
  // cuts the hole for the others.
  if (!StretchDibTiled(dc, mask + maskPixelOffset_, reinterpret_cast<const BITMAPINFO*>(mask), destination, stretched,
                       kRopMaskAnd))
    return false;
  // The image is ORed over the hole the mask cut: its transparent entries draw black for it.
  int paletteStart = dib_.Int32At(0);
  int paletteBytes = depth_ <= 8 ? paletteSize_ * paletteEntrySize_ : 0;
  // A copy of the entries, because the loop blackens every transparent one for this drawing alone.
  // They are put back below even when the drawing fails.
  String palette(dib_.Data() + paletteStart, paletteBytes);
  for (int i = 0; depth_ <= 8 && i < paletteSize_; i++) {
    if (IsTransparentValue(static_cast<uint32_t>(i))) SetPaletteEntry(i, 0);
  }
  bool drawn = StretchDibTiled(dc, Pixels(), Info(), destination, stretched, kRopImagePaint);
  if (paletteBytes > 0) memcpy(dib_.Data() + paletteStart, palette.Data(), static_cast<size_t>(paletteBytes));
  return drawn;
}

bool Bitmap::DrawTransparent(HDC dc, const Rect& destination, const Rect& source) {
  if (dc == nullptr || IsEmpty() || !destination.IsNormalised()) return false;
  if (depth_ == 32) return DrawBlended(dc, destination, source);
  // Reached without a transparent index or colour, or when the mask cannot be allocated; the
  // picture is then drawn opaque.
  if (!BuildMask()) return StretchDibTiled(dc, Pixels(), Info(), destination, StretchSource(source), SRCCOPY);
  return DrawMasked(dc, destination, source);
}

bool Bitmap::Draw(HDC dc, const Rect& destination) {
  Rect whole;
  whole.Set(0, 0, width_ - 1, Rows() - 1);
  return DrawTransparent(dc, destination, whole);
}

// Makes a new section from the pixels, which the caller has to delete.
HBITMAP Bitmap::MakeHBitmap() const {
  if (IsEmpty()) return nullptr;
  return CreateDibSectionWithPixels(width_, height_, depth_, Pixels());
}

bool Bitmap::BuildMask() {
  if (IsEmpty() || depth_ == 32) return false;
  // An existing mask is reused while the transparent index is the one it was built for. After
  // ApplyMask this also stops a rebuild from pixels that have already lost their transparent
  // colour.
  if (mask_.Length() > 0 && cachedMaskIndex_ == transparentIndex_) return true;
  if (transparentIndex_ < 0 && !HasTransparentColor()) return false;
  String mask;
  // Takes the signed height, so the mask's rows are stored in the same order as the picture's and
  // one flipped source rectangle serves both.
  if (!MakeDib(mask, width_, height_, 1)) return false;
  // Palette entry 1 becomes white while entry 0 stays black from the zeroing; DrawMasked depends
  // on these two colours.
  memset(mask.Data() + kInfoHeaderSize + 4, 0xFF, 4);
  uint8_t* bits = reinterpret_cast<uint8_t*>(mask.Data()) + kMaskPixelOffset;
  for (int y = 0; y < Rows(); y++) {
    for (int x = 0; x < width_; x++) {
      if (IsTransparentValue(static_cast<uint32_t>(GetPixelValue(x, y))))
        WritePixelValue(x, y, bits, width_, height_, 1, 1);
    }
  }
  mask_ = static_cast<String&&>(mask);
  maskPixelOffset_ = kMaskPixelOffset;
  cachedMaskIndex_ = transparentIndex_;
  return true;
}

bool Bitmap::MaskBitSet(int x, int y) const {
  // Without a mask no pixel counts as clear.
  if (mask_.Length() < kMaskPixelOffset) return false;
  return ReadPixelValue(x, y, mask_.Data() + maskPixelOffset_, width_, height_, 1) == 1;
}

void Bitmap::ApplyMask() {
  // Runs once per mask, since a second pass would find nothing new to blacken.
  if (maskApplied_ || IsEmpty()) return;
  maskApplied_ = true;
  if (depth_ < 16) {
    // Up to 8 bits one palette entry covers all pixels of that index. Entries that match a
    // transparent colour are left for DrawMasked, which changes them temporarily.
    if (transparentIndex_ >= 0) SetPaletteEntry(transparentIndex_, 0);
    return;
  }
  for (int y = 0; y < Rows(); y++) {
    for (int x = 0; x < width_; x++) {
      if (MaskBitSet(x, y)) SetPixelValue(x, y, 0);
    }
  }
  // The blackened pixels no longer have this colour, so from here on the mask alone decides.
  transparentColor_ = kNoTransparentColor;
}

// Drops the old transparency settings and mask, because the new pixels carry alpha. The parse
// comes last, as Reset would wipe the sizes it sets.
void Bitmap::TakeResized(String& dib) {
  Reset();
  mask_.Free();
  dib_ = static_cast<String&&>(dib);
  ParseInfoHeader(dib_);
}

bool Bitmap::Resize(int width, int height, double opacity, int flags, Bitmap* target) {
  if (IsEmpty()) return false;
  width = Max(width, 1);
  height = Max(height, 1);
  bool premultiplied = (flags & kResizePremultiplied) != 0;
  // Nothing would change in this case, so the pixels are kept exactly and a separate target gets a
  // plain copy.
  if (width == width_ && height == Rows() && depth_ == 32 && opacity == 1.0 && !premultiplied) {
    if (target != nullptr && target != this) *target = *this;
    return true;
  }
  // The result goes into its own buffer, because the source is still read for each later pixel and
  // may be the very object that is replaced.
  String dib;
  if (!MakeDib(dib, width, height, 32)) return false;
  uint8_t* pixels = reinterpret_cast<uint8_t*>(dib.Data()) + kInfoHeaderSize;
  double sx = double(width_) / width;
  double sy = double(Rows()) / height;
  // One over the source area behind a destination pixel: halving both sides gives sx = sy = 2 and
  // 0.25.
  double normaliser = 1.0 / (sx * sy);
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      CoverageSums sums;
      ForEachCovered(y * sy, (y + 1) * sy, Rows() - 1, [&](int row, double rowCoverage) {
        ForEachCovered(x * sx, (x + 1) * sx, width_ - 1, [&](int column, double coverage) {
          sums.Add(GetPixelArgb(column, row), coverage * rowCoverage);
        });
      });
      // All source pixels were clear: the destination stays zero, and the division below is
      // avoided.
      if (sums.weight <= 0) continue;
      // Averages over the full area, clear parts included: two opaque and two clear pixels give
      // 510 * 0.25 = 127.5, stored as 127.
      int alpha = AverageChannel(sums.alpha * normaliser, 255);
      // Dividing by weight gives the colour of the visible part alone: two opaque pixels with red
      // 200 sum to 400 over weight 2, so 200 again. Opacity scales the colours and leaves alpha as
      // it is.
      double factor = opacity / sums.weight;
      int high = 255;
      if (premultiplied) {
        factor *= alpha / 255.0;
        // In premultiplied form no channel may exceed alpha. Red 200 at alpha 127 becomes 99, and
        // the limit catches any rounding above 127.
        high = alpha;
      }
      uint32_t color = MakeColor(AverageChannel(factor * sums.red, high), AverageChannel(factor * sums.green, high),
                                 AverageChannel(factor * sums.blue, high));
      WritePixelValue(x, y, pixels, width, height, 32, color | uint32_t(alpha) << 24);
    }
  }
  Bitmap& result = target != nullptr ? *target : *this;
  result.TakeResized(dib);
  return true;
}
