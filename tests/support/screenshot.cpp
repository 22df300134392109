// Screenshots: the screen blitted into a 24-bit DIB and written as PNG with zlib.
#include "tests/support/screenshot.h"

#include <zlib.h>

#include <cstring>

namespace {

// Pixels go from the screen through a device-independent bitmap into a packed RGB buffer, then
// through zlib into a PNG byte string and a file; the decoder runs the same path backwards.
// CaptureWindow only supplies a rectangle to CaptureScreen, and WritePngFile takes an empty string
// from EncodePng as failure. Encoder and decoder share the signature, the five header bytes and
// the row size, so a format change on one side must be made on the other.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// At this limit the unpacked rows take 49153 * 16384 = 805322752 bytes, which still fits zlib's
// 32-bit uLong on Windows.
constexpr int kMaxSide = 16384;

void Put32(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((value >> shift) & 0xFF);
}

// The casts to uint8_t stop bytes from 0x80 up being sign-extended. The caller must make sure that
// four bytes exist from at.
uint32_t Get32(const std::string& in, size_t at) {
  return uint32_t(uint8_t(in[at])) << 24 | uint32_t(uint8_t(in[at + 1])) << 16 | uint32_t(uint8_t(in[at + 2])) << 8 |
         uint8_t(in[at + 3]);
}

// The length counts the data alone while the CRC covers type and data, so those two are joined
// first. An empty chunk takes 4 + 4 + 0 + 4 = 12 bytes, the 12 that DecodePng counts with.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  Put32(out, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  out += body;
  Put32(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// One filter byte precedes the pixels and nothing pads the row: width 2 gives 7 bytes.
size_t RowBytes(int width) { return size_t(width) * 3 + 1; }

}  // namespace

uint32_t Screenshot::PixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFFu;
  const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

bool CaptureScreen(Screenshot& shot, const RECT* area) {
  RECT rect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (area != nullptr) rect = *area;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return false;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory, so row y of the bitmap is row y of the
  // shot.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC memory = CreateCompatibleDC(screen);
  bool copied = false;
  if (dib != nullptr && memory != nullptr) {
    HGDIOBJ old = SelectObject(memory, dib);
    copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    // GDI may still hold the blit in its batch, so it is flushed before the pixels are read
    // straight from memory.
    GdiFlush();
    SelectObject(memory, old);
  }
  if (copied) {
    // Bitmap rows are padded to four bytes: width 5 needs 15 bytes and takes 16.
    size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    shot.width = width;
    shot.height = height;
    shot.rgb.resize(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(bits) + stride * y;
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &shot.rgb[(size_t(y) * width + x) * 3];
        // The bitmap stores blue, green, red; the shot wants red first.
        p[0] = row[x * 3 + 2];
        p[1] = row[x * 3 + 1];
        p[2] = row[x * 3];
      }
    }
  }
  if (memory != nullptr) DeleteDC(memory);
  if (dib != nullptr) DeleteObject(dib);
  ReleaseDC(nullptr, screen);
  return copied;
}

bool CaptureWindow(HWND window, Screenshot& shot) {
  RECT rect;
  return window != nullptr && GetWindowRect(window, &rect) && CaptureScreen(shot, &rect);
}

std::string EncodePng(const Screenshot& shot) {
  std::string raw;
  raw.reserve(RowBytes(shot.width) * shot.height);
  for (int y = 0; y < shot.height; ++y) {
    raw += char(0);
    raw.append(reinterpret_cast<const char*>(&shot.rgb[size_t(y) * shot.width * 3]), size_t(shot.width) * 3);
  }
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  // size goes in as the buffer's capacity and comes back as the packed length, to which the string
  // is then cut.
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), Z_BEST_SPEED) != Z_OK) {
    return "";
  }
  packed.resize(size);
  std::string header;
  Put32(header, uint32_t(shot.width));
  Put32(header, uint32_t(shot.height));
  // The explicit length keeps the zero bytes, at which a plain literal would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string png(reinterpret_cast<const char*>(kSignature), 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", "");
  return png;
}

bool WritePngFile(const Screenshot& shot, const std::wstring& path) {
  std::string png = EncodePng(shot);
  if (png.empty()) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  bool ok = WriteFile(file, png.data(), DWORD(png.size()), &written, nullptr) && written == png.size();
  CloseHandle(file);
  return ok;
}

bool DecodePng(const std::string& png, Screenshot& shot) {
  if (png.size() < 8 || memcmp(png.data(), kSignature, 8) != 0) return false;
  std::string packed;
  int width = 0, height = 0;
  for (size_t at = 8; at + 12 <= png.size();) {
    uint32_t length = Get32(png, at);
    // The loop condition guarantees at + 12 <= size, so this subtraction cannot wrap, whereas
    // adding a huge length to at could on a 32-bit build.
    if (length > png.size() - at - 12) return false;
    std::string type = png.substr(at + 4, 4);
    std::string data = png.substr(at + 8, length);
    if (type == "IHDR") {
      if (length != 13 || data.substr(8, 5) != std::string("\x08\x02\x00\x00\x00", 5)) return false;
      // A side of 2^31 or more turns negative here and is refused below, as is the zero left when
      // no IHDR came.
      width = int(Get32(data, 0));
      height = int(Get32(data, 4));
    } else if (type == "IDAT") {
      packed += data;
    }
    at += 12 + length;
  }
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  std::string raw(RowBytes(width) * height, '\0');
  uLongf size = uLongf(raw.size());
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(packed.data()),
                 uLong(packed.size())) != Z_OK ||
      size != raw.size()) {
    return false;
  }
  // Refusals above this point leave the caller's shot untouched.
  shot.width = width;
  shot.height = height;
  shot.rgb.clear();
  for (int y = 0; y < height; ++y) {
    if (raw[RowBytes(width) * y] != 0) return false;
    shot.rgb.insert(shot.rgb.end(), raw.begin() + RowBytes(width) * y + 1, raw.begin() + RowBytes(width) * (y + 1));
  }
  return true;
}
