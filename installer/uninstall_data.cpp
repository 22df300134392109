// Uninstall.DAT: the file built from the uninstall list and the section texts, and read back line by line.
#include "installer/uninstall_data.h"

#include <iterator>
#include <map>

#include "core/code_pages.h"
#include "core/delimited_records.h"
#include "installer/installed_file_write.h"
#include "installer/message_texts.h"
#include "installer/record_protection.h"
#include "installer/run_settings.h"
#include "installer/uninstall_list.h"
#include "installer/uninstall_paths.h"
#include "system/error_text.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/file_replace.h"
#include "system/paths.h"

String AssociationLines;
String FirewallLines;
String InfLines;
String MsiLines;
String Registry2Text;

namespace {

// Only rules with one of these bits are written to the file. The phases themselves are not stored;
// ReadAutoClose derives them from the action.
constexpr int kUninstallPhases = 2 | 4;   // AutoClose phase bits: before and after the question
constexpr int kUninstallDeletion = 0x8;   // FileDeletion flag
constexpr int kAskToClose = 2;            // AutoClose action

// kList is the state before the first header. It has no header text of its own, so once another
// section has begun the reader cannot return to it.
enum class Section { kList, kStrings, kAssociations, kAutoClose, kFirewall, kInf, kRegistry2, kMsi, kConditionalDelete };

struct SectionHeader {
  const char* text;
  Section section;
};
// Both header tests of the reader use this table, while the writer spells the headers out itself;
// a header renamed on one side only would no longer be recognised.
const SectionHeader kHeaders[] = {
    {"[Strings]", Section::kStrings},     {"[Associations]", Section::kAssociations},
    {"[AutoClose]", Section::kAutoClose}, {"[Firewall]", Section::kFirewall},
    {"[INF]", Section::kInf},             {"[Registry2]", Section::kRegistry2},
    {"[MSI]", Section::kMsi},             {"[ConditionalDelete]", Section::kConditionalDelete},
};

String ToUtf8(const String& wide) {
  String utf8;
  Utf16ToUtf8Replacing(wide.TextW(), wide.LengthW(), utf8);
  return utf8;
}

String FromUtf8(const String& utf8) {
  String wide;
  MultiByteStringToUtf16(utf8, wide, kCodePageUtf8);
  return wide;
}

// The leading breaks put the header on a line of its own whatever precedes it. The reader copes
// with the blank lines: they are trimmed off a text's end, skipped in line sections and kept as
// empty entries in the list.
void AppendSectionHeader(String& out, const char* header) { out.AppendManyA("\r\n\r\n", header, "\r\n", nullptr); }

void AppendSectionIfAny(String& out, const char* header, const String& content) {
  if (content.Length() == 0) return;
  AppendSectionHeader(out, header);
  out.Append(content);
}

// Message 10 becomes the line "~10" followed by its text, which may span several lines;
// StringsReader collects them until the next id line or header.
void AppendText(String& out, int id, const String& text) {
  out.AppendFormatA("~%d\r\n", id);
  out.AppendLineA(ToUtf8(text));
}

void AppendStrings(String& out) {
  AppendSectionHeader(out, "[Strings]");
  for (int id : kUninstallerMessageIds) AppendText(out, id, GetMessageText(id));
  AppendText(out, kProductTitleId, Settings.productTitle);
}

// The application name is shown from code page 1252 by the uninstaller.
void AppendAutoClose(String& out) {
  String records;
  for (int i = 0; i < Settings.autoClose.count; ++i) {
    const AutoCloseRecord& rule = Settings.autoClose.At(i);
    if ((rule.phases & kUninstallPhases) == 0) continue;
    String application;
    // Characters that code page 1252 lacks become "?". The other fields are UTF-8, so
    // ReadAutoClose must decode this one field differently.
    Utf16StringToMultiByte(rule.application, application, 1252, "?", kNoBestFitChars);
    // Number and order of the fields must match ReadAutoClose, which drops any record that does
    // not split into exactly four.
    AppendDelimitedRecordA(records, 0, ToUtf8(rule.windowClass).TextA(), ToUtf8(rule.title).TextA(),
                           application.TextA(), String::FromIntA(rule.action).TextA(), nullptr);
  }
  AppendSectionIfAny(out, "[AutoClose]", records);
}

void AppendConditionalDeletes(String& out) {
  String records;
  for (int i = 0; i < Settings.fileDeletions.count; ++i) {
    const FileDeletion& rule = Settings.fileDeletions.At(i);
    if ((rule.flags & kUninstallDeletion) == 0) continue;
    // The flags are stored whole, including the bit just tested, so a rule read back passes this
    // filter again.
    AppendDelimitedRecordA(records, 0, rule.pattern.TextA(), String::FromIntA(rule.condition).TextA(),
                           rule.value.TextA(), String::FromIntA(rule.flags).TextA(), nullptr);
  }
  AppendSectionIfAny(out, "[ConditionalDelete]", records);
}

// The reader's side.

bool FindHeader(const String& trimmed, Section& section) {
  for (const SectionHeader& header : kHeaders) {
    if (trimmed.EqualsA(header.text)) {
      section = header.section;
      return true;
    }
  }
  return false;
}

// Looser than FindHeader: a line such as "[MSI] x" closes the open text but does not change the
// section, since that needs an exact match.
bool StartsWithHeader(const String& trimmed) {
  for (const SectionHeader& header : kHeaders) {
    if (trimmed.StartsWithA(header.text)) return true;
  }
  return false;
}

// A [Strings] entry: its id and its lines as they came, breaks included.
struct TextEntry {
  int id = 0;
  String text;
};

// Collects texts by id and hands them to the settings only in Store, because the table's size
// depends on the highest id read. An id that occurs twice keeps its later text.
class StringsReader {
public:
  // A line of [Strings]: an id line starts an entry, a line that begins with a header ends it.
  void TakeLine(const String& raw, const String& trimmed) {
    // The untrimmed line is tested, so a "~" after leading blanks is ordinary text and not an id.
    if (raw.StartsWithCharA('~')) {
      // The previous entry must be stored before its id is overwritten below.
      Finish();
      int pos = 1;
      int id = raw.ParseIntAtA(pos);
      // With an id outside 1 to 1000 the entry stays closed and its lines are dropped until the
      // next id line. The limit also bounds the table that Store allocates.
      open_ = id >= 1 && id <= 1000;
      entry_.id = id;
      return;
    }
    if (StartsWithHeader(trimmed)) {
      Finish();
      return;
    }
    if (open_) entry_.text.Append(raw);
  }
  void Finish() {
    if (open_) {
      // Takes off the line break the writer added and the blank lines before the next header.
      // Blanks at the end of the original text are lost with them; inner breaks stay.
      entry_.text.TrimEndSpaceA();
      texts_[entry_.id] = FromUtf8(entry_.text);
    }
    // Closing here makes a repeated call do nothing, which matters because TakeLine, the main loop
    // and Store may each finish the same entry.
    open_ = false;
    entry_.text.Free();
  }
  // The window title and a one-language text table of the ids read.
  void Store() {
    Finish();
    // The title is taken out before the size is computed; otherwise its id 999 would stretch the
    // table to 1000 rows. With 111 as the highest remaining id the size is 112, so that index 111
    // exists. Without a title in the file the current one stays.
    auto title = texts_.find(kProductTitleId);
    if (title != texts_.end()) {
      Settings.productTitle.Take(title->second);
      texts_.erase(title);
    }
    int size = texts_.empty() ? 1 : texts_.rbegin()->first + 1;
    Settings.texts.Reset(1, size);
    for (auto& [id, text] : texts_) Settings.texts.At(id, 0)->Take(text);
    CurrentLanguage = kDefaultLanguage;
  }

private:
  bool open_ = false;
  TextEntry entry_;
  std::map<int, String> texts_;
};

bool ReadAssociation(const String& trimmed) {
  String rest(trimmed), extension, progId, verb, icon;
  // Each split leaves the remainder in rest, ready for the next one. The first two separators are
  // required.
  if (!rest.SplitAtTextA("~!~", extension, rest) || !rest.SplitAtTextA("~!~", progId, rest)) return false;
  // The icon is optional: without a third separator all that remains is the verb, as in
  // ".abc~!~App.abc~!~open", and the icon stays empty.
  if (!rest.SplitAtTextA("~!~", verb, icon)) verb.Take(rest);
  // Checked before a record is appended, so a rejected line leaves no half-filled association in
  // the settings.
  if (extension.IsBlankA() || progId.IsBlankA() || verb.IsBlankA()) return false;
  FileAssociation* record = Settings.associations.AppendDefault();
  record->extension.Take(extension);
  record->progId.Take(progId);
  record->verbs.Take(verb);
  NarrowPathToWide(icon, record->icon, 0);
  return true;
}

// A delimited 8-bit line of exactly four fields into fields; false otherwise.
bool SplitFourFields(const String& trimmed, PtrVector<String>& fields) {
  fields.Clear();
  SplitDelimitedLine(trimmed, fields, ",", kRecordAnsi, 0);
  return fields.count == 4;
}

void ReadAutoClose(const String& trimmed) {
  PtrVector<String> fields;
  if (!SplitFourFields(trimmed, fields)) return;
  AutoCloseRecord* rule = Settings.autoClose.AppendDefault();
  rule->windowClass = FromUtf8(fields.At(0));
  rule->title = FromUtf8(fields.At(1));
  MultiByteStringToUtf16(fields.At(2), rule->application, 1252);
  rule->action = uint8_t(fields.At(3).ToIntA());
  // Rebuilds the phase that the file leaves out: action 2, which asks the user, gets phase 4, and
  // every other action gets phase 2. Either one passes the filter of AppendAutoClose.
  rule->phases = rule->action == kAskToClose ? 4 : 2;
}

void ReadConditionalDelete(const String& trimmed) {
  PtrVector<String> fields;
  if (!SplitFourFields(trimmed, fields)) return;
  FileDeletion* rule = Settings.fileDeletions.AppendDefault();
  rule->pattern.Take(fields.At(0));
  rule->condition = uint8_t(fields.At(1).ToIntA());
  rule->value.Take(fields.At(2));
  rule->flags = uint8_t(fields.At(3).ToIntA());
}

// Blank lines carry nothing; in a line list they would become empty items to act on.
void KeepLine(PtrVector<String>& lines, const String& trimmed) {
  if (trimmed.Length() > 0) lines.Add(trimmed);
}

}  // namespace

String BuildUninstallData() {
  // The list comes first and without a header because the reader starts in kList. Working on a
  // copy leaves UninstallList itself unchanged.
  String out(UninstallList);
  AppendStrings(out);
  AppendAutoClose(out);
  AppendSectionIfAny(out, "[Associations]", AssociationLines);
  AppendSectionIfAny(out, "[Firewall]", FirewallLines);
  AppendSectionIfAny(out, "[INF]", InfLines);
  AppendSectionIfAny(out, "[MSI]", MsiLines);
  AppendSectionIfAny(out, "[Registry2]", ToUtf8(Registry2Text));
  AppendConditionalDeletes(out);
  return out;
}

bool WriteUninstallData() {
  String data = BuildUninstallData();
  String path = GetUninstallDataPath();
  // Cleared so that a nonzero last error after the write belongs to it. Only when it is still zero
  // does the file error code supply one, so a caller gets a reason for the failure.
  ClearLastError();
  WholeFileWrite write;
  write.data = data.Data();
  write.length = data.Length();
  write.baseW = RunBaseFolderOf(path);
  int code = WriteWholeFileW(path.TextW(), write);
  if (code == kFileOk) {
    ProtectRecordFile(path);
    return true;
  }
  if (GetLastError() == 0) SetLastErrorCode(FileErrorToWindowsError(code));
  return false;
}

// Splits the text into lines and lets the current section decide which reader takes each. The
// settings' lists are emptied, but the caller's lists are only appended to, so they should arrive
// empty.
void ReadUninstallData(const String& text, UninstallDataLists& lists) {
  Settings.associations.Clear();
  Settings.autoClose.Clear();
  Settings.fileDeletions.Clear();
  StringsReader strings;
  Section section = Section::kList;
  for (int pos = 0; pos < text.Length();) {
    // Two ends are needed: lineEnd stops before the break and gives the trimmed line, next lies
    // behind it and gives the raw line whose break multi-line texts keep. A last line without a
    // break ends at the text's length.
    int lineEnd = text.FindLineEndA(pos, String::kLineEndAtBreak | String::kLineEndOrLength);
    int next = text.FindLineEndA(pos, String::kLineEndOrLength);
    String raw = text.SubstrA(pos, next - pos);
    String trimmed = text.SubstrA(pos, lineEnd - pos);
    trimmed.TrimSpaceA();
    pos = next;
    // Headers are tested before the section sees the line, so they count inside [Strings] too.
    // TakeLine never gets such a line, hence the Finish here.
    if (FindHeader(trimmed, section)) {
      strings.Finish();
      continue;
    }
    switch (section) {
      case Section::kList: lists.entries.Add(trimmed); break;
      case Section::kStrings: strings.TakeLine(raw, trimmed); break;
      case Section::kAssociations:
        if (ReadAssociation(trimmed)) lists.associations.AppendLineA(trimmed);
        break;
      case Section::kAutoClose: ReadAutoClose(trimmed); break;
      case Section::kFirewall: KeepLine(lists.firewallLines, trimmed); break;
      case Section::kInf: KeepLine(lists.infLines, trimmed); break;
      case Section::kMsi: KeepLine(lists.msiLines, trimmed); break;
      case Section::kRegistry2:
        if (trimmed.Length() > 0) lists.registry2.AppendLineA(trimmed);
        break;
      case Section::kConditionalDelete: ReadConditionalDelete(trimmed); break;
    }
  }
  // Runs after the loop because the last text may still be open at the end of the file. It resets
  // the text table even when the file has no [Strings].
  strings.Store();
}
