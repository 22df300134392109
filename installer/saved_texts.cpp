// Saving the readme and licence texts into the installation folder.
#include "installer/saved_texts.h"

#include <cstring>

#include "installer/install_log.h"
#include "installer/payload_phases.h"
#include "installer/run_state.h"
#include "installer/status_line.h"
#include "installer/uninstall_list.h"
#include "system/file_errors.h"
#include "system/file_ops.h"
#include "system/paths.h"

namespace {

// Writes each non-empty readme and licence text to its own file in the installation folder, as far
// as the option flags ask for it. SaveReadmeAndLicenceTexts picks the lists, and SaveTexts takes
// each text through naming, encoding, writing and recording. InstallDirW, the product flags and
// the settings must be filled before the call.
constexpr uint32_t kFlagsHSaveReadme = 0x4000;
constexpr uint32_t kFlagsHSaveLicence = 0x8000;
constexpr uint32_t kFlagsHNoStatusPaths = 0x20000;
constexpr uint32_t kFlagsDetailedLog = 0x100000;  // L 0x100000

struct SavedTextKind {
  const wchar_t* base;
  const wchar_t* loggedFormat;
  const wchar_t* failedFormat;
};

const SavedTextKind kReadme = {L"readme", L"README >>> %s\r\n", L"Failed to save readme to: %s\r\n%s\r\n"};
const SavedTextKind kLicence = {L"eula", L"EULA >>> %s\r\n", L"Failed to save EULA to: %s\r\n%s\r\n"};

void SaveTexts(const PtrVector<String>& texts, const SavedTextKind& kind) {
  for (int i = 0; i < texts.count; ++i) {
    String name = SavedTextFileName(texts, i, kind.base);
    if (name.LengthW() == 0) continue;
    String path = JoinPathW(InstallDirW, name);
    if (!HasFlagH(kFlagsHNoStatusPaths)) ShowStatusPath(path.TextW());
    int error = WriteStringToFileW(path.TextW(), SavedTextBytes(const_cast<PtrVector<String>&>(texts).At(i)));
    if (error != 0) {
      InstallLog::PrintfW(kind.failedFormat, path.TextW(), GetFileErrorTextW(error).TextW());
      // One failed write does not stop the remaining texts, and its file stays out of the
      // uninstall list, which takes a text's file only after it was written.
      continue;
    }
    AddUninstallEntryW(path, kUninstallFile);
    if (HasFlagL(kFlagsDetailedLog)) InstallLog::PrintfW(kind.loggedFormat, path.TextW());
  }
}

}  // namespace

bool IsRtfText(const String& text) {
  static const char kBom[] = "\xEF\xBB\xBF";
  int start = text.StartsWithA(kBom) ? 3 : 0;
  // The length test comes first so that memcmp stays inside the text: with a mark and 7 bytes in
  // all, 7 - 3 = 4 is too short.
  return text.Length() - start >= 5 && memcmp(text.Data() + start, "{\\rtf", 5) == 0;
}

// The settings keep their lists read-only; the vector's readers are not const.
String SavedTextFileName(const PtrVector<String>& texts, int index, const wchar_t* base) {
  PtrVector<String>& list = const_cast<PtrVector<String>&>(texts);
  const String* text = list.TryAt(index);
  if (text == nullptr || text->Length() == 0) return String();
  int number = 0;
  for (int i = 0; i <= index; ++i) {
    if (list.At(i).Length() > 0) ++number;
  }
  String name(base);
  // A lone text gives readme.txt, and two give readme1.txt and readme2.txt. An empty text before a
  // lone one changes nothing, but one after it gives readme1.txt, as the index is then not the
  // last.
  if (number != 1 || index != texts.count - 1) name.AppendIntW(number);
  name.AppendW(IsRtfText(*text) ? L".rtf" : L".txt");
  return name;
}

String SavedTextBytes(const String& text) {
  if (IsRtfText(text)) return text;
  String bytes("\xFF\xFE", 2);
  bytes.Append(text);
  return bytes;
}

void SaveReadmeAndLicenceTexts() {
  const InstallerSettings& settings = RunSettings();
  if (HasFlagH(kFlagsHSaveReadme)) SaveTexts(settings.readmeTexts, kReadme);
  if (HasFlagH(kFlagsHSaveLicence)) SaveTexts(settings.licenceTexts, kLicence);
}
