// IconFile: an .ico or .cur file in memory, and its images written into an executable's icon resources.
#pragma once
#include <cstdint>

#include "core/array.h"
#include "core/ptr_vector.h"
#include "core/stream.h"
#include "core/string_buffer.h"
#include "system/resource_updater.h"

// One row of the file's directory, as the file stores it (ICONDIRENTRY).
#pragma pack(push, 1)
struct IconEntryHeader {
  uint8_t width;
  uint8_t height;
  uint8_t colorCount;
  uint8_t reserved;
  uint16_t planes;    // a cursor's hot-spot x
  uint16_t bitCount;  // a cursor's hot-spot y
  uint32_t bytesInImage;
  uint32_t imageOffset;
};
#pragma pack(pop)
static_assert(sizeof(IconEntryHeader) == 16, "the file's directory rows are 16 bytes");

VQ_ELEMENT_TYPE_NAME(IconEntryHeader, "struct IconEntryHeader")

constexpr uint16_t kIconFileType = 1;
constexpr uint16_t kCursorFileType = 2;
constexpr int kMaxIconEntries = 1000;

class IconFile {
public:
  IconFile() = default;
  ~IconFile() = default;
  IconFile(const IconFile&) = delete;
  IconFile& operator=(const IconFile&) = delete;

  // The directory and every image, each entry's range checked against the stream's end
  // before it is read. False for a reserved word other than 0, a type other than 1 or 2,
  // more than 1000 entries, an image that lies beyond the stream, or a short read; the
  // file then holds no entries.
  bool Read(InputStream& stream);

  uint16_t Reserved() const { return reserved_; }
  uint16_t Type() const { return type_; }
  int Count() const { return count_; }
  const IconEntryHeader& Entry(int i) { return entries_.At(i); }
  const String& Image(int i) { return images_.At(i); }

private:
  void Clear();

  uint16_t reserved_ = 0;
  uint16_t type_ = 0;
  uint16_t count_ = 0;
  Array<IconEntryHeader> entries_;
  PtrVector<String> images_;
};

// The .ico file's images as RT_ICON resources 1, 2, ... and their directory as RT_GROUP_ICON
// resource 1, all in language 1033, through an update begun on the executable. False when
// the file can't be read or a write fails.
bool WriteIconToExecutable(InputStream& iconFile, ResourceUpdater& update);
