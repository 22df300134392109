// The settings block: the product's whole configuration, its records and its text table, read field by field.
#pragma once
#include <cstdint>

#include "core/date_time.h"
#include "core/ptr_vector.h"
#include "core/streng.h"
#include "core/string_buffer.h"
#include "installer/run_state.h"

constexpr uint32_t kSettingsEndMark = 0xD3E82B97;
constexpr int kMaxSettingsRecords = 1000;

// Bits of ProductFlags (L: low word, H: high word << 32) and ProductFlags2 (F) that this
// reader itself acts on.
constexpr uint64_t kFlagsMasterProduct = 0x10000;       // L 0x10000
constexpr uint64_t kFlagsUninstallSupport = 0x4;        // L 0x4
constexpr uint64_t kFlagsDesktopFolderIsProduct = uint64_t{0x4000000} << 32;  // H 0x4000000
constexpr uint32_t kFlags2ButtonPictures = 0x400;       // F 0x400
constexpr uint64_t kFlagsBackgroundMaximized = uint64_t{0x100} << 32;  // H 0x100

struct FileDeletion {
  String pattern;
  uint8_t condition = 0;
  String value;
  uint8_t flags = 0;
};

struct FileAssociation {
  uint32_t mode = 0;
  String extension;
  String progId;
  String description;
  String verbs;
  String verbLabel;
  String command;
  String languageFilter;  // UTF-16
  String icon;
};

struct ShortcutRecord {
  uint8_t desktop = 0;
  uint8_t startMenu = 0;
  uint8_t startup = 0;
  uint8_t notInUninstallList = 0;
  uint8_t expandTarget = 0;
  uint8_t noFailureEntry = 0;
  uint8_t showMode = 0;
  String target;
  String name;
  String icon;
  String arguments;
  String startIn;
  String otherFolder;
};

struct UninstallData {
  String name;
  uint8_t type = 0;  // 1 text, 2 expandable text, 4 DWORD
  String value;
};

struct AutoCloseRecord {
  String windowClass;  // UTF-16 patterns and name
  String title;
  String application;
  uint8_t action = 0;
  uint8_t phases = 0;
};

VQ_ELEMENT_TYPE_NAME(FileDeletion, "struct FileDeletion")
VQ_ELEMENT_TYPE_NAME(FileAssociation, "struct FileAssociation")
VQ_ELEMENT_TYPE_NAME(ShortcutRecord, "struct ShortcutRecord")
VQ_ELEMENT_TYPE_NAME(UninstallData, "struct UninstallData")
VQ_ELEMENT_TYPE_NAME(AutoCloseRecord, "struct AutoCloseRecord")

// TextTable[message id][language], UTF-16 texts with CR LF line breaks.
class TextTable {
public:
  void Reset(int languages, int texts);
  int LanguageCount() const { return languages_; }
  int TextCount() const { return texts_; }
  // Null outside the table.
  String* At(int messageId, int language);
  const String* At(int messageId, int language) const;
  PtrVector<String>& LanguageNames() { return names_; }
  int DefaultLanguage() const { return defaultLanguage_; }
  void SetDefaultLanguage(int language) { defaultLanguage_ = language; }

private:
  int languages_ = 0;
  int texts_ = 0;
  int defaultLanguage_ = 0;
  PtrVector<String> names_;
  PtrVector<String> cells_;
};

// The fields kept as read: W marks UTF-16 bytes, the rest 8-bit text or raw bytes.
struct InstallerSettings {
  uint64_t productFlags = 0;
  uint8_t automaticByte = 0;
  bool backgroundMaximized = false;  // H 0x100, as field 2 leaves it
  String taskbarText, displayTitle;  // W
  double titleSize = 0;
  uint32_t progressPosition = 0;
  uint16_t pageWait = 0;
  uint8_t shortcutMode = 0;
  DateTime uninstallerTime;
  String publisher, productName, description;  // W
  uint8_t bitness = 0, sharedFolderBase = 0;
  String sharedFolderName, portableSubpath, startMenuFolder;  // W
  String version;                                              // 8-bit
  String versionW;                                             // its copy in the ANSI code page
  String defaultInstallFolder, productRegistry;               // W
  String registry2Entries, regFile;
  String appPathsProgram;  // W
  uint32_t bitmapSize = 0, stretchMode = 0, uninstallFonts = 0;
  String greetingLinkCaption;  // W
  PtrVector<String> licenceTexts, readmeTexts;
  String uninstallSubdir, uninstallerFileName, uninstallKeyName;  // W
  String installFolderRegistryPath;
  String productTitle;  // W
  uint32_t pageTextColor = 0;
  uint8_t pictureFrameStyle = 0;
  uint32_t titleColor = 0;
  uint8_t titleShadow = 0, titlePosition = 0;
  String titleFont;  // W
  uint32_t topColor = 0, bottomColor = 0;
  bool monoColor = false;
  String backgroundPicture;
  uint32_t bitmapTpi = 0;
  uint8_t copyrightPos = 0;
  uint32_t copyrightColor = 0;
  double copyrightSize = 0;
  String copyrightText, copyrightFont;  // W
  String masterKey, masterName, masterMinimumVersion;
  String greetingSound;
  String desktopFolder;  // W
  String desktopFolderIcon;
  String batches[7];  // Pre, Post, Exit, Uninstall 1, Uninstall 2, Upgrade, Reinstall
  uint32_t osExclusionMask = 0;
  uint8_t dataLocation = 0;
  String summaryAndUrls[13];
  String oldVersionThreshold, noDowngradeBelow;
  uint16_t buildYear = 0;
  uint8_t buildMonth = 0, buildDay = 0;
  String password, mustUninstallThreshold, firewallEntries;
  String addToPathSubfolder;  // W
  uint64_t extraSpace = 0;
  uint32_t pageLayouts[8] = {};
  uint32_t integrityMode = 0;
  String uninstallerIcon;
  PtrVector<FileDeletion> fileDeletions;
  PtrVector<FileAssociation> associations;
  PtrVector<ShortcutRecord> shortcuts;
  String rootShortcutTarget, rootShortcutName;
  String taskbarPinTarget, taskbarPinName;  // W
  PtrVector<UninstallData> uninstallValues;
  String supportOffer;  // W
  String productIcon;
  PtrVector<AutoCloseRecord> autoClose;
  TextTable texts;
};

// What the run brings to the reading, and what the reading changes of it.
struct SettingsRun {
  bool silent = false;
  bool automatic = false;
  // The name /n: gave; field 11 is then read and dropped, and productName holds this one.
  const String* givenProductName = nullptr;
  bool clearButtonPictures = false;  // Windows older than Vista, or Wine: F 0x400 goes
  uint32_t productFlags2 = 0;        // the header's, changed in place
  uint32_t settingsCrc = 0;          // the header's CRC of the decompressed block
  // Called after field 6, before the CRC comparison (the background window's moment).
  void (*afterTitleFields)(const InstallerSettings& settings, void* context) = nullptr;
  void* context = nullptr;
};

// Reads the whole restored block into out: 0 or a fatal code (19, 24, 25, 26, 30, 31, 32,
// 36, 37, 38, 39, 41, 48). A read past the block's end gives empty or zero values; the end
// mark then fails.
int ReadSettingsBlock(Streng& block, SettingsRun& run, InstallerSettings& out);

// The defaults that name the product, once its name is final: the description, the shared
// folder (the publisher when it is not blank), the start-menu folder, the default install
// folder, the uninstall key name and, with H 0x4000000, the desktop folder.
void ApplySettingsDefaults(InstallerSettings& settings);

// Pictures on the buttons need Windows XP x64 edition, Vista or later, and not Wine.
bool ButtonPicturesUnavailable();
