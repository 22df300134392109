// Version resources through version.dll: GetFileVersionInfoW and VerQueryValueA.
#include "system/version_info.h"

#include "core/platform.h"
#include "system/dynamic_library.h"
#include "system/paths.h"

#include <winver.h>

namespace {

// version.dll is no known library of Windows: imported, the loader would take one planted
// beside the installer. It is bound from the system folder at first use instead.
using GetVersionInfoSizeFn = DWORD(WINAPI*)(const wchar_t*, DWORD*);
using GetVersionInfoFn = BOOL(WINAPI*)(const wchar_t*, DWORD, DWORD, void*);
using VerQueryValueFn = BOOL(WINAPI*)(const void*, const char*, void**, UINT*);

// Kept until the process ends: the bound slots point into it.
constinit SystemLibrary versionLibrary("version.dll");
// Reads a file's whole version resource into a String and answers queries from that copy. A string
// lookup needs the translation first, since it is part of the resource path, so the usual order is
// read, translation, string. Values found by version.dll point into the block; they are
// range-checked and copied out, so results outlive it. A version.dll function that cannot be bound
// looks like a file without version data.
constinit void* infoSizeSlot = nullptr;
constinit void* infoSlot = nullptr;
constinit void* queryValueSlot = nullptr;

DWORD VersionInfoSize(const wchar_t* path) {
  auto call = BoundEntry<GetVersionInfoSizeFn>(versionLibrary, "GetFileVersionInfoSizeW", &infoSizeSlot);
  // The function demands this pointer but gives nothing useful through it.
  DWORD ignored = 0;
  return call != nullptr ? call(path, &ignored) : 0;
}

bool VersionInfo(const wchar_t* path, DWORD size, void* data) {
  auto call = BoundEntry<GetVersionInfoFn>(versionLibrary, "GetFileVersionInfoW", &infoSlot);
  return call != nullptr && call(path, 0, size, data) != FALSE;
}

bool VersionValue(const void* block, const char* subBlock, void** value, UINT* length) {
  auto call = BoundEntry<VerQueryValueFn>(versionLibrary, "VerQueryValueA", &queryValueSlot);
  return call != nullptr && call(block, subBlock, value, length) != FALSE;
}

constexpr uint32_t kDefaultTranslation = 0x04E40409;  // US English, code page 1252
constexpr int kVersionPartWidth = 10;

void PadPart(String& out, const String& part) {
  // A part already ten characters or longer is not cut: "7601" gains six zeros, a twelve-digit
  // part none.
  for (int n = part.Length(); n < kVersionPartWidth; n++) out.AppendCharA('0');
  out.Append(part);
}

// Each part between dots left-padded to the width.
String ZeroPadded(const String& text) {
  // "6.10" becomes "0000000006.0000000010". With equal widths, comparing as text orders numeric
  // parts by value, so 10 comes after 9.
  String out;
  int start = 0;
  for (;;) {
    int dot = text.FindCharA('.', start, 0);
    PadPart(out, text.SubstrA(start, dot < 0 ? kMeasureLength : dot - start));
    if (dot < 0) return out;
    out.AppendCharA('.');
    start = dot + 1;
  }
}

}  // namespace

bool ReadVersionInfoW(const wchar_t* path, String& block) {
  DWORD size = VersionInfoSize(path);
  // 0 means no version resource or no bound function. The upper limit keeps the size positive once
  // it is cast to int.
  if (size == 0 || size > 0x7ffffff0u) {
    block.Free();
    return false;
  }
  char* data = block.SetLength(static_cast<int>(size));
  if (!VersionInfo(path, size, data)) {
    block.Free();
    return false;
  }
  return true;
}

bool ReadVersionInfoA(const char* path, String& block) {
  String wide;
  if (!NarrowPathToWide(String(path), wide, 0)) {
    block.Free();
    return false;
  }
  return ReadVersionInfoW(wide.TextW(), block);
}

bool QueryVersionValue(const String& block, const char* subBlock, String& out) {
  // Emptied before the block is read, so out and block must not be the same String.
  out.Free();
  if (block.Length() <= 0) return false;
  void* value = nullptr;
  UINT length = 0;
  if (!VersionValue(block.Data(), subBlock, &value, &length) || value == nullptr) return false;
  // The value must lie inside the block the resource came in.
  const char* start = static_cast<const char*>(value);
  int64_t offset = start - block.Data();
  // The 64-bit sum cannot wrap. In a block of 100 bytes, a value at offset 96 may have 4 bytes,
  // but not 5.
  if (offset < 0 || offset + static_cast<int64_t>(length) > block.Length()) return false;
  out.AssignBytes(start, static_cast<int>(length));
  return true;
}

bool GetTranslation(const String& block, String& out) {
  // One translation takes 4 bytes, a language word and a code page word; anything shorter is
  // treated as absent.
  if (QueryVersionValue(block, "\\VarFileInfo\\Translation", out) && out.Length() >= 4) return true;
  uint32_t fallback = kDefaultTranslation;
  // Out is usable even when the answer is false. In little-endian order the default holds the
  // words 0409 and 04E4, which are formatted as "040904E4".
  out.AssignBytes(&fallback, 4);
  return false;
}

void FormatTranslation(const String& translations, int index, String& out) {
  out.Free();
  // Widened before multiplying, so a large index cannot overflow. Index 1 needs bytes 4 to 7, that
  // is, a length of at least 8.
  if (index < 0 || static_cast<int64_t>(index) * 4 + 4 > translations.Length()) return;
  out.FormatA("%04X%04X", translations.Word16At(4 * index), translations.Word16At(4 * index + 2));
}

bool GetVersionTranslationOfFile(const wchar_t* path, String& out) {
  String block;
  out.Free();
  if (!ReadVersionInfoW(path, block)) return false;
  String translations;
  // The answer is ignored on purpose of the default: a file with version data but no translation
  // table still gives "040904E4" and true.
  GetTranslation(block, translations);
  FormatTranslation(translations, 0, out);
  return true;
}

bool QueryVersionString(const String& block, const char* name, const String& translation, String& out) {
  String subBlock = String::FromManyA("\\StringFileInfo\\", translation.TextA(), "\\", name, nullptr);
  if (!QueryVersionValue(block, subBlock.TextA(), out)) return false;
  // The length reported for a string can include its terminating zero, which would otherwise stay
  // in the text as a character.
  if (out.Length() > 0 && out.Data()[out.Length() - 1] == 0) out.RemoveLastA(1);
  return true;
}

bool GetFileVersionString(const wchar_t* path, const char* name, String& out) {
  String translation;
  String block;
  out.Free();
  // The resource is read twice, because the first call keeps its block to itself and passes on
  // only the translation.
  if (!GetVersionTranslationOfFile(path, translation) || !ReadVersionInfoW(path, block)) return false;
  return QueryVersionString(block, name, translation, out);
}

void GetFileVersionText(String& out, const wchar_t* path, bool zeroPad) {
  String text;
  if (!GetFileVersionString(path, "FileVersion", text)) {
    out.Free();
    return;
  }
  // Some files write the version with commas: "6, 1, 7601, 0" becomes "6. 1. 7601. 0" here and
  // "6.1.7601.0" once the blanks are removed.
  for (int i = 0; i < text.Length(); i++)
    if (text.Data()[i] == ',') text.Data()[i] = '.';
  text.RemoveCharsA(" \r\n\t", 0, 0);
  // The length test matters because padding an empty text would give ten zeros, which would pass
  // for a version.
  if (zeroPad && text.Length() > 0) {
    // Letters in a version are raised to one case, so that padded texts do not differ by case
    // alone.
    text.MakeUpperA();
    text = ZeroPadded(text);
  }
  out.Take(text);
}
