// IconFile::Read and the icon group written into an executable.
#include "ui/icon_file.h"

#include "core/streng.h"

namespace {

constexpr uint16_t kEnglishUs = 1033;
constexpr uint16_t kIconGroupId = 1;
constexpr int kGroupEntryBytes = 14;  // the first 12 bytes of the file's row and the resource id
// RT_ICON and RT_GROUP_ICON in the 8-bit form UpdateResourceA takes.
const char* const kIconResource = MAKEINTRESOURCEA(3);
const char* const kIconGroupResource = MAKEINTRESOURCEA(14);

// The stream's length, the position kept; -1 when it can't be told.
int64_t StreamLength(InputStream& stream) {
  int32_t position = stream.Tell();
  if (position < 0 || !stream.SeekFromEnd(0)) return -1;
  int64_t length = stream.Tell();
  stream.SeekAbsolute(position);
  return length;
}

bool ReadWord(InputStream& stream, uint16_t& out) { return stream.Read(&out, 2); }

}  // namespace

void IconFile::Clear() {
  count_ = 0;
  entries_.Clear();
  images_.Clear();
}

bool IconFile::Read(InputStream& stream) {
  Clear();
  int64_t length = StreamLength(stream);
  uint16_t count = 0;
  if (length < 0 || !ReadWord(stream, reserved_) || !ReadWord(stream, type_) || !ReadWord(stream, count)) return false;
  if (reserved_ != 0 || (type_ != kIconFileType && type_ != kCursorFileType) || count > kMaxIconEntries) return false;
  if (stream.Tell() + static_cast<int64_t>(count) * sizeof(IconEntryHeader) > length) return false;
  entries_.SetCount(count);
  if (count > 0 && !stream.Read(entries_.Data(), static_cast<int32_t>(count * sizeof(IconEntryHeader)))) {
    Clear();
    return false;
  }
  for (int i = 0; i < count; i++) {
    const IconEntryHeader& entry = entries_.At(i);
    // The row's numbers come from the file: an image must lie inside it.
    if (static_cast<int64_t>(entry.imageOffset) + entry.bytesInImage > length) {
      Clear();
      return false;
    }
    String* image = images_.AddOwned(new String());
    int32_t size = static_cast<int32_t>(entry.bytesInImage);
    if (size > 0 && (image->SetLength(size) == nullptr ||
                     !stream.ReadAt(image->Data(), size, static_cast<int32_t>(entry.imageOffset)))) {
      Clear();
      return false;
    }
  }
  count_ = count;
  return true;
}

bool WriteIconToExecutable(InputStream& iconFile, ResourceUpdater& update) {
  IconFile icon;
  if (!icon.Read(iconFile)) return false;
  Streng group;
  uint16_t header[3] = {0, kIconFileType, 0};
  group.Write(header, sizeof header);
  for (int i = 0; i < icon.Count(); i++) {
    uint16_t id = static_cast<uint16_t>(i + 1);
    if (!update.UpdateString(id, kIconResource, kEnglishUs, icon.Image(i))) return false;
    group.Write(&icon.Entry(i), kGroupEntryBytes - 2);
    group.Write(&id, 2);
  }
  String directory(group.Data());
  directory.SetWord16At(4, static_cast<uint16_t>(icon.Count()));
  return update.UpdateString(kIconGroupId, kIconGroupResource, kEnglishUs, directory);
}
