// The settings block's reader: every field in its fixed order, the records and the text table.
#include "installer/settings_block.h"

#include <cstring>

#include "core/code_pages.h"
#include "core/crc32.h"
#include "installer/payload_cursor.h"
#include "system/os_version.h"

namespace {

// Parses the settings block front to back into InstallerSettings. The fields carry no names or
// offsets, so each one is found only because those before it were consumed at the right width.
// ReadSettingsBlock drives one FieldReader through the start fields, the caller's hook, the
// checksum, then the product, look, run and list groups. A group that can refuse the block returns
// a nonzero code, which ends the parse. Some fields exist only when an earlier flag or count says
// so, so reordering or dropping a read misplaces what follows. Empty texts get their fallbacks at
// the very end.
constexpr uint32_t kMaxSettingsTexts = 20;
constexpr uint16_t kMaxPageWait = 9999;
constexpr uint32_t kMaxBitmapSize = 100;
constexpr int kMaxLanguages = 200;
constexpr uint32_t kMaxTextRows = 10000;
const char kDeletionsEnd[] = "~~THE END~~";
const wchar_t kAutoCloseEnd[] = L"~~THE~END~~";

// Reads past the end give zero or empty values; the end mark refuses the block then.
class FieldReader {
public:
  explicit FieldReader(Streng& block) : in_(block) {}

  template <typename Value> Value Number() {
    Value v{};
    // A partial read is zeroed whole, so a value cut off by the end of the block never surfaces
    // with some of its bytes set.
    if (!in_.Read(&v, sizeof v)) memset(&v, 0, sizeof v);
    return v;
  }
  uint8_t U8() { return Number<uint8_t>(); }
  uint16_t U16() { return Number<uint16_t>(); }
  uint32_t U32() { return Number<uint32_t>(); }
  uint64_t U64() { return Number<uint64_t>(); }
  double F64() { return Number<double>(); }

  void C(String& out) { Sized(out, in_.ReadLongString(out)); }
  void B1(String& out) { Sized(out, in_.ReadStringLen8(out)); }
  void B2(String& out) { Sized(out, in_.ReadStringLen16(out)); }
  // The length is taken as signed: 0 and anything from 0x80000000 up give an empty text and
  // consume no further bytes.
  void B4(String& out) {
    int32_t n = static_cast<int32_t>(U32());
    out.SetEmpty();
    if (n > 0) Bytes(out, static_cast<uint32_t>(n));
  }
  void Z(String& out) { Sized(out, in_.ReadString8(out)); }
  void ZW(String& out) { Sized(out, in_.ReadString16(out)); }
  void Bytes(String& out, uint32_t n) {
    out.SetEmpty();
    // The clamp keeps a count such as 0x80000000 from turning negative in the cast. A failed read
    // moves to the end, so that later fields come out zero or empty instead of being parsed from a
    // wrong position.
    if (n > 0 && !in_.ReadAppend(out, static_cast<int32_t>(n > 0x7FFFFFFF ? 0x7FFFFFFF : n))) in_.SeekFromEnd(0);
  }
  int64_t Remaining() { return in_.Length() - in_.Tell(); }
  void Skip(int32_t n) {
    if (!in_.SeekRelative(n)) in_.SeekFromEnd(0);
  }

private:
  void Sized(String& out, bool ok) {
    if (!ok) out.SetEmpty();
  }

  Streng& in_;
};

void ReadCountedTexts(FieldReader& r, uint32_t n, PtrVector<String>& out) {
  out.Clear();
  for (uint32_t i = 0; i < n; ++i) r.B4(*out.AppendDefault());
}

int ReadFileDeletions(FieldReader& r, PtrVector<FileDeletion>& out) {
  out.Clear();
  for (;;) {
    String pattern;
    r.Z(pattern);
    // The end mark stands where the next pattern would, with no condition, value or flags after
    // it. A block that ends early yields empty patterns, which do not match the mark, so the
    // record limit is what stops the loop then, with code 38.
    if (strcmp(pattern.TextA(), kDeletionsEnd) == 0) return 0;
    if (out.count > kMaxSettingsRecords) return 38;
    FileDeletion* rule = out.AppendDefault();
    rule->pattern.Take(pattern);
    rule->condition = r.U8();
    r.Z(rule->value);
    rule->flags = r.U8();
  }
}

void ReadAssociation(FieldReader& r, FileAssociation& a) {
  a.mode = r.U32();
  r.Z(a.extension);
  r.Z(a.progId);
  r.Z(a.description);
  r.Z(a.verbs);
  r.Z(a.verbLabel);
  r.C(a.command);
  r.ZW(a.languageFilter);
  r.C(a.icon);
}

void ReadShortcut(FieldReader& r, ShortcutRecord& s) {
  r.C(s.target);
  r.C(s.name);
  r.C(s.icon);
  r.C(s.arguments);
  r.C(s.startIn);
  s.desktop = r.U8();
  s.startMenu = r.U8();
  s.startup = r.U8();
  r.Z(s.otherFolder);
  s.showMode = r.U8();
  s.notInUninstallList = r.U8();
  // These two are not in the block; a shortcut read from it gets fixed values.
  s.expandTarget = 1;
  s.noFailureEntry = 0;
}

void ReadUninstallValue(FieldReader& r, UninstallData& u) {
  r.B1(u.name);
  u.type = r.U8();
  r.C(u.value);
}

// A count field bounded to 0..1000, then its records.
template <typename Record>
int ReadCountedRecords(FieldReader& r, int code, PtrVector<Record>& out, void (*read)(FieldReader&, Record&)) {
  out.Clear();
  int32_t n = static_cast<int32_t>(r.U32());
  // A count of 0xFFFFFFFF becomes -1 and is refused like one above the limit, before any record is
  // made.
  if (n < 0 || n > kMaxSettingsRecords) return code;
  for (int32_t i = 0; i < n; ++i) read(r, *out.AppendDefault());
  return 0;
}

bool IsAutoCloseEnd(const String& windowClass) {
  // The size without the terminating NUL: 11 characters of two bytes give 22. Comparing the length
  // as well keeps a longer class name that merely begins with the mark from ending the list.
  constexpr int kEndBytes = sizeof(kAutoCloseEnd) - sizeof(wchar_t);
  return windowClass.Length() == kEndBytes && memcmp(windowClass.Data(), kAutoCloseEnd, kEndBytes) == 0;
}

int ReadAutoClose(FieldReader& r, PtrVector<AutoCloseRecord>& out) {
  out.Clear();
  for (;;) {
    String windowClass;
    r.B2(windowClass);
    if (IsAutoCloseEnd(windowClass)) return 0;
    if (out.count >= kMaxSettingsRecords) return 41;
    AutoCloseRecord* rule = out.AppendDefault();
    rule->windowClass.Take(windowClass);
    r.B2(rule->title);
    r.B2(rule->application);
    rule->action = r.U8();
    rule->phases = r.U8();
  }
}

int ReadTextTable(FieldReader& r, TextTable& table) {
  int languages = r.U8();
  if (languages < 1 || languages > kMaxLanguages) return 30;
  uint32_t texts = r.U32();
  if (texts < 1 || texts > kMaxTextRows) return 31;
  // Every text holds at least its 16-bit NUL: a table larger than the bytes left cannot
  // be there, and is refused before its cells are made.
  if (int64_t{languages} * texts * 2 > r.Remaining()) return 32;
  table.Reset(languages, static_cast<int>(texts));
  int defaultLanguage = 0;
  for (int i = 0; i < languages; ++i) {
    String* name = table.LanguageNames().AppendDefault();
    r.ZW(*name);
    // Seven UTF-16 characters are 14 bytes. Without a language of this name the first one, index
    // 0, stays the default.
    if (name->Length() == 14 && memcmp(name->Data(), L"English", 14) == 0) defaultLanguage = i;
  }
  table.SetDefaultLanguage(defaultLanguage);
  // The block stores the cells text by text, with the languages of one text side by side, which is
  // also the layout that TextTable::At computes.
  for (int id = 0; id < static_cast<int>(texts); ++id) {
    for (int language = 0; language < languages; ++language) {
      String* text = table.At(id, language);
      r.ZW(*text);
      text->NormalizeLineBreaksW();
    }
  }
  return 0;
}

void ReadStartFields(FieldReader& r, SettingsRun& run, InstallerSettings& s) {
  s.productFlags = r.U64();
  // The silent changes come before any test of the flags, so the background choice below and the
  // conditional fields further on see the changed word.
  if (run.silent) s.productFlags = ApplySilentMode(s.productFlags);
  if (run.clearButtonPictures) run.productFlags2 &= ~kFlags2ButtonPictures;
  s.automaticByte = r.U8();
  if (s.automaticByte == 1) run.automatic = true;
  if (s.automaticByte == 2 && !run.silent) run.automatic = false;
  s.backgroundMaximized = (s.productFlags & kFlagsBackgroundMaximized) != 0;
  r.C(s.taskbarText);
  r.C(s.displayTitle);
  s.titleSize = r.F64();
  s.progressPosition = r.U32();
}

int ReadProductFields(FieldReader& r, SettingsRun& run, InstallerSettings& s) {
  s.pageWait = r.U16();
  if (s.pageWait > kMaxPageWait) return 19;
  s.shortcutMode = r.U8();
  String time;
  r.Bytes(time, kPayloadDateTimeBytes);
  // The bytes are consumed either way; when the block is too short for them, uninstallerTime keeps
  // the value it had.
  if (time.Length() == kPayloadDateTimeBytes) s.uninstallerTime = LoadPayloadDateTime(time.Data());
  r.C(s.publisher);
  String name;
  // The block's name is read even when the run supplies one, because without the read the
  // description would start at the name.
  r.C(name);
  if (run.givenProductName != nullptr) {
    s.productName.Assign(*run.givenProductName);
  } else {
    s.productName.Take(name);
  }
  r.C(s.description);
  s.bitness = r.U8();
  s.sharedFolderBase = r.U8();
  r.C(s.sharedFolderName);
  r.C(s.portableSubpath);
  r.C(s.startMenuFolder);
  r.C(s.version);
  TextStringToUtf16(s.version, s.versionW, GetAnsiCodePage());
  r.C(s.defaultInstallFolder);
  r.C(s.productRegistry);
  r.B4(s.registry2Entries);
  r.C(s.regFile);
  r.C(s.appPathsProgram);
  s.bitmapSize = r.U32();
  if (s.bitmapSize > kMaxBitmapSize) return 39;
  s.stretchMode = r.U32();
  s.uninstallFonts = r.U32();
  r.B2(s.greetingLinkCaption);
  uint32_t licences = r.U32();
  if (licences > kMaxSettingsTexts) return 24;
  ReadCountedTexts(r, licences, s.licenceTexts);
  uint32_t readmes = r.U32();
  if (readmes > kMaxSettingsTexts) return 26;
  ReadCountedTexts(r, readmes, s.readmeTexts);
  return 0;
}

void ReadLookFields(FieldReader& r, InstallerSettings& s) {
  r.C(s.uninstallSubdir);
  r.B1(s.uninstallerFileName);
  r.C(s.uninstallKeyName);
  r.Z(s.installFolderRegistryPath);
  r.C(s.productTitle);
  s.pageTextColor = r.U32();
  s.pictureFrameStyle = r.U8();
  s.titleColor = r.U32();
  s.titleShadow = r.U8();
  s.titlePosition = r.U8();
  r.B2(s.titleFont);
  s.topColor = r.U32();
  s.bottomColor = r.U32();
  s.monoColor = s.topColor == s.bottomColor;
  uint32_t picture = r.U32();
  s.backgroundPicture.SetEmpty();
  if (picture > 0) {
    r.Bytes(s.backgroundPicture, picture);
    s.bitmapTpi = r.U32();
  }
  s.copyrightPos = r.U8();
  if (s.copyrightPos != 0) {
    s.copyrightColor = r.U32();
    s.copyrightSize = r.F64();
    r.C(s.copyrightText);
    r.C(s.copyrightFont);
  }
  // These three fields are in the block only with this flag, so the test also decides where
  // everything after them is read.
  if (s.productFlags & kFlagsMasterProduct) {
    r.C(s.masterKey);
    r.C(s.masterName);
    r.C(s.masterMinimumVersion);
  }
  r.C(s.greetingSound);
  r.C(s.desktopFolder);
  r.B4(s.desktopFolderIcon);
  for (String& batch : s.batches) r.C(batch);
}

void ReadRunFields(FieldReader& r, InstallerSettings& s) {
  r.Skip(20);
  s.osExclusionMask = r.U32();
  s.dataLocation = r.U8();
  for (String& item : s.summaryAndUrls) r.C(item);
  r.Z(s.oldVersionThreshold);
  r.B1(s.noDowngradeBelow);
  s.buildYear = r.U16();
  s.buildMonth = r.U8();
  s.buildDay = r.U8();
  r.Skip(4);
  r.C(s.password);
  r.C(s.mustUninstallThreshold);
  r.C(s.firewallEntries);
  r.C(s.addToPathSubfolder);
  s.extraSpace = r.U64();
  for (uint32_t& layout : s.pageLayouts) layout = r.U32();
  s.integrityMode = r.U32();
  if (s.productFlags & kFlagsUninstallSupport) r.B4(s.uninstallerIcon);
}

int ReadListFields(FieldReader& r, InstallerSettings& s) {
  int result = ReadFileDeletions(r, s.fileDeletions);
  if (result == 0) result = ReadCountedRecords(r, 36, s.associations, ReadAssociation);
  if (result == 0) result = ReadCountedRecords(r, 48, s.shortcuts, ReadShortcut);
  // A refused list leaves the position amid unread records, so nothing more is read once a code is
  // set.
  if (result != 0) return result;
  r.C(s.rootShortcutTarget);
  r.C(s.rootShortcutName);
  r.ZW(s.taskbarPinTarget);
  r.ZW(s.taskbarPinName);
  result = ReadCountedRecords(r, 37, s.uninstallValues, ReadUninstallValue);
  if (result != 0) return result;
  r.B2(s.supportOffer);
  r.B4(s.productIcon);
  result = ReadAutoClose(r, s.autoClose);
  if (result == 0) result = ReadTextTable(r, s.texts);
  if (result == 0 && r.U32() != kSettingsEndMark) result = 32;
  return result;
}

}  // namespace

void TextTable::Reset(int languages, int texts) {
  languages_ = languages;
  texts_ = texts;
  defaultLanguage_ = 0;
  names_.Clear();
  cells_.Clear();
  cells_.SetCount(languages * texts);
}

String* TextTable::At(int messageId, int language) {
  // Both coordinates need their own range test: with 3 languages, text 0 and language 3 would
  // otherwise compute cell 3, which is text 1 in language 0.
  if (messageId < 0 || messageId >= texts_ || language < 0 || language >= languages_) return nullptr;
  return cells_.TryAt(messageId * languages_ + language);
}

const String* TextTable::At(int messageId, int language) const {
  return const_cast<TextTable*>(this)->At(messageId, language);
}

// Needs the final product name, so it runs after the whole read. A publisher or uninstall key of
// blanks alone counts as missing; the other fields fall back only when they hold no bytes at all.
void ApplySettingsDefaults(InstallerSettings& s) {
  const String& product = s.productName;
  if (s.description.Length() == 0) s.description.Assign(product);
  if (s.sharedFolderName.Length() == 0) s.sharedFolderName.Assign(s.publisher.IsBlankW() ? product : s.publisher);
  if (s.startMenuFolder.Length() == 0) s.startMenuFolder.Assign(product);
  if (s.defaultInstallFolder.Length() == 0) s.defaultInstallFolder.Assign(product);
  if (s.uninstallKeyName.IsBlankW()) s.uninstallKeyName.Assign(product);
  if (s.desktopFolder.Length() == 0 && (s.productFlags & kFlagsDesktopFolderIsProduct)) s.desktopFolder.Assign(product);
}

bool ButtonPicturesUnavailable() { return !IsXp64OrLater() || GetOsVersionInfo().IsUnderWine(); }

int ReadSettingsBlock(Streng& block, SettingsRun& run, InstallerSettings& out) {
  FieldReader r(block);
  ReadStartFields(r, run, out);
  // The hook runs ahead of the checksum, so it can use the start fields alone, and those have not
  // been checked yet.
  if (run.afterTitleFields != nullptr) run.afterTitleFields(out, run.context);
  // Nothing beyond the first six fields is used before the block is known whole.
  if (Crc32OfString(block.Data()) != run.settingsCrc) return 25;
  int result = ReadProductFields(r, run, out);
  if (result == 0) {
    ReadLookFields(r, out);
    ReadRunFields(r, out);
    result = ReadListFields(r, out);
  }
  // After a refusal the record keeps the fields read so far, without their fallbacks, so a nonzero
  // result means it is incomplete.
  if (result == 0) ApplySettingsDefaults(out);
  return result;
}
