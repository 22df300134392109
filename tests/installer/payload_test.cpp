// Tests of the payload reader: section search, header, settings restore and reading, chunks, records, head check, uninstaller image.
#include "core/platform.h"

#include <tlhelp32.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/blowfish.h"
#include "core/crc32.h"
#include "core/fatal.h"
#include "core/streng.h"
#include "installer/chunk_decoder.h"
#include "installer/data_chunks.h"
#include "installer/fatal_errors.h"
#include "installer/file_record.h"
#include "installer/payload_cursor.h"
#include "installer/payload_section.h"
#include "installer/settings_block.h"
#include "installer/uninstaller_image.h"
#include "installer/xz.h"
#include "payload_fixtures.h"
#include "system/file_stream.h"
#include "tests/support/child_process.h"

namespace {

std::string Bytes(const String& s) { return std::string(s.Data(), s.Length()); }
std::wstring Wide(const String& s) { return std::wstring(s.TextW(), s.LengthW()); }

const PayloadFixture& Fixture(const char* name) {
  for (const PayloadFixture& f : kPayloadFixtures)
    if (strcmp(f.name, name) == 0) return f;
  ADD_FAILURE() << "no fixture " << name;
  return kPayloadFixtures[0];
}

// The payload phases in their order, as the installation run goes through them.
struct PayloadRun {
  PayloadHeader header;
  InstallerSettings settings;
  SettingsRun run;
  PtrVector<FileRecord> files;
  String fileName;

  ~PayloadRun() {
    if (fileName.Length() > 0) DeleteFileW(fileName.TextW());
  }

  // ahead: the chunks come from a decoder thread, as in the installation run.
  int Go(const PayloadFixture& f, bool ahead = false) {
    int code = ReadPayloadHeader(f.section, f.sectionLength, header);
    String plain;
    if (code == 0) code = RestoreSettings(f.section, header, plain);
    if (code != 0) return code;
    Streng block;
    block.TakeData(plain);
    run.productFlags2 = header.productFlags2;
    run.settingsCrc = header.settingsCrc;
    code = ReadSettingsBlock(block, run, settings);
    if (code != 0) return code;
    DataChunks data;
    FileStream file;
    if (settings.dataLocation == 0) {
      code = data.OpenInSection(f.section, f.sectionLength, header, settings.productFlags);
    } else {
      code = OpenFile(f, file);
      if (code == 0) code = data.OpenInFile(file, header.dataOffset, file.GetSize64(), header, settings.productFlags);
    }
    if (code == 0) code = data.CheckCrc();
    ChunkDecoder decoder(data);
    if (code == 0 && ahead && !decoder.Start()) return -102;
    for (int i = 0; code == 0 && i < header.fileCount; ++i) {
      String record;
      code = data.NextRecord(record);
      if (code == 0) code = ParseFileRecord(record, header.fileSizes.At(i), *files.AppendDefault());
    }
    return code != 0 ? code : data.CheckAllConsumed();
  }

  // The section followed by what lies behind it, as the own file holds them with the
  // section's raw data at offset 0.
  int OpenFile(const PayloadFixture& f, FileStream& file) {
    wchar_t folder[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, folder);
    // A name of this process's own: the fixture cases run side by side.
    fileName.SetConcatW(folder, (L"vq_payload_in_file-" + std::to_wstring(GetCurrentProcessId()) + L".bin").c_str());
    FileStream out;
    if (out.OpenW(fileName.TextW(), kOpenCreateAlways) != kFileOk) return -100;
    out.Write(f.section, f.sectionLength);
    out.Write(f.trailing, f.trailingLength);
    out.Close();
    return file.OpenW(fileName.TextW(), kOpenReadShared) == kFileOk ? 0 : -101;
  }
};

TEST(PayloadFixtures, EachEndsWithItsResult) {
  for (const PayloadFixture& f : kPayloadFixtures) {
    PayloadRun run;
    EXPECT_EQ(run.Go(f), f.expected) << f.name;
  }
}

// The threads of this process, the decoder's among them while it runs.
int ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// Decoded ahead on a thread, every payload ends as it does decoded on the loop's own thread,
// the faults of its chunks included, and no decoder thread is left running after any.
TEST(PayloadFixtures, TheDecoderThreadGivesEachTheSameResult) {
  const int threads = ThreadCount();
  ASSERT_GT(threads, 0);
  for (const PayloadFixture& f : kPayloadFixtures) {
    PayloadRun run;
    EXPECT_EQ(run.Go(f, true), f.expected) << f.name;
    EXPECT_EQ(ThreadCount(), threads) << f.name;
  }
}

// A payload whose chunk frames are intact, as its builder made them, and the bytes at one
// place changed: the changed bytes of a chunk pass the whole check, which is taken from the
// frames, and fail the chunk's own when it is read; a frame's CRC word changed is found by
// the whole check before any record is read.
TEST(DataChunks, EveryByteIsCheckedOnceEitherWholeOrByItsChunk) {
  const PayloadFixture& f = Fixture("RecordAcrossChunks");
  PayloadHeader header;
  ASSERT_EQ(ReadPayloadHeader(f.section, f.sectionLength, header), 0);
  const struct {
    int64_t at;  // from the data area's start
    int crcCheck;
    int firstRecord;
  } rows[] = {{8, 0, 62}, {4, 55, 0}, {0, 0, 0}};
  for (const auto& row : rows) {
    String bytes(reinterpret_cast<const char*>(f.section), f.sectionLength);
    if (row.crcCheck != 0 || row.firstRecord != 0) bytes.Data()[header.dataOffset + row.at] ^= 0x5A;
    DataChunks data;
    ASSERT_EQ(data.OpenInSection(bytes.Data(), bytes.Length(), header, 0), 0);
    EXPECT_EQ(data.CheckCrc(), row.crcCheck) << row.at;
    if (row.crcCheck != 0) continue;
    String record;
    EXPECT_EQ(data.NextRecord(record), row.firstRecord) << row.at;
  }
}

// A decoder stopped while its queue is full and the loop takes nothing, or stopped at once
// after its start, ends its thread; so does the stop that every end of the run makes.
TEST(ChunkDecoder, AStoppedDecoderLeavesNoThreadRunning) {
  const PayloadFixture& f = Fixture("RecordAcrossChunks");
  PayloadHeader header;
  ASSERT_EQ(ReadPayloadHeader(f.section, f.sectionLength, header), 0);
  const int threads = ThreadCount();
  for (int row = 0; row < 3; ++row) {
    DataChunks data;
    ASSERT_EQ(data.OpenInSection(f.section, f.sectionLength, header, 0), 0);
    ChunkDecoder decoder(data);
    ASSERT_TRUE(decoder.Start());
    if (row > 0) {
      String record;
      EXPECT_EQ(data.NextRecord(record), 0);
      // Time for the thread to fill its queue and wait for the loop.
      Sleep(50);
    }
    if (row == 2) {
      StopChunkDecoding();
    } else {
      decoder.Stop();
    }
    EXPECT_FALSE(decoder.IsRunning()) << row;
    EXPECT_EQ(ThreadCount(), threads) << row;
  }
}

// A decoder under a limit takes streams whose dictionary fits it and fails the others before
// reserving their dictionary.
// kTwoXzStreams was made with xz's default dictionary of 8 MiB.
TEST(Xz, AStreamNeedingMoreThanTheLimitFails) {
  String s(kTwoXzStreams, sizeof(kTwoXzStreams));
  String copy = s;
  EXPECT_FALSE(XzDecompressString(s, nullptr, nullptr, XzMemoryLimitFor(1 << 20)));
  EXPECT_EQ(s.Length(), int(sizeof(kTwoXzStreams)));
  ASSERT_TRUE(XzDecompressString(copy, nullptr, nullptr, XzMemoryLimitFor(8 << 20)));
  EXPECT_EQ(Bytes(copy), "abcdef");
  EXPECT_LT(XzMemoryLimitFor(1 << 20), XzMemoryLimitFor(8 << 20));
  EXPECT_EQ(XzMemoryLimitFor(0), XzMemoryLimitFor(4096));
}

// The chunks' limit: any xz preset's dictionary for a small product (a builder need not fit
// its dictionary to the product), the product's own length for a large one.
TEST(DataChunks, TheChunksDecodeUnderALimitFromTheHeader) {
  const PayloadFixture& f = Fixture("Defaults");
  const struct {
    uint32_t fileSize;
    uint64_t dictionary;
  } rows[] = {{5, uint64_t{64} << 20}, {0x20000000, 2 * (uint64_t{0x20000000} + 65536)}};
  for (const auto& row : rows) {
    PayloadHeader header;
    ASSERT_EQ(ReadPayloadHeader(f.section, f.sectionLength, header), 0);
    header.fileSizes.At(0) = row.fileSize;
    header.fileSizes.Add(row.fileSize);
    DataChunks data;
    ASSERT_EQ(data.OpenInSection(f.section, f.sectionLength, header, 0), 0);
    EXPECT_EQ(data.ChunkMemoryLimit(), XzMemoryLimitFor(row.dictionary)) << row.fileSize;
  }
}

TEST(PayloadFixtures, EveryFieldOfTheRichPayloadReadsBack) {
  for (const char* name : {"Rich", "RichEnciphered", "RichEncipheredXzChunks"}) {
    SCOPED_TRACE(name);
    PayloadRun r;
    ASSERT_EQ(r.Go(Fixture(name)), 0);
    InstallerSettings& s = r.settings;
    EXPECT_TRUE(r.run.automatic);
    EXPECT_EQ(Wide(s.taskbarText), L"Taskbar \u00e9");
    EXPECT_EQ(s.titleSize, 30.5);
    EXPECT_EQ(s.pageWait, 250);
    EXPECT_EQ(s.uninstallerTime.year, 2026);
    EXPECT_EQ(s.uninstallerTime.time.second, 5);
    EXPECT_EQ(Wide(s.productName), L"Prod");
    EXPECT_EQ(Bytes(s.version), "2.5.1");
    ASSERT_EQ(s.licenceTexts.count, 2);
    EXPECT_EQ(Bytes(s.licenceTexts.At(1)), "plain");
    EXPECT_EQ(Bytes(s.backgroundPicture), std::string("\x42\x4d\x00\x11", 4));
    EXPECT_EQ(s.bitmapTpi, 3u);
    EXPECT_EQ(Wide(s.copyrightFont), L"Tahoma");
    EXPECT_EQ(Bytes(s.masterMinimumVersion), "1.0");
    EXPECT_EQ(Bytes(s.batches[6]), "echo re");
    EXPECT_EQ(Bytes(s.summaryAndUrls[12]), "http://127.0.0.1/p");
    EXPECT_EQ(Bytes(s.noDowngradeBelow), "1.5");
    EXPECT_EQ(s.buildYear, 2024);
    EXPECT_EQ(s.buildDay, 31);
    EXPECT_EQ(s.extraSpace, uint64_t{1} << 33);
    EXPECT_EQ(s.pageLayouts[7], 8u);
    EXPECT_EQ(Bytes(s.uninstallerIcon), std::string("\0\0\1\0", 4));
    ASSERT_EQ(s.fileDeletions.count, 1);
    EXPECT_EQ(s.fileDeletions.At(0).flags, 0xC);
    EXPECT_EQ(Bytes(s.fileDeletions.At(0).value), "100");
    ASSERT_EQ(s.associations.count, 1);
    EXPECT_EQ(Wide(s.associations.At(0).languageFilter), L"1,2");
    EXPECT_EQ(Bytes(s.associations.At(0).icon), "x.ico");
    ASSERT_EQ(s.shortcuts.count, 1);
    EXPECT_EQ(s.shortcuts.At(0).showMode, 3);
    EXPECT_EQ(s.shortcuts.At(0).expandTarget, 1);
    EXPECT_EQ(Bytes(s.shortcuts.At(0).otherFolder), "F");
    EXPECT_EQ(Wide(s.taskbarPinName), L"Pin");
    ASSERT_EQ(s.uninstallValues.count, 1);
    EXPECT_EQ(s.uninstallValues.At(0).type, 4);
    EXPECT_EQ(Wide(s.supportOffer), L"Help");
    ASSERT_EQ(s.autoClose.count, 1);
    EXPECT_EQ(Wide(s.autoClose.At(0).windowClass), L"Cls*");
    EXPECT_EQ(s.autoClose.At(0).phases, 3);
    // Two languages are named "English": the second is the default.
    EXPECT_EQ(s.texts.LanguageCount(), 3);
    EXPECT_EQ(s.texts.DefaultLanguage(), 2);
    EXPECT_EQ(Wide(*s.texts.At(0, 0)), L"Title");
    EXPECT_EQ(Wide(*s.texts.At(1, 2)), L"c");
    EXPECT_EQ(s.texts.At(3, 0), nullptr);

    ASSERT_EQ(r.files.count, 3);
    FileRecord& exe = r.files.At(0);
    EXPECT_EQ(Bytes(exe.name), "bin\\app.exe");
    EXPECT_EQ(exe.kind, 4u);
    EXPECT_EQ(Wide(exe.shortcutIcon), L"app.ico");
    EXPECT_EQ(exe.data.Length(), 600);
    EXPECT_EQ(exe.time.year, 2025);
    EXPECT_EQ(exe.time.weekday, 7);  // 7 June 2025, a Saturday
    EXPECT_EQ(r.files.At(1).msiOption, 5u);
    EXPECT_EQ(Wide(r.files.At(1).destination), L"C:\\x\\y.msi");
    EXPECT_EQ(Bytes(r.files.At(2).name), "|\xc3\xa9t\xc3\xa9.txt");
    EXPECT_EQ(Bytes(r.files.At(2).startIn), "%InstallDir%");
  }
}

TEST(PayloadFixtures, SilentModeChangesTheFlagsAsSoonAsTheyAreRead) {
  const uint64_t stored = 0x80000080 | (uint64_t{0x81B1C} << 32);
  PayloadRun plain;
  ASSERT_EQ(plain.Go(Fixture("SilentFlags")), 0);
  EXPECT_EQ(plain.settings.productFlags, stored);
  PayloadRun silent;
  silent.run.silent = true;
  silent.run.clearButtonPictures = true;
  ASSERT_EQ(silent.Go(Fixture("SilentFlags")), 0);
  EXPECT_EQ(silent.settings.productFlags, 0x30600000 | (uint64_t{0x900} << 32));
  EXPECT_EQ(ApplySilentMode(0), 0x30600000 | (uint64_t{0x800} << 32));
  EXPECT_EQ(plain.run.productFlags2, 0x401u);
  EXPECT_TRUE(plain.settings.backgroundMaximized);
  EXPECT_EQ(silent.run.productFlags2, 0x1u);
}

TEST(Settings, ButtonPicturesAreUnavailableUnderWine) { EXPECT_TRUE(ButtonPicturesUnavailable()); }

TEST(PayloadFixtures, TheAutomaticByteTwoClearsTheFlagUnlessSilent) {
  for (bool silent : {false, true}) {
    PayloadRun r;
    r.run.silent = silent;
    r.run.automatic = true;
    ASSERT_EQ(r.Go(Fixture("AutomaticCleared")), 0);
    EXPECT_EQ(r.run.automatic, silent);
  }
}

TEST(PayloadFixtures, TextsTakeCrLfAndEmptyNamesTakeTheProduct) {
  PayloadRun r;
  ASSERT_EQ(r.Go(Fixture("LineBreaks")), 0);
  EXPECT_EQ(Wide(*r.settings.texts.At(0, 0)), L"a\r\nb");
  EXPECT_EQ(Wide(*r.settings.texts.At(1, 0)), L"c\r\nd\r\n");
  EXPECT_EQ(Wide(*r.settings.texts.At(2, 0)), L"e\r\nf");
  const InstallerSettings& s = r.settings;
  for (const String* field : {&s.description, &s.startMenuFolder, &s.defaultInstallFolder, &s.uninstallKeyName,
                              &s.sharedFolderName})
    EXPECT_EQ(Wide(*field), L"Vexamo");
  EXPECT_EQ(s.desktopFolder.Length(), 0);
  EXPECT_EQ(Wide(s.versionW), L"1.0");

  // A name given on the command line replaces the stored one before the defaults use it.
  String given(L"Given");
  PayloadRun named;
  named.run.givenProductName = &given;
  ASSERT_EQ(named.Go(Fixture("LineBreaks")), 0);
  EXPECT_EQ(Wide(named.settings.productName), L"Given");
  EXPECT_EQ(Wide(named.settings.startMenuFolder), L"Given");
}

TEST(PayloadFixtures, TheDesktopFolderAndSharedFolderDefaults) {
  PayloadRun r;
  ASSERT_EQ(r.Go(Fixture("DesktopFolderDefault")), 0);
  EXPECT_EQ(Wide(r.settings.desktopFolder), L"Vexamo");
  EXPECT_EQ(Wide(r.settings.sharedFolderName), L"Pub");
  EXPECT_EQ(Wide(r.settings.description), L"Desc");
  EXPECT_EQ(Bytes(r.settings.masterName), "MN");
}

TEST(PayloadFixtures, DefaultsLeaveTheConditionalFieldsAbsent) {
  PayloadRun r;
  ASSERT_EQ(r.Go(Fixture("Defaults")), 0);
  EXPECT_EQ(r.settings.copyrightPos, 0);
  EXPECT_EQ(r.settings.masterKey.Length(), 0);
  EXPECT_EQ(r.settings.fileDeletions.count, 0);
  EXPECT_EQ(r.settings.autoClose.count, 0);
  EXPECT_EQ(r.settings.texts.DefaultLanguage(), 0);
  ASSERT_EQ(r.files.count, 1);
  EXPECT_EQ(Bytes(r.files.At(0).data), "hello");
}

TEST(PayloadFixtures, AFatalCodeEndsTheProcess) {
  if (InChildCase()) {
    PayloadRun r;
    EndOnPayloadFailure(r.Go(Fixture("Fatal63")));
    return;
  }
  ChildOutcome child = RunCaseInChild();
  ASSERT_TRUE(child.started);
  EXPECT_EQ(child.exitCode, kFatalExitCode);
  EXPECT_EQ(child.handlerKind, 'W');
  EXPECT_EQ(child.fatalTextW, std::wstring(FatalInstallerErrorText(63, String(), false, 0).TextW()));
}

TEST(SettingsRestore, TheTailIsScrambledWithTheWordsLowBytesInOrder) {
  String bytes("\x01\x02\x03\x04\x05", 5);
  UnscrambleSettings(bytes, 0x11223344);
  EXPECT_EQ(Bytes(bytes), "\x45\x31\x21\x15\x41");
  String six("\x01\x02\x03\x04\x05\x06", 6);
  UnscrambleSettings(six, 0x11223344);
  EXPECT_EQ(Bytes(six), "\x45\x31\x21\x15\x41\x35");
}

// The standard vector (key 01 23 45 67 89 AB CD EF, plain 11 x 8) with the key as the header
// stores it; the second block holds the trailing length.
String Envelope(const uint8_t key[8], uint32_t statedLength) {
  uint32_t words[2] = {LoadU32LE(key), LoadU32LE(key + 4)};
  Blowfish cipher;
  cipher.SetKey(words, 64);
  uint8_t plain[16];
  memset(plain, 0x11, 8);
  memset(plain + 8, 0, 4);
  StoreLe32(plain + 12, statedLength);
  uint8_t out[16];
  cipher.EncryptBlock(out, plain);
  cipher.EncryptBlock(out + 8, plain + 8);
  return String(out, 16);
}

TEST(SettingsRestore, TheBlowfishTrailerMustLieInItsWindow) {
  const uint8_t key[8] = {0x67, 0x45, 0x23, 0x01, 0xEF, 0xCD, 0xAB, 0x89};
  String golden = Envelope(key, 8);
  EXPECT_EQ(Bytes(golden).substr(0, 8), "\x61\xF9\xC3\x80\x22\x81\xB0\x96");
  struct Row { uint32_t stated; int length; } rows[] = {{8, 8}, {4, 4}, {12, 12}, {3, 0}, {13, 0}};
  for (const Row& row : rows) {
    String bytes = Envelope(key, row.stated);
    DecipherPayloadBytes(bytes, key);
    EXPECT_EQ(bytes.Length(), row.length) << row.stated;
    if (row.length > 0) {
      EXPECT_EQ(bytes.At(0), 0x11);
    }
  }
  String odd("\x01\x02\x03", 3);
  DecipherPayloadBytes(odd, key);
  EXPECT_EQ(Bytes(odd), "\x01\x02\x03");
}

TEST(Xz, ConcatenatedStreamsDecodeWhole) {
  String s(kTwoXzStreams, sizeof(kTwoXzStreams));
  ASSERT_TRUE(XzDecompressString(s));
  EXPECT_EQ(Bytes(s), "abcdef");
  String broken("\xFD" "7zXZ\0\0\0\0\0", 10);
  EXPECT_FALSE(XzDecompressString(broken));
  EXPECT_EQ(broken.Length(), 10);
  String empty;
  EXPECT_FALSE(XzDecompressString(empty));
  // Results beyond the five error codes end the decoding too, rather than looping.
  String reserved(kXzReservedFlags, sizeof(kXzReservedFlags));
  EXPECT_FALSE(XzDecompressString(reserved));
}

TEST(PayloadHeader, CountsAndOffsetsAreBoundByTheHeldBytes) {
  const PayloadFixture& f = Fixture("Defaults");
  // Cut inside the fixed fields, the file sizes and the settings.
  struct Row { int held; int code; } rows[] = {{3, 20}, {20, 20}, {42, 28}, {60, 22}};
  for (const Row& row : rows) {
    PayloadHeader h;
    EXPECT_EQ(ReadPayloadHeader(f.section, row.held, h), row.code) << row.held;
  }
  // A file count whose sizes would run far past the section.
  String bytes(f.section, f.sectionLength);
  StoreLe32(bytes.Data() + 29, 0x40000001);
  PayloadHeader h;
  EXPECT_EQ(ReadPayloadHeader(bytes.Data(), bytes.Length(), h), 28);
}

TEST(DataChunks, ALengthFieldSplitAcrossChunksIsAssembled) {
  const PayloadFixture& f = Fixture("LengthFieldSplit");
  PayloadRun r;
  ASSERT_EQ(r.Go(f), 0);
  ASSERT_EQ(r.files.count, 1);
  EXPECT_EQ(Bytes(r.files.At(0).data), "hello");
}

TEST(FileRecord, FieldsThatRunPastTheRecordAreRefused) {
  String record("a.txt\0\0\0\0\0", 10);
  FileRecord out;
  EXPECT_EQ(ParseFileRecord(record, 0, out), 100);
  String kind("a.txt\0\2\0\0\0\0\0\0\0\0\0\0\0", 18);
  EXPECT_EQ(ParseFileRecord(kind, 0, out), 110);
}

namespace {

// name, kind 0, flags 0, attributes 0x20, a zero time, empty version, arguments, destination
// and start-in, then the data and its CRC.
String RecordOf(const char* data, int n, uint32_t crc) {
  String record("a.txt\0", 6);
  char fields[12 + 32] = {};
  fields[8] = 0x20;
  record.AppendBytes(fields, sizeof(fields));
  record.AppendBytes("\0\0\0\0\0", 5);
  if (n > 0) record.AppendBytes(data, n);
  char word[4];
  StoreLe32(word, crc);
  record.AppendBytes(word, 4);
  return record;
}

}  // namespace

TEST(FileRecord, TakingTheRecordGivesWhatCopyingGives) {
  for (int n : {0, 5, 3000}) {
    String data;
    for (int i = 0; i < n; ++i) data.AppendBytes(i % 2 ? "x" : "y", 1);
    String record = RecordOf(data.Data(), n, Crc32OfString(data));
    FileRecord copied, taken;
    ASSERT_EQ(ParseFileRecord(record, uint32_t(n), copied), 0) << n;
    ASSERT_EQ(ParseFileRecordTaking(record, uint32_t(n), taken), 0) << n;
    EXPECT_EQ(record.Length(), 0);
    EXPECT_EQ(Bytes(taken.data), Bytes(copied.data)) << n;
    EXPECT_EQ(Bytes(taken.data), Bytes(data)) << n;
    EXPECT_EQ(taken.crc, copied.crc);
    EXPECT_EQ(taken.attributes, 0x20u);
    EXPECT_EQ(Bytes(taken.name), "a.txt");
  }
  String bad = RecordOf("hello", 5, 1);
  FileRecord out;
  EXPECT_EQ(ParseFileRecordTaking(bad, 5, out), 100);
  String shortRecord = RecordOf("hello", 5, 1);
  EXPECT_EQ(ParseFileRecordTaking(shortRecord, 9, out), 100);
  EXPECT_EQ(shortRecord.Length(), 0);
}

// A PE head of n sections of which one is ".setup", each section 0x200 bytes of raw data.
struct FakeImage {
  static constexpr uint32_t kPe = 0x80;
  static constexpr uint32_t kTable = kPe + 24 + 0xE0;
  String bytes;

  FakeImage(int n, int setupIndex, const char* setupName = ".setup") {
    uint32_t headEnd = 0x400;
    bytes.SetLength(headEnd + n * 0x200);
    memset(bytes.Data(), 0, bytes.Length());
    uint8_t* p = reinterpret_cast<uint8_t*>(bytes.Data());
    p[0] = 'M';
    p[1] = 'Z';
    StoreLe16(p + 0x3C, kPe);
    memcpy(p + kPe, "PE\0\0", 4);
    StoreLe16(p + kPe + 6, static_cast<uint16_t>(n));
    StoreLe16(p + kPe + 20, 0xE0);
    StoreLe32(p + kPe + 32, 0x1000);
    StoreLe32(p + kPe + 80, 0x9000);
    for (int i = 0; i < n; ++i) {
      uint8_t* entry = p + kTable + 40 * i;
      const char* name = i == setupIndex ? setupName : ".text";
      memcpy(entry, name, strlen(name));
      StoreLe32(entry + 12, 0x1000 * (i + 1));
      StoreLe32(entry + 16, 0x200);
      StoreLe32(entry + 20, headEnd + 0x200 * i);
      memset(p + headEnd + 0x200 * i, 'a' + i, 0x200);
    }
  }
};

TEST(SetupSection, SearchFollowsThePeHeaders) {
  struct Row { int poke; uint32_t value; int width; const char* name; int code; } rows[] = {
      {0, 0, 0, ".setup", 0},
      {0x3C, 0x30, 2, ".setup", 43},
      {0x3C, 0x1001, 2, ".setup", 43},
      {FakeImage::kPe + 6, 3, 2, ".setup", 44},
      {FakeImage::kPe + 6, 100, 2, ".setup", 44},
      {FakeImage::kTable + 40 * 2 + 20, 0, 4, ".setup", 9},
      {0, 0, 0, ".SETUP", kPayloadMissing},
      {0, 0, 0, ".setupx", kPayloadMissing},
  };
  for (const Row& row : rows) {
    FakeImage image(5, 2, row.name);
    if (row.width == 2) StoreLe16(image.bytes.Data() + row.poke, static_cast<uint16_t>(row.value));
    if (row.width == 4) StoreLe32(image.bytes.Data() + row.poke, row.value);
    Streng file;
    file.TakeData(image.bytes);
    SetupSection found;
    EXPECT_EQ(FindSetupSection(file, found), row.code) << row.poke << " " << row.name;
    if (row.code == 0) {
      EXPECT_EQ(found.sectionIndex, 2u);
      EXPECT_EQ(found.pointerToRawData, 0x800u);
      EXPECT_EQ(found.virtualAddress, 0x3000u);
    }
  }
}

TEST(SetupSection, TheOwnProgramCarriesNoPayload) {
  wchar_t path[MAX_PATH + 1];
  GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
  FileStream own;
  ASSERT_EQ(own.OpenW(path, kOpenReadShared), kFileOk);
  SetupSection found;
  EXPECT_EQ(FindSetupSection(own, found), kPayloadMissing);
}

TEST(SetupSection, TheOwnPayloadIsMissingFromATestProgram) {
  OwnPayload own;
  EXPECT_EQ(OpenOwnPayload(own), kPayloadMissing);
}

TEST(FileHead, TheCrcStartsBehindTheCheckSum) {
  FakeImage image(5, 2);
  String head(image.bytes.Data(), 0x800);
  uint32_t crc = Crc32(head.Data() + FakeImage::kPe + 92, 0x800 - FakeImage::kPe - 92);
  EXPECT_EQ(CheckFileHeadCrc(head, FakeImage::kPe, crc), 0);
  head.Data()[FakeImage::kPe + 88] ^= 1;  // the CheckSum
  EXPECT_EQ(CheckFileHeadCrc(head, FakeImage::kPe, crc), 0);
  head.Data()[FakeImage::kPe + 92] ^= 1;
  EXPECT_EQ(CheckFileHeadCrc(head, FakeImage::kPe, crc), 40);
}

TEST(FileHead, IsReadUpToTheSectionsRawData) {
  FakeImage image(5, 2);
  Streng file;
  String copy(image.bytes);
  file.TakeData(copy);
  SetupSection section;
  ASSERT_EQ(FindSetupSection(file, section), 0);
  String head;
  ASSERT_EQ(ReadFileHead(file, section, head), 0);
  EXPECT_EQ(head.Length(), 0x800);
  section.pointerToRawData = image.bytes.Length() + 1;
  EXPECT_EQ(ReadFileHead(file, section, head), 35);
}

// A data area kept behind the section stays out of the copy; one that would start inside the
// section or past the file's end is no data area the copy could leave out.
TEST(UninstallerImage, TheCopyEndsWhereADataAreaBehindTheSectionBegins) {
  SetupSection section;
  section.pointerToRawData = 0x1000;
  section.sizeOfRawData = 0x200;
  const struct {
    uint8_t location;
    int64_t dataOffset;
    int64_t end;
  } rows[] = {{0, 0x300, 0x9000}, {1, 0x300, 0x1300}, {1, 0x200, 0x1200}, {2, 0x4000, 0x5000},
              {1, 0x100, 0x9000}, {1, 0x9000, 0x9000}, {1, 0x8001, 0x9000}};
  int i = 0;
  for (const auto& row : rows) {
    EXPECT_EQ(UninstallerCopyEnd(0x9000, section, row.location, row.dataOffset), row.end) << "row " << i;
    ++i;
  }
}

TEST(UninstallerImage, TheSectionIsCutOutAndTheSlotsMoveDown) {
  for (int k : {2, 4}) {
    SCOPED_TRACE(k);
    FakeImage image(5, k);
    Streng file;
    String copy(image.bytes);
    file.TakeData(copy);
    SetupSection section;
    ASSERT_EQ(FindSetupSection(file, section), 0);
    String head(image.bytes.Data(), static_cast<int>(section.pointerToRawData));
    String out;
    ASSERT_EQ(BuildUninstallerImage(head, file, image.bytes.Length(), section, out), 0);
    ASSERT_EQ(out.Length(), image.bytes.Length() - 0x200);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(out.Data());
    EXPECT_EQ(LoadU16LE(p + FakeImage::kPe + 6), 4);
    EXPECT_EQ(LoadU32LE(p + FakeImage::kPe + 32), 0xE00u);
    EXPECT_EQ(LoadU32LE(p + FakeImage::kPe + 80), 0x8E00u);
    for (int slot = 0; slot < 4; ++slot) {
      const uint8_t* entry = p + FakeImage::kTable + 40 * slot;
      int from = slot < k ? slot : slot + 1;
      EXPECT_EQ(LoadU32LE(entry + 12), 0x1000u * (from + 1)) << slot;
      uint32_t raw = LoadU32LE(entry + 20);
      EXPECT_EQ(raw, 0x400u + 0x200 * slot) << slot;
      EXPECT_EQ(p[raw], 'a' + from) << slot;
    }
    const uint8_t* last = p + FakeImage::kTable + 40 * 4;
    for (int i = 0; i < 40; ++i) EXPECT_EQ(last[i], 0) << i;
  }
}

}  // namespace
