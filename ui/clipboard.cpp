// The clipboard with its bounded open, its formats and the locale beside the text.
#include "ui/clipboard.h"

#include <cstring>

namespace {

constinit ClipboardOpenFn openCall = nullptr;
// The toolkit's clipboard owner: none in this program.
constinit HWND clipboardOwner = nullptr;

constexpr DWORD kOpenRetryPause = 10;
// Pauses counted rather than the clock read: a busy machine that is slow to answer each
// attempt still gets every retry of the 150 ms.
constexpr int kOpenRetries = 15;

int TerminatorBytes(UINT format) {
  if (format == CF_TEXT || format == CF_OEMTEXT) return 1;
  return format == CF_UNICODETEXT ? 2 : 0;
}

bool PlaceBlock(const void* bytes, int length, UINT format, int flags) {
  int size = length + TerminatorBytes(format);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size > 0 ? size : 1);
  if (block == nullptr) return false;
  void* data = GlobalLock(block);
  if (data == nullptr) {
    GlobalFree(block);
    return false;
  }
  if (length > 0) memcpy(data, bytes, length);
  GlobalUnlock(block);
  if ((flags & kClipboardKeepOthers) == 0) EmptyClipboard();
  if (SetClipboardData(format, block) != nullptr) return true;
  // The clipboard owns the block only once it is placed.
  GlobalFree(block);
  return false;
}

template <class Place> bool WithClipboard(int flags, Place place) {
  if ((flags & kClipboardIsOpen) != 0) return place();
  if (!OpenClipboardRetry()) return false;
  bool placed = place();
  CloseClipboardNow();
  return placed;
}

}  // namespace

bool OpenClipboardRetry() {
  ClipboardOpenFn open = openCall != nullptr ? openCall : OpenClipboard;
  for (int retry = 0; !open(clipboardOwner); ++retry) {
    if (retry == kOpenRetries) return false;
    Sleep(kOpenRetryPause);
  }
  return true;
}

bool SetClipboardBytes(const String& bytes, UINT format, int flags) {
  return WithClipboard(flags, [&] { return PlaceBlock(bytes.Data(), bytes.Length(), format, flags); });
}

bool SetClipboardLocale(DWORD locale, int flags) {
  return WithClipboard(flags, [&] { return PlaceBlock(&locale, sizeof locale, CF_LOCALE, flags); });
}

bool CopyTextToClipboard(const String& text, int flags, DWORD locale) {
  return WithClipboard(flags, [&] {
    if (!PlaceBlock(text.Data(), text.Length(), CF_TEXT, flags)) return false;
    return locale == 0 || PlaceBlock(&locale, sizeof locale, CF_LOCALE, flags | kClipboardKeepOthers);
  });
}

bool CloseClipboardNow() { return CloseClipboard(); }

void SetClipboardOpenCall(ClipboardOpenFn open) { openCall = open; }
