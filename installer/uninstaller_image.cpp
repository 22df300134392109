// Cutting the payload section out of the own file for the uninstaller.
#include "installer/uninstaller_image.h"

#include <cstring>

#include "installer/payload_cursor.h"

namespace {

constexpr uint32_t kSlotBytes = 40;
constexpr uint32_t kSlotPointerToRawData = 20;

void Decrease32(uint8_t* p, uint32_t by) { StoreLe32(p, LoadU32LE(p) - by); }

}  // namespace

int64_t UninstallerCopyEnd(int64_t fileSize, const SetupSection& section, uint8_t dataLocation, int64_t dataOffset) {
  if (dataLocation == 0) return fileSize;
  int64_t behind = int64_t{section.pointerToRawData} + section.sizeOfRawData;
  int64_t dataStart = int64_t{section.pointerToRawData} + dataOffset;
  return dataStart >= behind && dataStart <= fileSize ? dataStart : fileSize;
}

int BuildUninstallerImage(const String& head, InputStream& file, int64_t copyEnd, const SetupSection& section,
                          String& image) {
  const uint32_t n = section.sectionCount;
  const uint32_t k = section.sectionIndex;
  int64_t tableEnd = int64_t{section.sectionTable} + int64_t{n} * kSlotBytes;
  if (k >= n || tableEnd > head.Length() || int64_t{section.peOffset} + 84 > head.Length()) return 42;
  int64_t behind = int64_t{section.pointerToRawData} + section.sizeOfRawData;
  if (behind > copyEnd || copyEnd > 0x7FFFFFFF) return 42;

  String out;
  out.Assign(head);
  int32_t tail = static_cast<int32_t>(copyEnd - behind);
  if (tail > 0) {
    if (!file.SeekAbsolute(static_cast<int32_t>(behind)) || !file.ReadAppend(out, tail)) return 42;
  }
  uint8_t* pe = reinterpret_cast<uint8_t*>(out.Data()) + section.peOffset;
  StoreLe16(pe + 6, static_cast<uint16_t>(n - 1));
  Decrease32(pe + 32, section.sizeOfRawData);
  Decrease32(pe + 80, section.sizeOfRawData);

  // The slots behind the removed one move down by one; the last slot is emptied. Only an
  // entry whose raw data lay behind the removed section's moves with the cut.
  uint8_t* table = reinterpret_cast<uint8_t*>(out.Data()) + section.sectionTable;
  for (uint32_t slot = k; slot + 1 < n; ++slot) {
    uint8_t* entry = table + slot * kSlotBytes;
    memcpy(entry, entry + kSlotBytes, kSlotBytes);
    if (LoadU32LE(entry + kSlotPointerToRawData) >= behind) Decrease32(entry + kSlotPointerToRawData, section.sizeOfRawData);
  }
  memset(table + (n - 1) * kSlotBytes, 0, kSlotBytes);
  image.Take(out);
  return 0;
}
